/*
 * Picks the pager, counts the terminal rows a text takes and pipes the text to the pager. Rows are
 * counted from what is shown, so escape sequences are skipped. run_pager() feeds the text, closes
 * the pipe and then waits; its result tells the caller whether to write the text itself.
 */
#include "output/pager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

#include "terminal/shell_command.h"
#include "text/display_width.h"
#include "text/utf8.h"

namespace {

std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(" \t\n") - first + 1));
}

// Past an escape sequence that starts at `pos` (ESC): CSI up to its final byte, OSC up to BEL or ST.
size_t past_escape(std::string_view text, size_t pos) {
    if (pos + 1 >= text.size()) return text.size();
    const char kind = text[pos + 1];
    if (kind == '[') {
        // For ESC[1m the scan stops at 'm', the first byte from 0x40 to 0x7e, and returns 4 when
        // `pos` is 0. An unfinished sequence takes the rest of the line.
        size_t at = pos + 2;
        while (at < text.size() && (text[at] < 0x40 || text[at] > 0x7e)) ++at;
        return std::min(at + 1, text.size());
    }
    if (kind == ']') {
        for (size_t at = pos + 2; at < text.size(); ++at) {
            if (text[at] == '\a') return at + 1;
            if (text[at] == '\x1b' && at + 1 < text.size() && text[at + 1] == '\\') return at + 2;
        }
        return text.size();
    }
    return pos + 2;
}

size_t columns_of_line(std::string_view line) {
    WidthWalker walker;
    size_t columns = 0;
    for (size_t pos = 0; pos < line.size();) {
        if (line[pos] == '\x1b') {
            pos = past_escape(line, pos);
            continue;
        }
        columns += static_cast<size_t>(walker.columns_of(next_code_point(line, pos)));
    }
    return columns;
}

// Writes all of `text` into `fd`; stops quietly when the reader has gone.
void feed(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

std::string pager_command() {
    for (const char* name : {"VANTLE_PAGER", "PAGER"}) {
        const char* value = std::getenv(name);
        if (value == nullptr) continue;
        // The first variable that is set decides, even when blank: an empty VANTLE_PAGER means no
        // pager, whatever PAGER says.
        const std::string command = trimmed(value);
        return command == "cat" ? "" : command;
    }
    return on_path("less") ? "less" : "";
}

size_t rows_of(std::string_view text, unsigned width) {
    size_t rows = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t columns = columns_of_line(text.substr(0, end));
        // Rounds up: on 80 columns, 80 take one row and 161 take (161 + 79) / 80 = 3. An empty
        // line still takes one.
        rows += width == 0 || columns == 0 ? 1 : (columns + width - 1) / width;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return rows;
}

bool run_pager(const std::string& command, std::string_view text) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot open a pipe to the pager");
    std::vector<std::string> env;
    if (std::getenv("LESS") == nullptr) env.emplace_back("LESS=FRX");
    std::optional<ShellCommand> pager;
    try {
        pager.emplace(command, std::vector<std::string>{}, env, ends[0]);
    } catch (const std::runtime_error&) {
        // No shell to run it: the text is written directly, as for a pager that is not installed.
    }
    // With no read end left here, feed() fails once the pager quits instead of filling the pipe
    // and blocking.
    close(ends[0]);
    if (pager) feed(ends[1], text);
    // Before wait(): the pager sees the end of its input only once the write end is closed.
    close(ends[1]);
    return pager && !command_not_run(pager->wait());
}
