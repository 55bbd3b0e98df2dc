/*
 * Lays out an issue or a pull request with its comments as text. The two plans name the fields to
 * read, and Layout fetches them by slot number, appending line after line to one string. A missing
 * look means plain text: no styles, and bodies through markdown_source instead of
 * terminal_markdown. Single-line values pass through Output::shown before they are written, while
 * bodies go to the Markdown functions as their source words.
 */
#include "manager/view_layout.h"

#include <vector>

#include "constants/vocabulary.h"
#include "output/output.h"
#include "service/state_colour.h"

namespace view_fields {

// The order of the paths is the order of the enum in the header: slot 0 is "number" as kNumber,
// slot 13 is "mergeable" as kMergeable. A path added or moved here needs the same change there, or
// fields are read from the wrong slot.
const FieldPlan& item_plan() {
    static const FieldPlan plan({"number", "title", "state", "user/login", "created_at", "updated_at", "labels",
                                 "assignees", "assignee/login", "html_url", "body", "head/ref", "base/ref",
                                 "mergeable"});
    return plan;
}

// Bound to the Comment enum by position in the same way, so the three paths and the three slots
// must change together.
const FieldPlan& comment_plan() {
    static const FieldPlan plan({"user/login", "created_at", "body"});
    return plan;
}

}  // namespace view_fields

namespace {

using namespace view_fields;

// A field as words: a text as it reads, a number as received, a truth value; else nothing.
std::string words_of(const Field& field) {
    switch (field.kind) {
        case Field::Kind::text: return field_text(field);
        case Field::Kind::number: return std::string(field.raw());
        case Field::Kind::boolean: return field.truth ? "true" : "false";
        default: return "";
    }
}

// The names in a list of maps (labels by `name`, users by `login`), joined by ", ".
std::string names_in(const Field& list, const char* key) {
    // An absent or empty list gives "", for which labelled writes no line at all.
    if (list.kind != Field::Kind::list || list.empty) return "";
    const FieldPlan plan({key});
    // The raw text of the list is read again as a page of its own, with a plan of one path, so
    // each entry's name is in slot 0. Entries without a name are left out and leave no stray
    // comma.
    const Page page = read_page(std::string(container_text(list.raw_data)), "", plan);
    std::string names;
    for (size_t i = 0; i < page.size(); ++i) {
        const std::string name = words_of(page.field(i, 0));
        if (!name.empty()) names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

// Serves for one text only: text() builds up out_ and moves it away at the end. It keeps a
// reference to the look, which must outlive it; view_text meets this by using a temporary within
// its own call.
class Layout {
public:
    Layout(bool pull_request, const std::optional<MarkdownLook>& look) : pull_(pull_request), look_(look) {}

    std::string text(const Page& item, const Items& comments) {
        // The item is row 0 of its page, so the page must hold at least that one row.
        const auto field = [&item](size_t slot) -> const Field& { return item.field(0, slot); };
        line(styled(shown(field(kTitle)), BOLD) + " #" + shown(field(kNumber)));
        // An issue in state "open" by ann reads "open · ann opened", followed by the time if there
        // is one. An empty state drops its separator too, so the line then starts with the author.
        line(state(field(kState)) + by(field(kAuthor), "opened", field(kCreated)) + updated(field(kUpdated)));
        labelled("labels", names_in(field(kLabels), "name"));
        std::string assignees = names_in(field(kAssignees), "login");
        // The single assignee is used only when the list gives no names, so someone present in
        // both is not shown twice.
        if (assignees.empty()) assignees = words_of(field(kAssignee));
        labelled("assignees", assignees);
        if (pull_) {
            std::string branches = Output::shown(words_of(field(kHead))) + " \xe2\x86\x92 " + Output::shown(words_of(field(kBase)));
            // Only a real truth value is shown. A null or absent field says nothing about merging,
            // so it is left out and not written as "no".
            if (field(kMergeable).kind == Field::Kind::boolean)
                branches += std::string(" \xc2\xb7 mergeable: ") + (field(kMergeable).truth ? "yes" : "no");
            line(branches);
        }
        if (!words_of(field(kAddress)).empty()) line(shown(field(kAddress)));
        body(field(kBody), "(no description)");
        for (const Items::Item comment : comments) {
            out_ += '\n';
            line(styled(author(comment.at(kCommentAuthor)), BOLD) + " commented" + at(comment.at(kCommentCreated)));
            body(comment.at(kCommentBody), "(empty)");
        }
        out_ += '\n';
        line(std::to_string(comments.size()) + (comments.size() == 1 ? " comment" : " comments"));
        return std::move(out_);
    }

private:
    static constexpr const char* BOLD = "\x1b[1m";

    void line(const std::string& text) { out_ += text + "\n"; }
    void labelled(const char* label, const std::string& names) {
        if (!names.empty()) line(std::string(label) + ": " + Output::shown(names));
    }
    // The blank line before the body is written even when the placeholder stands in for the text,
    // which keeps it apart from the header lines.
    void body(const Field& field, const char* none) {
        out_ += '\n';
        const std::string source = words_of(field);
        if (source.empty()) return line(none);
        out_ += look_ ? terminal_markdown(source, *look_) : markdown_source(source);
    }

    std::string state(const Field& state) const {
        const std::string text = words_of(state);
        if (text.empty()) return "";
        // gitcode's documentation writes an open issue's state "opened".
        const char* colour = text == "opened" ? GREEN : state_colour(state, pull_ ? StateWords::pull_request : StateWords::issue);
        return styled(Output::shown(text), colour) + " \xc2\xb7 ";
    }
    std::string by(const Field& user, const char* what, const Field& time) const {
        return author(user) + " " + what + at(time);
    }
    std::string updated(const Field& time) const {
        return words_of(time).empty() ? "" : " \xc2\xb7 updated " + Output::shown(words_of(time));
    }
    static std::string author(const Field& login) {
        const std::string name = words_of(login);
        return name.empty() ? "(unknown)" : Output::shown(name);
    }
    static std::string at(const Field& time) {
        return words_of(time).empty() ? "" : " " + Output::shown(words_of(time));
    }
    static std::string shown(const Field& field) { return Output::shown(words_of(field)); }
    std::string styled(const std::string& text, const char* style) const {
        // Needs both a look and its colour flag, and always closes with RESET, so a style does not
        // run on into the text that follows.
        return look_ && look_->colour ? style + text + RESET : text;
    }

    bool pull_;
    const std::optional<MarkdownLook>& look_;
    std::string out_;
};

}  // namespace

std::string view_text(const Page& item, const Items& comments, bool pull_request,
                      const std::optional<MarkdownLook>& look) {
    return Layout(pull_request, look).text(item, comments);
}
