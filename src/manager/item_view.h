#pragma once

#include <string>
#include <vector>

#include "command_options.h"
#include "context.h"

// `vantle issue -cmd view` and `vantle pull -cmd view`: one issue or pull request with every
// comment, asked for side by side (the item, the first page of comments, then the pages that
// page's totals announce); shown on a terminal, as plain lines, as one JSON object (-j), or in the
// browser (-web).
class ItemView {
public:
    enum class Kind { issue, pull_request };
    // `values`: the owner, the repository and the number.
    ItemView(Kind kind, std::vector<std::string> values, const ViewOptions& options, Context& ctx);
    void run();

private:
    void _web();
    std::string _json(const Page& item, const Items& comments) const;
    // The item's loop: its one answer, which must be a map.
    PageLoops::Loop _item_loop(const FieldPlan& plan) const;
    PageLoops::Loop _comments_loop() const;

    Kind kind_;
    std::vector<std::string> values_;
    ViewOptions options_;
    Context& ctx_;
};
