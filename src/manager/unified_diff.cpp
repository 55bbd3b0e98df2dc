/*
 * Turns the service's description of changed files into one unified diff, and a diff into terminal
 * lines. changed_file reads either form of an item into a ChangedFile whose two paths fill in for
 * each other, and unified_diff relies on that when it writes headers without checking them.
 * shown_diff works on finished text line by line and knows nothing of files.
 */
#include "manager/unified_diff.h"

#include <stdexcept>

#include "constants/vocabulary.h"
#include "text/visible_text.h"

namespace {

// A text field, "" when absent or null; any other form is a failure naming the field.
std::string text_field(const Json& object, const char* name) {
    if (!object.is_object() || !object.contains(name) || object.at(name).is_null()) return "";
    const Json& value = object.at(name);
    if (!value.is_string()) throw std::runtime_error(std::string("the '") + name + "' of a changed file is not a text");
    return value.get<std::string>();
}

// A flag: a truth value, or the texts "true"/"false"; absent or null is false.
bool flag_field(const Json& object, const char* name) {
    if (!object.is_object() || !object.contains(name) || object.at(name).is_null()) return false;
    const Json& value = object.at(name);
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) return value.get<std::string>() == "true";
    throw std::runtime_error(std::string("the '") + name + "' of a changed file is not a truth value");
}

std::string first_of(const std::string& a, const std::string& b) { return a.empty() ? b : a; }

}  // namespace

ChangedFile changed_file(const Json& item) {
    if (!item.is_object()) throw std::runtime_error("a changed file of the answer is not a map");
    ChangedFile file;
    const std::string filename = text_field(item, "filename");
    const std::string status = text_field(item, "status");
    // A missing patch becomes a null Json, so it takes the same path as an explicit null: empty
    // hunks, with the paths read from the item itself.
    const Json patch = item.contains("patch") ? item.at("patch") : Json();
    if (patch.is_object()) {
        file.hunks = text_field(patch, "diff");
        file.old_path = first_of(text_field(patch, "old_path"), filename);
        file.new_path = first_of(text_field(patch, "new_path"), filename);
        file.added = flag_field(patch, "new_file");
        file.deleted = flag_field(patch, "deleted_file");
        file.renamed = flag_field(patch, "renamed_file");
        file.too_large = flag_field(patch, "too_large");
    } else if (patch.is_string() || patch.is_null()) {
        file.hunks = patch.is_string() ? patch.get<std::string>() : "";
        file.old_path = first_of(text_field(item, "previous_filename"), filename);
        file.new_path = filename;
    } else {
        throw std::runtime_error("the 'patch' of a changed file is neither a text nor a map");
    }
    // Each path stands in for the other when one is empty. This must come before the rename test
    // below: with old "" and new "b.txt" both become "b.txt", whereas untouched they would differ
    // and count as a rename.
    file.old_path = first_of(file.old_path, file.new_path);
    file.new_path = first_of(file.new_path, file.old_path);
    // The flags of the patch and the words of the status are joined, so either one is enough. With
    // a text patch the flags are still false here, and the status and the paths alone decide.
    file.added = file.added || status == "added";
    file.deleted = file.deleted || status == "removed" || status == "deleted";
    file.renamed = file.renamed || status == "renamed" || file.old_path != file.new_path;
    return file;
}

std::string unified_diff(const std::vector<ChangedFile>& files) {
    std::string out;
    for (const ChangedFile& file : files) {
        // A patch that is a whole file's diff already keeps its own header.
        if (file.hunks.starts_with("diff --git ")) {
            out += file.hunks;
            if (!file.hunks.ends_with('\n')) out += "\n";
            continue;
        }
        // For a.txt renamed to b.txt without hunks the output is "diff --git a/a.txt b/b.txt",
        // "rename from a.txt" and "rename to b.txt", and nothing more.
        out += "diff --git a/" + file.old_path + " b/" + file.new_path + "\n";
        if (file.added) out += "new file mode 100644\n";
        if (file.deleted) out += "deleted file mode 100644\n";
        if (file.renamed) out += "rename from " + file.old_path + "\nrename to " + file.new_path + "\n";
        if (file.hunks.empty()) continue;
        // A patch that brings its own file lines keeps them.
        if (!file.hunks.starts_with("--- ")) {
            out += "--- " + (file.added ? std::string("/dev/null") : "a/" + file.old_path) + "\n";
            out += "+++ " + (file.deleted ? std::string("/dev/null") : "b/" + file.new_path) + "\n";
        }
        out += file.hunks;
        // Without this line feed the next file's "diff --git" would be joined to the last line of
        // this one.
        if (!file.hunks.ends_with('\n')) out += "\n";
    }
    return out;
}

std::string shown_diff(const std::string& diff, bool colour_on) {
    std::string out;
    size_t start = 0;
    while (start < diff.size()) {
        // A last line without a line feed makes find return npos, which min turns into the size.
        // For "a\nb" the second round has end 3 and start 4, which ends the loop; the line still
        // gets a line feed.
        const size_t end = std::min(diff.find('\n', start), diff.size());
        const std::string line = diff.substr(start, end - start);
        start = end + 1;
        const char* colour = nullptr;
        if (line.starts_with("@@")) colour = CYAN;
        else if (line.starts_with("+") && !line.starts_with("+++ ")) colour = GREEN;
        else if (line.starts_with("-") && !line.starts_with("--- ")) colour = RED;
        // The colour is chosen from the raw line and added around the visible form, so the escapes
        // written here do not pass through visible_lines themselves.
        const std::string shown = visible_lines(line);
        out += colour && colour_on ? std::string(colour) + shown + RESET : shown;
        out += "\n";
    }
    return out;
}
