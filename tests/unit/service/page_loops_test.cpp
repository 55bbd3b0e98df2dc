// The page-loop scheduler driven directly: whatever order the answers come back in and however many
// requests may be under way, it hands over what running the loops one request at a time gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "command_harness.h"
#include "out_of_order_transport.h"
#include "service/page_loops.h"
#include "failure.h"

using command_test::kToken;
using command_test::command_profile;

namespace {

using Reply = FakeTransport::Reply;
// The ways a page can go wrong: refused by the service, lost on the network, not JSON, JSON but
// not a list, and a list of two items without its closing bracket.
const Reply kRefused{404, "Not Found", "{}"};
const Reply kNetwork{FakeTransport::kNetworkFailure, "GET: connection reset", ""};
const Reply kNotJson{200, "OK", "<html>"};
const Reply kNotList{200, "OK", "{}"};
const Reply kCutShort{200, "OK", R"([{"n": "3"}, {"n": "4"})"};

// A page of items numbered from `first`; the page size is 2.
Reply items(int first, int count) {
    // A count of 2 makes a full page, 1 a short one, and 0 an empty list, which also ends a loop.
    Json page = Json::array();
    for (int n = first; n < first + count; ++n) page.push_back(Json{{"n", std::to_string(n)}});
    return Reply{200, "OK", page.dump()};
}

// A full page of items numbered from `first` and `first + 1`, of about 0.9 MiB: the bound of one
// answer is 1 MiB here, that of a listing's answers 4 MiB.
Reply large(int first) {
    // Two pads of 460000 bytes stay under the 1 MiB allowed for one answer. Four such pages are
    // about 3.7 million bytes and still below the 4 MiB (4194304) of a listing, so the fifth, at
    // about 4.6 million, is the one that passes it.
    Json page = Json::array();
    for (int n = first; n < first + 2; ++n) page.push_back(Json{{"n", std::to_string(n)}, {"pad", std::string(460000, 'x')}});
    return Reply{200, "OK", page.dump()};
}

// Page 1 of a loop whose totals are announced: of pages, or of items (the count form).
Reply pages_total(Reply reply, const std::string& pages) {
    // The total is text, as a service announces it, so scenarios can also give values that are not
    // numbers, such as "x" or "3 ".
    reply.total_pages = pages;
    return reply;
}
Reply count_total(Reply reply, const std::string& count) {
    reply.total_count = count;
    return reply;
}

std::string page_url(const std::string& loop, long long page) {
    // The real token is in the address here; the expected messages below show *** in its place.
    return "https://s.test/" + loop + "?access_token=" + kToken + "&page=" + std::to_string(page);
}

// Just the field n is read, so it is at index 0 of an item.
const FieldPlan kPlan({"n"});

// What a run handed over, in order, and what ended it.
struct Outcome {
    // One entry per loop handed over. A loop with items 1 and 2 and no refusal gives "1 2 | "; one
    // refused on its first page starts with the bar.
    std::vector<std::string> taken;  // per loop: its items' numbers and its refusal
    std::string failure;
    // A set, because the order of sending differs between runs and must not count in the
    // comparison.
    std::set<std::string> requests;
    // Measured by the out-of-order transport only; it stays 0 in a run on FakeTransport.
    size_t most_open = 0;
};

// Scenarios are written as positional aggregates, so the order of these fields is part of the
// table: a new field belongs at the end, with a default.
struct Loops {
    const char* name;
    std::vector<std::vector<Reply>> pages;  // per loop: its pages' replies in order
    bool catch_refusals = true;
    long long max_pages = PageLoops::kMaxPages;
    // Totals that are too high: pages past the last are asked for, within this many per loop.
    long long most_requests = 0;
    // A rule of the scenario's own; none: the rule show pr passes when refusals are caught.
    PageLoops::GoesOn goes_on = {};
};

// The rule of a scenario's run.
PageLoops::GoesOn rule_of(const Loops& scenario) {
    // The scenario's own rule wins over catch_refusals. An empty rule means that a refusal is not
    // caught and ends the run.
    if (scenario.goes_on) return scenario.goes_on;
    if (!scenario.catch_refusals) return {};
    return [](const BaseCustomException& e) { return failure_row(e.kind).pull_request_listing_goes_on; };
}

// Loop a's four pages of 2, 2, 2 and 1 items, the first announcing the total of pages when
// `announced`, answered by the transport in the order it chooses.
std::unique_ptr<OutOfOrderTransport> four_pages(bool announced) {
    auto transport = std::make_unique<OutOfOrderTransport>();
    // Without totals the announced value is the empty string, which counts as no announcement.
    transport->on("GET", page_url("a", 1), std::vector<Reply>{pages_total(items(1, 2), announced ? "4" : "")});
    transport->on("GET", page_url("a", 2), std::vector<Reply>{items(3, 2)});
    transport->on("GET", page_url("a", 3), std::vector<Reply>{items(5, 2)});
    transport->on("GET", page_url("a", 4), std::vector<Reply>{items(7, 1)});
    return transport;
}

std::vector<PageLoops::Loop> loops_of(const Loops& scenario) {
    std::vector<PageLoops::Loop> loops;
    for (size_t l = 0; l < scenario.pages.size(); ++l) {
        // Loops are named a, b, c and so on by position, the same letters run_loops registers its
        // replies under.
        const std::string name(1, static_cast<char>('a' + l));
        PageLoops::Loop& loop = loops.emplace_back();
        // The name is captured by value, since the function is called long after this iteration
        // has ended.
        loop.address = [name](long long page) { return page_url(name, page); };
        loop.read = [](std::string body, const std::string& address, size_t items) {
            Page page = read_page(std::move(body), address, kPlan, {.expected_items = items});
            if (page.root.kind != Field::Kind::list) throw std::runtime_error("not a list: " + address);
            // Worked out before the page is moved into the result on the next line. Fewer than 2
            // items, the page size, means that no page follows.
            const bool last = page.size() < 2;
            return PageLoops::PageItems{std::move(page), last};
        };
    }
    return loops;
}

// Runs a scenario on either transport, so the one-at-a-time run and the shuffled runs differ in
// nothing but the transport, the number of parallel requests and the seed.
template <typename Transport>
Outcome run_loops(const Loops& scenario, long long parallel, unsigned seed = 0) {
    auto owned = std::make_unique<Transport>();
    // The api takes ownership of the transport below; this reference stays usable for reading its
    // records because the api lives until the function returns.
    Transport& transport = *owned;
    // Decided at compile time, because the order can be shuffled on the out-of-order transport but
    // not on FakeTransport.
    if constexpr (std::is_same_v<Transport, OutOfOrderTransport>) transport.shuffle(seed);
    for (size_t l = 0; l < scenario.pages.size(); ++l)
        for (size_t p = 0; p < scenario.pages[l].size(); ++p)
            transport.on("GET", page_url(std::string(1, static_cast<char>('a' + l)), static_cast<long long>(p + 1)),
                         std::vector<Reply>{scenario.pages[l][p]});
    Json settings = command_profile();
    // Lowers the bound of one answer to 1 MiB, and with it the listing's to 4 MiB, so that five
    // large pages are enough to pass it.
    settings["requests"]["max_answer_mib"] = 1;
    ReadConfYaml profile("/x/p.yaml", settings);
    RequestsApi api(profile, std::move(owned));
    Outcome run;
    try {
        // The 2 is the page size, which must agree with the reading in loops_of and with the full
        // pages built by items.
        PageLoops(api, parallel, 2, scenario.max_pages)
            .run(loops_of(scenario), rule_of(scenario), [&run](PageLoops::Result& result) {
                // Called for each loop handed over, so after a failure run.taken still holds the
                // loops that came before it.
                std::string line;
                for (const Items::Item& item : result.items) line += field_text(item.at(0)) + " ";
                run.taken.push_back(line + "| " + result.refusal);
            });
    } catch (const BaseCustomException& e) {
        // The prefix sets a refusal that ended the run apart from other exceptions, so the
        // comparison notices if one kind turns into the other.
        run.failure = "refused: " + e.message;
    } catch (const std::exception& e) {
        run.failure = e.what();
    }
    if constexpr (std::is_same_v<Transport, OutOfOrderTransport>) {
        run.requests.insert(transport.submitted.begin(), transport.submitted.end());
        run.most_open = transport.most_open;
    } else {
        for (const HttpRequest& request : transport.sent) run.requests.insert(request.url);
    }
    return run;
}

// Some tests pick scenarios by position (1, 7, 8, the last and the one before it) and others by
// name. Inserting, moving or renaming an entry therefore means changing those tests as well. After
// the loops, the positional values are whether refusals are caught, the bound of pages, the most
// requests per loop, and a rule of its own.
const std::vector<Loops> kScenarios = {
    {"every loop ends on a short page",
     {{items(1, 2), items(3, 1)}, {items(1, 0)}, {items(1, 1)}, {items(1, 2), items(3, 2), items(5, 0)}, {items(1, 1)}}},
    {"refusals at the first, a middle and the last page, caught",
     {{kRefused}, {items(1, 2), kRefused}, {items(1, 2), items(3, 2), kRefused}, {items(1, 1)}}},
    {"a refusal ends the run when refusals are not caught",
     {{items(1, 2), items(3, 1)}, {items(1, 2), kRefused}, {items(1, 1)}},
     false},
    {"a network failure after a refusal ends the run; later refusals are never reported",
     {{kRefused}, {items(1, 1)}, {items(1, 2), kNetwork}, {kRefused}, {items(1, 0)}}},
    {"an unreadable answer before a network failure is the one reported",
     {{items(1, 1)}, {kNotJson}, {kRefused}, {kNetwork}}},
    {"an answer that is not a list", {{items(1, 2), kNotList}, {items(1, 1)}}},
    {"a failure in the first loop", {{kNetwork}, {kRefused}, {items(1, 0)}}},
    {"a page that repeats the previous one", {{items(1, 1)}, {items(1, 2), items(1, 2)}, {items(1, 1)}}},
    {"the bound of pages", {{items(1, 2), items(3, 2), items(5, 2)}, {items(1, 1)}}, true, 2},
    {"a page that repeats an earlier one", {{items(1, 1)}, {items(1, 2), items(3, 2), items(1, 2), items(3, 2)}}},
    {"the answers of one loop pass the bound", {{large(1), large(3), large(5), large(7), large(9), items(11, 1)}}},
    {"the answers of three loops pass the bound, after a refusal that goes on",
     {{large(1), large(3), items(5, 1)}, {large(1), kRefused}, {large(1), large(3), items(5, 1)}, {items(1, 1)}}},
    {"the bound passed in a loop that a later page would end otherwise",
     {{large(1), large(3), large(5), items(7, 1)}, {large(1), large(3), kNotJson}, {items(1, 1)}}},
    {"totals of pages that are right",
     {{pages_total(items(1, 2), "3"), items(3, 2), items(5, 1)}, {pages_total(items(1, 2), "2"), items(3, 2), items(5, 0)},
      {pages_total(items(1, 1), "1")}}},
    {"totals of items that are right, and a count that is a multiple of the page size",
     {{count_total(items(1, 2), "5"), items(3, 2), items(5, 1)}, {count_total(items(1, 2), "4"), items(3, 2), items(5, 0)}}},
    {"totals that are too low",
     {{pages_total(items(1, 2), "2"), items(3, 2), items(5, 2), items(7, 1)}, {count_total(items(1, 2), "1"), items(3, 1)}}},
    {"totals that are too high",
     {{pages_total(items(1, 2), "6"), items(3, 1), items(4, 0), items(4, 0), items(4, 0), items(4, 0)},
      {count_total(items(1, 2), "9"), items(3, 2), items(5, 0), items(5, 0), items(5, 0)}},
     true, PageLoops::kMaxPages, 6},
    {"totals that are not positive integers or pass the bound are ignored",
     {{pages_total(items(1, 2), "x"), items(3, 1)}, {pages_total(items(1, 2), "-3"), items(3, 1)},
      {count_total(items(1, 2), "0"), items(3, 1)}, {pages_total(items(1, 2), "3 "), items(3, 1)},
      {pages_total(items(1, 2), "10001"), items(3, 1)}, {count_total(items(1, 2), "99999999999999999999999"), items(3, 1)},
      {count_total(pages_total(items(1, 2), ""), "1e3"), items(3, 1)}}},
    {"totals and a failure at the first, a middle and the last page",
     {{pages_total(kRefused, "3")}, {pages_total(items(1, 2), "3"), kRefused, items(5, 1)},
      {pages_total(items(1, 2), "3"), items(3, 2), kRefused}, {pages_total(items(1, 2), "4"), items(3, 2), kNetwork, items(7, 1)},
      {items(1, 1)}}},
    {"totals and a refusal at a middle page, not caught",
     {{pages_total(items(1, 2), "4"), kRefused, items(5, 2), items(7, 1)}, {items(1, 1)}}, false},
    {"totals and an unreadable page", {{pages_total(items(1, 2), "3"), items(3, 2), kNotJson}, {items(1, 1)}}},
    {"totals and a repeated page", {{pages_total(items(1, 2), "3"), items(1, 2), items(5, 1)}}},
    {"totals at the bound of pages", {{pages_total(items(1, 2), "2"), items(3, 2), items(5, 2)}}, true, 2},
    // Counted as full before the check refuses it: the next page is already asked for.
    {"a page that looks full but is not JSON", {{items(1, 2), kCutShort, items(5, 1)}, {items(1, 1)}}},
    {"a rule of the listing's own: only the first loop's refusals go on",
     {{items(1, 2), kRefused}, {items(1, 1)}, {items(1, 2), kRefused}, {items(1, 1)}},
     true, PageLoops::kMaxPages, 0,
     [](const BaseCustomException& e) { return e.message.find("https://s.test/a?") != std::string::npos; }},
};

TEST(PageLoops, WriteWhatOneRequestAtATimeWritesInAnyOrderOfAnswers) {
    for (const Loops& scenario : kScenarios) {
        // The reference: FakeTransport with one request at a time. It is run once per scenario and
        // compared with twelve shuffled runs, four limits times three seeds.
        const Outcome one_at_a_time = run_loops<FakeTransport>(scenario, 1);
        // The limit 1 is included so that the scheduler is also compared at its narrowest setting,
        // on the other transport.
        for (const long long parallel : {1, 2, 4, 16}) {
            for (const unsigned seed : {0u, 7u, 12345u}) {
                const Outcome side_by_side = run_loops<OutOfOrderTransport>(scenario, parallel, seed);
                const std::string where = std::string(scenario.name) + ", parallel " + std::to_string(parallel) +
                                          ", order " + std::to_string(seed);
                EXPECT_EQ(side_by_side.taken, one_at_a_time.taken) << where;
                EXPECT_EQ(side_by_side.failure, one_at_a_time.failure) << where;
                // The limit covers all loops of the run together, not each loop by itself.
                EXPECT_LE(side_by_side.most_open, static_cast<size_t>(parallel)) << where;
                // A run that fails may already have requests under way past the failure; every
                // request of the one-at-a-time run is sent all the same.
                if (one_at_a_time.failure.empty() && scenario.most_requests == 0) {
                    // Equal sets hold only when the run succeeds and no total is too high; either
                    // exception allows pages that the one-at-a-time run does not ask for.
                    EXPECT_EQ(side_by_side.requests, one_at_a_time.requests) << where;
                }
                // Runs only for totals that are too high. There a loop may ask for pages past its
                // real end, but no more than most_requests plus the parallel limit: with 6
                // announced pages and 4 in parallel, at most 10.
                for (size_t l = 0; l < scenario.pages.size() && scenario.most_requests > 0; ++l) {
                    const std::string loop = "https://s.test/" + std::string(1, static_cast<char>('a' + l)) + "?";
                    const auto sent = std::count_if(side_by_side.requests.begin(), side_by_side.requests.end(),
                                                    [&loop](const std::string& url) { return url.starts_with(loop); });
                    EXPECT_LE(sent, scenario.most_requests + parallel) << where << ": " << loop;
                }
                // Checked after failures too: side by side may ask for more than the reference,
                // never for less.
                for (const std::string& url : one_at_a_time.requests)
                    EXPECT_EQ(side_by_side.requests.count(url), 1u) << where << ": " << url;
            }
        }
    }
}

const Loops& scenario(const std::string& name) {
    // The name has to match an entry exactly, as the search result is used without a check for the
    // end of the table.
    return *std::find_if(kScenarios.begin(), kScenarios.end(), [&name](const Loops& s) { return s.name == name; });
}

// States the expected results outright, since the comparison test alone would accept a mistake
// that both kinds of run share.
TEST(PageLoops, EndWhenAPageRepeatsAnyEarlierOneOrTheAnswersPassTheirBound) {
    const std::string too_large = "the listing's answers passed 4 MiB, 4 times the bound set by requests/max_answer_mib";
    struct Case {
        const char* scenario;
        std::vector<std::string> taken;
        std::string failure;
    };
    // The size bound adds up over all loops. In the scenario with three loops, a brings two large
    // pages, b one and c two, so the fifth is c's second; a and b are handed over, c is not. In
    // the last scenario the fifth large page is page 2 of loop b, so the run ends before the page
    // that is not JSON is read. A repeated page is found even when it is not the previous one:
    // page 3 equals page 1.
    const std::vector<Case> cases = {
        {"a page that repeats an earlier one", {"1 | "},
         "the answer of https://s.test/b?access_token=***&page=3 repeats page 1: the service ignores the page number"},
        {"the answers of one loop pass the bound", {}, too_large},
        {"the answers of three loops pass the bound, after a refusal that goes on",
         {"1 2 3 4 5 | ", "1 2 | request https://s.test/b?access_token=***&page=2 failed: status code: 404: reason: Not Found"},
         too_large},
        {"the bound passed in a loop that a later page would end otherwise", {"1 2 3 4 5 6 7 | "}, too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const Outcome run = run_loops<FakeTransport>(scenario(c.scenario), 1);
        EXPECT_EQ(run.taken, c.taken);
        EXPECT_EQ(run.failure, c.failure);
    }
}

TEST(PageLoops, OneRequestAtATimeAsTheLoopReadsIt) {
    // Scenario 1 has refusals at the first, second and third page. The items read before a refusal
    // are kept and handed over with it, and the loops after it still run.
    const Outcome run = run_loops<FakeTransport>(kScenarios[1], 1);
    EXPECT_EQ(run.taken, (std::vector<std::string>{"| request https://s.test/a?access_token=***&page=1 failed: "
                                                   "status code: 404: reason: Not Found",
                                                   "1 2 | request https://s.test/b?access_token=***&page=2 failed: "
                                                   "status code: 404: reason: Not Found",
                                                   "1 2 3 4 | request https://s.test/c?access_token=***&page=3 "
                                                   "failed: status code: 404: reason: Not Found",
                                                   "1 | "}));
    EXPECT_EQ(run.failure, "");
    // A page equal to the one directly before it is reported as the previous page, not by its
    // number.
    EXPECT_EQ(run_loops<FakeTransport>(kScenarios[7], 1).failure,
              "the answer of https://s.test/b?access_token=***&page=2 repeats the previous page: the service ignores "
              "the page number");
    // The answer without its closing bracket: page 2 is named as not JSON, although it looks like
    // a full page.
    EXPECT_EQ(run_loops<FakeTransport>(kScenarios[kScenarios.size() - 2], 1).failure,
              "the answer of https://s.test/a?access_token=***&page=2 is not JSON");
    // The bound is 2 pages and the second is full, so the loop fails instead of handing over a
    // listing that has been cut short.
    EXPECT_EQ(run_loops<FakeTransport>(kScenarios[8], 1).failure,
              "stopped before https://s.test/a?access_token=***&page=3: a listing reads at most 2 pages");
    // The rule accepts refusals whose message names loop a. Loop a's refusal is therefore reported
    // with its items and b follows, while c's refusal ends the run before c is handed over.
    const Outcome own_rule = run_loops<FakeTransport>(kScenarios.back(), 1);
    EXPECT_EQ(own_rule.taken, (std::vector<std::string>{"1 2 | request https://s.test/a?access_token=***&page=2 failed: "
                                                        "status code: 404: reason: Not Found",
                                                        "1 | "}));
    EXPECT_EQ(own_rule.failure,
              "refused: request https://s.test/c?access_token=***&page=2 failed: status code: 404: reason: Not Found");
}

TEST(PageLoops, AnnouncedPagesAreAskedForSideBySideAndTheNextPageBeforeThisOneIsRead) {
    for (const bool announced : {true, false}) {
        auto owned = four_pages(announced);
        OutOfOrderTransport& transport = *owned;
        ReadConfYaml profile("/x/p.yaml", command_profile());
        RequestsApi api(profile, std::move(owned));
        // One loop without pages: only its address and reading are wanted, as four_pages already
        // holds the replies.
        std::vector<PageLoops::Loop> loops = loops_of(Loops{"", {{}}});
        std::vector<size_t> asked_when_read;  // requests sent when each page was read
        // A copy of the original reading, needed because the wrapper assigned below replaces it
        // and calls it.
        const auto read = loops[0].read;
        loops[0].read = [&](std::string body, const std::string& address, size_t items) {
            // Counted before the page is read, so the figure shows what had been sent by then.
            asked_when_read.push_back(transport.submitted.size());
            return read(std::move(body), address, items);
        };
        size_t items_taken = 0;
        PageLoops(api, 4, 2).run(loops, {}, [&](PageLoops::Result& result) { items_taken = result.items.size(); });
        EXPECT_EQ(items_taken, 7u);
        if (announced) {
            // Page 1 goes alone, since its answer brings the total. Pages 2 to 4 then fit under
            // the limit of 4 together, which makes 3 the most that are open at once.
            EXPECT_EQ(transport.most_open, 3u) << "pages 2 to 4 side by side";
        } else {
            EXPECT_EQ(transport.most_open, 1u) << "one page at a time without totals";
            // Each full page's successor is on its way before the page is read.
            EXPECT_EQ(asked_when_read, (std::vector<size_t>{2, 3, 4, 4}));
        }
    }
}

// The count only asks for the next page early; whether a loop goes on is the reading's word, so a
// page the count takes for short but the reading for not the last still gets its next page.
TEST(PageLoops, ALoopGoesOnWhileTheReadingSaysSoWhateverTheCount) {
    auto owned = std::make_unique<FakeTransport>();
    FakeTransport& transport = *owned;
    // One item where the page size is 2: by the count this loop would already end at page 1.
    transport.on("GET", page_url("a", 1), std::vector<Reply>{items(1, 1)});
    transport.on("GET", page_url("a", 2), std::vector<Reply>{items(2, 1)});
    transport.on("GET", page_url("a", 3), std::vector<Reply>{items(3, 0)});
    ReadConfYaml profile("/x/p.yaml", command_profile());
    RequestsApi api(profile, std::move(owned));
    std::vector<PageLoops::Loop> loops = loops_of(Loops{"", {{}}});
    loops[0].read = [](std::string body, const std::string& address, size_t) {
        Page page = read_page(std::move(body), address, kPlan);
        // Only an empty page ends this loop, unlike the reading in loops_of, which stops at fewer
        // than 2 items.
        const bool last = page.size() == 0;
        return PageLoops::PageItems{std::move(page), last};
    };
    size_t items_taken = 0;
    PageLoops(api, 1, 2).run(loops, {}, [&](PageLoops::Result& result) { items_taken = result.items.size(); });
    EXPECT_EQ(items_taken, 2u);
    // Page 3 must be asked for as well, since its empty list is what ends the loop.
    EXPECT_EQ(transport.sent.size(), 3u);
}

TEST(PageLoops, AnnouncedPagesReadEitherFormAndIgnoreWhatIsNotAPositiveIntegerWithinTheBound) {
    struct Case {
        const char* pages;
        const char* count;
        long long announced;
    };
    // A page count is used as it is; an item count is divided by the page size of 2 and rounded
    // up, so 7 and 8 items both give 4 pages. If both are given the page count wins, but an
    // unusable one gives way to the items: "x" with 5 items is 3 pages. The result 0 means nothing
    // usable was announced. The bound of 10000 applies to pages, so 20000 items are accepted and
    // 20001, needing 10001 pages, are not. Signs, blanks and fractions are not accepted.
    const std::vector<Case> cases = {
        {"7", "", 7},      {"", "7", 4},        {"", "8", 4},     {"3", "100", 3},  {"x", "5", 3},
        {"", "", 0},       {"0", "", 0},        {"-2", "", 0},    {"+2", "", 0},    {"2.0", "", 0},
        {" 2", "", 0},     {"10000", "", 10000}, {"10001", "", 0}, {"", "20000", 10000}, {"", "20001", 0},
        {"99999999999999999999", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageLoops::announced_pages(c.pages, c.count, 2, PageLoops::kMaxPages), c.announced)
            << "'" << c.pages << "', '" << c.count << "'";
}

}  // namespace

// A loop with an item limit asks for no page past those that hold the limit's items, announced
// totals or not, and ends once it has them.
TEST(PageLoops, AnItemLimitEndsTheLoopAndBoundsThePagesAskedFor) {
    struct Case {
        long long limit;
        size_t pages_asked;
        size_t items_had;
    };
    // Pages are asked for until they can hold the limit, and are kept whole: a limit of 3 needs 2
    // pages and gives 4 items. With 100 the loop ends on its own after 4 pages and 7 items.
    const std::vector<Case> cases = {{1, 1, 2}, {2, 1, 2}, {3, 2, 4}, {4, 2, 4}, {7, 4, 7}, {100, 4, 7}};
    for (const bool announced : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.limit) + (announced ? " with totals" : " without totals"));
            auto owned = four_pages(announced);
            OutOfOrderTransport& transport = *owned;
            ReadConfYaml profile("/x/p.yaml", command_profile());
            RequestsApi api(profile, std::move(owned));
            std::vector<PageLoops::Loop> loops = loops_of(Loops{"", {{}}});
            // With totals, page 1 announces 4 pages and 4 requests may be open, so this limit
            // alone keeps the later pages from being asked for.
            loops[0].item_limit = c.limit;
            size_t items_had = 0;
            PageLoops(api, 4, 2).run(loops, {}, [&](PageLoops::Result& result) { items_had = result.items.size(); });
            EXPECT_EQ(items_had, c.items_had);
            // Distinct addresses are counted, so the figure is the number of pages asked for,
            // whatever the order of sending.
            EXPECT_EQ(std::set<std::string>(transport.submitted.begin(), transport.submitted.end()).size(),
                      c.pages_asked);
        }
}
