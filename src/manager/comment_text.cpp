/*
 * Gets a comment's text from one of three sources and puts it through one set of checks. A given
 * option value other than "-" is taken as it is, "-" reads standard input, and the editor's result
 * first loses its '#' lines and trailing blanks. Each refusal is thrown, so a returned text has
 * passed the length, UTF-8 and blank checks.
 */
#include "manager/comment_text.h"

#include <iostream>

#include "exception.h"
#include "terminal/editor.h"
#include "text/utf8.h"

namespace {

// Read with a bound: an endless stream must not fill memory.
std::string from_stdin() {
    std::string text;
    char buffer[65536];
    std::streambuf* in = std::cin.rdbuf();
    // Reading stops once the text is past the limit, not at it, so that comment_text sees the
    // excess and refuses it instead of taking a cut text.
    while (text.size() <= kLongestComment) {
        const std::streamsize n = in->sgetn(buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

std::string without_comment_lines(const std::string& text) {
    std::string kept;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        // Only a '#' in the first column drops a line; " # x" is kept.
        if (text[start] != '#') kept.append(text, start, end - start);
        start = end;
    }
    const size_t last = kept.find_last_not_of(" \t\r\n");
    // Text of blanks only is erased whole, and comment_text then refuses it as empty.
    kept.erase(last == std::string::npos ? 0 : last + 1);
    return kept;
}

std::string from_editor(const std::string& what) {
    const std::string start = "\n# Write your comment on " + what +
                              " above these lines.\n"
                              "# Lines starting with '#' are dropped; an empty comment is not sent.\n";
    return without_comment_lines(edit_text("COMMENT.md", start, kLongestComment));
}

}  // namespace

std::string comment_text(const OptionText& body, const Output& output, const std::string& what) {
    std::string text;
    if (body && *body != "-") text = *body;
    else if (body) text = from_stdin();
    else if (output.in_is_terminal() && output.out_is_terminal()) text = from_editor(what);
    else throw BaseCustomException("no comment text: give -body TEXT, or -body - to read it from standard input");
    if (text.size() > kLongestComment) throw BaseCustomException("the comment is longer than 1 MiB; nothing was sent");
    if (!is_valid_utf8(text)) throw BaseCustomException("the comment is not UTF-8 text; nothing was sent");
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw BaseCustomException("the comment is empty; nothing was sent");
    return text;
}
