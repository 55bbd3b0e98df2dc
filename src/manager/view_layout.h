#pragma once

// What `-cmd view` shows of an issue or a pull request and its comments, on a terminal (bodies
// rendered from Markdown, styles unless NO_COLOR) and not (plain lines, each body as its source).

#include <optional>
#include <string>

#include "api/answer.h"
#include "markdown/terminal_markdown.h"
#include "service/items.h"

namespace view_fields {
// The slots of the fields read of the item, in the order of item_plan's paths.
enum Item : size_t {
    kNumber, kTitle, kState, kAuthor, kCreated, kUpdated, kLabels, kAssignees, kAssignee, kAddress, kBody,
    kHead, kBase, kMergeable,
};
enum Comment : size_t { kCommentAuthor, kCommentCreated, kCommentBody };
const FieldPlan& item_plan();
const FieldPlan& comment_plan();
}  // namespace view_fields

// The item (the one item of `item`) and its comments, oldest first, then their count. `look`:
// the terminal's, or none for plain lines.
std::string view_text(const Page& item, const Items& comments, bool pull_request,
                      const std::optional<MarkdownLook>& look);
