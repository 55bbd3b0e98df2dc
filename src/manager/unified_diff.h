#pragma once

#include <string>
#include <vector>

#include "json/json_text.h"

// One changed file of a pull request as the services give it: `filename` (and
// `previous_filename`), `status` (which may be null), and `patch` either as the text of its hunks
// or as an object holding `diff` with `old_path`, `new_path` and the flags `new_file`,
// `deleted_file`, `renamed_file` and `too_large`.
struct ChangedFile {
    std::string old_path;
    std::string new_path;
    bool added = false;
    bool deleted = false;
    bool renamed = false;
    bool too_large = false;
    std::string hunks;  // "@@ ..." lines; empty for a pure rename or a file too large
};

// The file of one item of the files answer; a field of the wrong form is a failure naming it.
ChangedFile changed_file(const Json& item);

// The files as one unified diff: per file "diff --git a/<old> b/<new>", the rename lines of a
// rename, the "---"/"+++" lines, then its hunks, each ending in a line feed; a patch that brings its
// own "diff --git" header or "---" lines keeps them.
std::string unified_diff(const std::vector<ChangedFile>& files);

// The diff as a terminal shows it: every line in its visible form (tabs kept) and, with `colour`,
// added lines green, removed red, hunk headers cyan.
std::string shown_diff(const std::string& diff, bool colour);
