/*
 * Fetches the list of files a pull request changes and writes them as a diff or as bare paths. The
 * pages are gathered first, each item becomes a ChangedFile, and only then is text built, so a
 * malformed item throws before any output. Files too large to show are named on the error stream,
 * apart from the diff. On a terminal the text goes through shown_diff and the pager, otherwise it
 * is written unchanged.
 */
#include "manager/pull_diff.h"

#include <stdexcept>

#include "api/answer.h"
#include "exception.h"
#include "manager/unified_diff.h"
#include "service/items.h"
#include "service/page_loops.h"

PullDiff::PullDiff(const PullOptions& options, Context& ctx) : ctx_(ctx), options_(options) {
    ctx.service.settings();
    ctx.output.need_stdout();
}

void PullDiff::run() {
    std::vector<ChangedFile> files;
    for (const Json& item : _files()) files.push_back(changed_file(item));
    for (const ChangedFile& file : files)
        if (file.too_large)
            ctx_.output.err(Output::shown("vantle: too large for the service to show its changes: " + file.new_path) +
                            "\n");
    if (options_.name_only) {
        std::string paths;
        for (const ChangedFile& file : files) paths += file.new_path + "\n";
        return ctx_.output.out_is_terminal() ? ctx_.output.page(shown_diff(paths, false)) : ctx_.output.out(paths);
    }
    const std::string diff = unified_diff(files);
    if (!ctx_.output.out_is_terminal()) return ctx_.output.out(diff);
    ctx_.output.page(shown_diff(diff, ctx_.output.colour()));
}

std::vector<Json> PullDiff::_files() {
    static const FieldPlan kNoFields({});
    const std::vector<std::string> values = {*options_.user, *options_.repo, *options_.number};
    Service& service = ctx_.service;
    const PageLoops::Loop loop = service.list_loop(service.read_address("user_repo_pulls_files", values), kNoFields);
    Items items;
    // The callback moves the items out of the result, so they outlive the page loop that produced
    // them.
    service.page_loops().run({loop}, {}, [&items](PageLoops::Result& result) { items = std::move(result.items); });
    std::vector<Json> files;
    for (size_t i = 0; i < items.size(); ++i) files.push_back(Json::parse(items[i].self().raw()));
    return files;
}
