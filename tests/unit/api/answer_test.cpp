// Reading answers: every item is checked once, fields are read as a Json value would give them,
// and JSON mode writes the received text exactly as writing the parsed Json value would.

#include <gtest/gtest.h>

#include <stdexcept>

#include "api/answer.h"
#include "json/json_grammar.h"
#include "json/json_text.h"

namespace {

// The address as messages show it: the reader names it as it is handed over.
const std::string kAddress = "http://h/api?access_token=***&page=1";
const FieldPlan kNoFields({});

// Each item as JSON mode writes it, in both forms, beside what the Json value would give.
void expect_written_as_json_value(const std::string& body) {
    SCOPED_TRACE(body);
    const Page page = read_page(body, kAddress, kNoFields);
    const Json parsed = Json::parse(body);
    ASSERT_EQ(page.size(), parsed.size());
    for (size_t i = 0; i < page.size(); ++i)
        for (const bool indented : {false, true}) {
            std::string out;
            append_json_text(out, page.item(i).raw(), indented, 1);
            std::string want;
            // Written at level 1, as items of the listing are.
            want = json_text(Json::array({parsed[i]}), indented);
            want = indented ? want.substr(4, want.size() - 6) : want.substr(1, want.size() - 2);
            EXPECT_EQ(out, want) << "indented " << indented;
        }
}

// Maps of more keys than a short list holds, whose keys repeat in their plain and escaped
// spellings, nested in one another.
std::string many_keys_with_repeats() {
    std::string body = "[";
    for (const int keys : {17, 40, 300}) {
        std::string map = "{";
        for (int i = 0; i < keys * 2; ++i) {
            const std::string key = "k" + std::to_string(i * 7 % keys);
            map += (i == 0 ? "\"" : ", \"") + (i % 3 == 0 ? "\\u006b" + key.substr(1) : key) + "\": ";
            map += i % 5 == 0 ? R"({"x": 1, "y": 2, "\u0078": 3})" : std::to_string(i);
        }
        body += (keys == 17 ? "" : ", ") + map + R"(, "inner": )" + map + "}}";
    }
    return body + "]";
}

TEST(AnswerReader, JsonModeWritesWhatTheJsonValueWould) {
    const std::vector<std::string> bodies = {
        // Numbers: "-0" is the integer 0, exponent forms and fractions are doubles, the extremes of
        // both integer kinds stay integers (integers beyond them: below).
        R"([-0, -0.0, 1E5, 1e-7, 1E+2, 1.0, 0.1, 2.5e+20, 1e-400, 0, -12, 7])",
        R"([18446744073709551615, -9223372036854775808, -123456789012345678901234567890.5])",
        // Strings: escapes resolved and written again; raw text outside ASCII as \u escapes.
        R"(["\/\"\\\b\f\n\r\t", "\u00e9\u4e2d\ud83d\ude00", "é中😀", "\u0000\u001f\u007f", "a/b", ""])",
        "[\"\x7f\xc2\x85\xc2\x9f\"]",
        // Long strings, passed 16 bytes at a time: what is not copied as it is (a quote, a
        // backslash, DEL, text outside ASCII) at either side of that edge and near the end.
        "[\"0123456789abcdefghijklmnopqrstuvwxyz\", \"0123456789abcdeé0123456789abcdef\", \"0123456789abcdef\\\"0123456789\","
        " \"0123456789abcde\x7f" "0123456789abcdef\\\\x\", \"0123456789abcdef0123456789abcde中\", \"0123456789abcdef0\"]",
        // Repeated keys: the first position with the last value, at any depth; an escaped key
        // repeats its plain spelling.
        R"([{"a": 1, "b": 2, "a": 3}, {"x": {"k": [1], "k": {"z": null}}, "y": true}, {"a": 1, "\u0061": 2}])",
        // Repeats inside a value that is itself repeated, and inside the value that is dropped.
        R"([{"m": {"a": 1, "\u0061": {"b": 1, "b": 2}}, "n": 0,)"
        R"(  "m": {"b": [{"c": 1, "c": 2}], "\u0062": {"d": 3, "\u0064": 4}}}])",
        many_keys_with_repeats(),
        // Containers and white space.
        " [ {} , [ ] , { \"k\" : [ 1 , { } , [ [ ] ] ] } , [ null , true , false ] ] \n",
        R"([{"id": 1, "nested": {"deeper": {"list": [1, "two", {"three": 3}]}}, "empty": {}}])",
        "[]",
    };
    for (const std::string& body : bodies) expect_written_as_json_value(body);
}

TEST(AnswerReader, UnreadableAnswersAreDiagnostics) {
    const std::string not_json = "the answer of http://h/api?access_token=***&page=1 is not JSON";
    struct BadCase {
        std::string body;
        std::string message;
    };
    const std::vector<BadCase> cases = {
        {"", not_json},
        {"  \n", not_json},
        {"<html>maintenance</html>", not_json},
        {"[1,]", not_json},
        {"[1 2]", not_json},
        {"[01]", not_json},
        {"[1.]", not_json},
        {"[-]", not_json},
        {"[tru]", not_json},
        {"[nulls]", not_json},
        {"[\"a\x01\"]", not_json},
        {R"(["\x"])", not_json},
        {R"(["\u12"])", not_json},
        {R"([{"a" 1}])", not_json},
        {"[1] x", not_json},
        {"{} {}", not_json},
        {"5 5", not_json},
        {"[[1]", not_json},
        {R"([{"full_name": "a/b": 1, "public": true}])", not_json},  // a value followed by a colon
        {R"([{"public": true}}])", not_json},
    };
    for (const auto& c : cases) {
        try {
            read_page(c.body, kAddress, kNoFields);
            ADD_FAILURE() << "accepted: " << c.body;
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.message) << c.body;
            EXPECT_EQ(Json::accept(c.body), false) << "Json reads it: " << c.body;
        }
    }
    // The JSON library skips a byte order mark; it is no part of an answer.
    for (const std::string body : {"\xEF\xBB\xBF[1]", "\xEF\xBB\xBF{}"}) {
        try {
            read_page(body, kAddress, kNoFields);
            ADD_FAILURE() << "accepted: " << body;
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), not_json);
        }
    }
}

// The grammar check that every answer passes says what the JSON library says.
TEST(JsonGrammar, AgreesWithTheJsonLibrary) {
    const std::vector<std::string> texts = {
        "\xEF\xBB\xBF[1]", " \xEF\xBB\xBF[1]", "\t\r\n 1 \n", "\"\"", "\"\\u0000\"", "\"\\ud83d\\ude00\"",
        "\"\\uDBFF\\uDFFF\"", "\"\\U0041\"", "\"a\tb\"", "\"\x7f\"", "-0", "-", "0.5e", "1E+9",
        "-01", "1e308", "1e-400", "0.0000001e-320", std::string(308, '9'),
        "[" + std::string(400, '1') + "e-100]", "{\"a\":}", "{,}", "[,1]", "{\"a\":1,}", "{\"a\":1 \"b\":2}", "{1:2}",
        "[true false]", "nul", "truex", "[]]", "[{}]", "{\"a\":[{\"b\":{}}],\"c\":null}", "", " ", "[\"\\/\"]",
    };
    for (const std::string& text : texts) EXPECT_EQ(is_json_text(text), Json::accept(text)) << text;
    // The grammar allows what the library refuses beyond it: half a surrogate pair, a number beyond
    // a double. The reader settles what they mean where it reads them.
    for (const std::string& text : std::vector<std::string>{"\"\\ud83d\\u0041\"", "\"\\ud800\"", "[\"\\udc00\\ud800\"]", "{\"\\ud800\": 1}", "1e309",
                                    "-1e309", "[1E+400]", std::string(400, '9')}) {
        EXPECT_TRUE(is_json_text(text)) << text;
        EXPECT_FALSE(Json::accept(text)) << text;
    }
    // The library stops at a NUL byte; JSON allows none outside strings (inside, only escaped).
    for (const std::string& text : {std::string("4\0", 2), std::string("[1]\0x", 5), std::string("[\"\0\"]", 5)})
        EXPECT_FALSE(is_json_text(text));
    // Depth costs no stack.
    const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    EXPECT_TRUE(is_json_text(deep));
    EXPECT_FALSE(is_json_text(deep + "]"));
}

// Services that cut text at UTF-16 units send half a surrogate pair; a number may lie beyond a
// double. Neither makes the answer unreadable: text shows U+FFFD, JSON mode writes what was
// received, and a number is only text until something reads it as a number.
TEST(AnswerReader, HalfSurrogatesAndNumbersBeyondADoubleAreRead) {
    const std::string replacement = "\ufffd";
    struct TextCase {
        std::string raw;  // between the quotes
        std::string text;
        std::string json;  // as JSON mode writes it
    };
    const std::vector<TextCase> texts = {
        {R"(a\ud800b)", "a" + replacement + "b", R"("a\ud800b")"},
        {R"(\uDC00)", replacement, R"("\udc00")"},
        {R"(\ud800\ud800\udc00)", replacement + "\U00010000", R"("\ud800\ud800\udc00")"},
        {R"(\ud83d\u0041)", replacement + "A", R"("\ud83dA")"},
        {R"(end\udbff)", "end" + replacement, R"("end\udbff")"},
    };
    enum { kName };
    const FieldPlan plan({"name"});
    for (const auto& c : texts) {
        SCOPED_TRACE(c.raw);
        const std::string item = R"({"name": ")" + c.raw + R"("})";
        const Page page = read_page("[" + item + "]", kAddress, plan);
        EXPECT_EQ(field_text(page.field(0, kName)), c.text);
        std::string out;
        append_json_text(out, page.item(0).raw(), false, 1);
        EXPECT_EQ(out, R"({"name": )" + c.json + "}");
    }
    struct WrittenCase {
        std::string item;
        std::string compact;  // as JSON mode writes it
    };
    const std::string digits(400, '9');
    const std::vector<WrittenCase> written = {
        {"1e400", "1e400"},
        {"-1E+400", "-1E+400"},
        {digits, digits},
        {"[1e400, 1E5, 2.50]", "[1e400, 100000.0, 2.5]"},
        // Integers beyond 64 bits keep every digit, where a double would lose some.
        {"[18446744073709551616, -9223372036854775809, 123456789012345678901234567890, -0]",
         "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890, 0]"},
        {R"({"n": 100000000000000000000000000001, "n": -100000000000000000000000000001})",
         R"({"n": -100000000000000000000000000001})"},
        // A repeated key keeps its first place and its last value, the halves telling keys apart.
        {R"({"a": 1, "\ud800": 2, "\udbff": 3, "a": 1e400, "\ud800": "x\udc00"})",
         R"({"a": 1e400, "\ud800": "x\udc00", "\udbff": 3})"},
        {R"({"k": {"n": 1e999, "n": -1e999}, "k": {"m": "\ud800", "m": 2}})", R"({"k": {"m": 2}})"},
    };
    for (const auto& c : written) {
        SCOPED_TRACE(c.item);
        const Page page = read_page("[" + c.item + "]", kAddress, kNoFields);
        std::string out;
        append_json_text(out, page.item(0).raw(), false, 1);
        EXPECT_EQ(out, c.compact);
    }
    const Page page = read_page(R"([{"n": 1e400, "m": 10}])", kAddress, FieldPlan({"n", "m"}));
    EXPECT_TRUE(is_beyond_double(page.field(0, 0)));
    EXPECT_FALSE(is_integer(page.field(0, 0)));
    EXPECT_FALSE(is_beyond_double(page.field(0, 1)));
    EXPECT_EQ(field_json(page.field(0, 0)), "1e400");
    EXPECT_EQ(field_dump(page.item(0)), R"(a map)") << "the JSON library cannot read it";
}

TEST(AnswerReader, AnswersOtherThanListsAreReadWhole) {
    struct RootCase {
        std::string body;
        Field::Kind kind;
    };
    const std::vector<RootCase> cases = {
        {R"({"message": "moved", "list": [1, {"a": 2}]})", Field::Kind::map},
        {"\"text\"", Field::Kind::text},
        {" 5 ", Field::Kind::number},
        {"null", Field::Kind::null},
        {"[]", Field::Kind::list},
    };
    for (const auto& c : cases) {
        const Page page = read_page(c.body, kAddress, kNoFields);
        EXPECT_EQ(page.root.kind, c.kind) << c.body;
        EXPECT_EQ(page.size(), 0u) << c.body;
    }
}

TEST(AnswerReader, FieldsReadAsTheJsonValueHoldsThem) {
    enum { kName, kLogin, kFlag, kUser };
    const FieldPlan plan({"name", "user/login", "flag", "user"});
    const Page page = read_page(
        R"([{"name": "first", "user": {"login": "ann"}, "name": "second\n", "user": "gone"},)"
        R"( {"n\u0061me": "escaped key", "flag": 1, "user": {"id": 1}},)"
        R"( 7, {"flag": false, "user": {"login": "x", "login": "y"}, "name": null}])",
        kAddress, plan);
    ASSERT_EQ(page.size(), 4u);
    // The last value of a repeated key counts; what the first left inside it is gone.
    EXPECT_EQ(field_text(page.field(0, kName)), "second\n");
    EXPECT_TRUE(page.field(0, kName).escaped);
    EXPECT_EQ(page.field(0, kUser).kind, Field::Kind::text);
    EXPECT_FALSE(page.field(0, kLogin).present());
    EXPECT_FALSE(page.field(0, kFlag).present());
    // A key spelled with escapes is the same key.
    EXPECT_EQ(field_text(page.field(1, kName)), "escaped key");
    EXPECT_TRUE(is_integer(page.field(1, kFlag)));
    EXPECT_TRUE(page.field(1, kUser).is_map());
    EXPECT_FALSE(page.field(1, kLogin).present());
    // An item that is no map has no fields.
    EXPECT_EQ(page.item(2).kind, Field::Kind::number);
    EXPECT_EQ(page.item(2).raw(), "7");
    EXPECT_FALSE(page.field(2, kName).present());
    EXPECT_EQ(field_text(page.field(3, kLogin)), "y");
    EXPECT_EQ(page.field(3, kFlag).kind, Field::Kind::boolean);
    EXPECT_TRUE(page.field(3, kName).is_null());
    EXPECT_EQ(field_dump(page.item(3)), R"({"flag":false,"user":{"login":"y"},"name":null})");
}

}  // namespace

namespace {

// The reader goes from one member name of an item to the next as the grammar pass found them:
// white space anywhere, names that hold escapes, and keys of the plan inside maps the plan does
// not name must not throw it off.
TEST(AnswerReader, NamesAreFoundWhateverStandsAroundThem) {
    enum { kName, kLogin };
    const FieldPlan plan({"name", "user/login"});
    const struct {
        const char* body;
        const char* name;   // "" when the item has none
        const char* login;  // "" when the item has none
    } cases[] = {
        {R"([{"name":"a","user":{"login":"b"}}])", "a", "b"},
        {"[ {\n \"name\" :\t\"a\" ,\r\n \"user\" : { \"login\" : \"b\" } } ]", "a", "b"},
        // Escaped names: one as long as "name" that is another key, one that is "name".
        {R"([{"x\"y": "no", "n\u0061me": "yes"}])", "yes", ""},
        // The plan's keys inside maps it does not name, and inside lists.
        {R"([{"other": {"name": "no", "user": {"login": "no"}}, "list": [{"name": "no"}], "name": "a"}])", "a", ""},
        {R"([{"user": [{"login": "no"}], "name": "a"}])", "a", ""},
        // Values that hold what looks like names.
        {R"([{"description": "\"name\": \"no\"", "name": "a", "user": {"bio": "{\"login\": 1}", "login": "b"}}])", "a", "b"},
        {R"([{}])", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Page page = read_page(c.body, kAddress, plan);
        ASSERT_EQ(page.size(), 1u);
        EXPECT_EQ(page.field(0, kName).present() ? field_text(page.field(0, kName)) : "", c.name);
        EXPECT_EQ(page.field(0, kLogin).present() ? field_text(page.field(0, kLogin)) : "", c.login);
    }
}

}  // namespace

namespace {

// A page that keeps only its fields, with its body gone, reads and describes every field as the
// whole page does: texts with escapes, numbers, truth values, lists and maps the plan reads whole,
// maps on the way to a field, and items that are no maps.
TEST(AnswerReader, FieldsKeptWithoutTheBodyReadAsTheWholePage) {
    const FieldPlan plan({"name", "user/login", "flag", "user", "tags", "count"});
    const std::string items =
        R"({"name": "a\tb", "user": {"login": "ann", "id": 1}, "flag": {"x": [1, "]"]}, "tags": ["t", 2], "count": 1e2},)"
        R"( {"name": "", "user": "gone", "flag": null, "tags": {}, "count": -0},)"
        R"( "just text", 7, [1, {"a": 2}], {}, {"flag": true, "user": [1]},)"
        R"( {"count": 5, "tags": [[]], "flag": "f", "user": {"login": "b\u00e9"}, "name": "last first"})";
    // A page longer than the steps in which the body's memory is given back while it is read.
    std::string long_body = "[" + items;
    while (long_body.size() < (size_t{6} << 20)) long_body += ", " + items;
    for (const std::string& body : {"[" + items + "]", long_body + "]"}) {
        SCOPED_TRACE(body.size());
        const Page whole = read_page(body, kAddress, plan);
        Page compacted = read_page(body, kAddress, plan, {.fields_only = true});
        ASSERT_TRUE(compacted.fields_only());
        // The kept texts live in the page's own memory: they move with it.
        const Page kept = std::move(compacted);
        ASSERT_EQ(kept.size(), whole.size());
        const auto described = [](const Field& field) {
            std::string text = std::to_string(static_cast<int>(field.kind)) + " " + field_json(field) + " " + field_dump(field);
            if (field.is_text()) text += " " + field_text(field);
            return text;
        };
        for (size_t item = 0; item < whole.size(); ++item) {
            SCOPED_TRACE("item " + std::to_string(item));
            ASSERT_EQ(kept.item(item).kind, whole.item(item).kind);
            if (!whole.item(item).is_map()) {
                ASSERT_EQ(described(kept.item(item)), described(whole.item(item)));
            }
            for (size_t slot = 0; slot < plan.slots(); ++slot) {
                // A map on the way to a field is only asked whether it is a map.
                if (!plan.node(slot).children.empty() && whole.field(item, slot).is_map()) {
                    ASSERT_TRUE(kept.field(item, slot).is_map());
                    continue;
                }
                ASSERT_EQ(described(kept.field(item, slot)), described(whole.field(item, slot))) << "slot " << slot;
            }
        }
    }
}

}  // namespace

namespace {

// An item is its whole text as received, without the blanks and commas around it, in a compact
// list as in one with blanks, the last item included.
TEST(AnswerReader, ItemsAreTheirWholeTextWhateverStandsBetweenThem) {
    const std::vector<std::string> items = {"0", "-1.5e3", R"({"a":[1,{}]})", "[2,[]]", R"("x,\"y\"")", "true", "null", "{}"};
    for (const std::string between : {",", ", ", " ,\n\t", "\r\n,  "}) {
        for (const std::string around : {"", " ", "\n  "}) {
            std::string body = "[" + around;
            for (size_t i = 0; i < items.size(); ++i) body += (i > 0 ? between : "") + items[i];
            body += around + "]";
            SCOPED_TRACE(body);
            const Page page = read_page(body, kAddress, kNoFields);
            ASSERT_EQ(page.size(), items.size());
            for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(page.item(i).raw(), items[i]);
        }
    }
}

}  // namespace
