#include "output/output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "terminal/is_terminal.h"
#include "terminal/streams.h"
#include "text/visible_text.h"

namespace {

constexpr size_t kPiece = size_t{1} << 20;

winsize terminal_size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return winsize{};
    return size;
}

}  // namespace

void Output::need_stdout() const {
    if (stdout_closed_) throw std::runtime_error("standard output is closed");
}

bool Output::out_is_terminal() const { return is_terminal(Stream::out); }

bool Output::err_is_terminal() const { return is_terminal(Stream::err); }

unsigned Output::width() const { return out_is_terminal() ? terminal_size().ws_col : 0; }

unsigned Output::height() const { return out_is_terminal() ? terminal_size().ws_row : 0; }

bool Output::colour() const {
    const char* no_colour = std::getenv("NO_COLOR");
    return no_colour == nullptr || no_colour[0] == '\0';
}

void Output::out(std::string_view text) const { write_to_stream(text, Stream::out); }

void Output::page(std::string_view text) const { out(text); }

void Output::err(std::string_view text) const { write_to_stream(text, Stream::err); }

void Output::tell(std::string_view line) const {
    if (err_is_terminal()) err(line);
}

std::string Output::shown(std::string_view text) { return visible_text(text); }

void Output::json_list(size_t count, const std::function<std::string_view(size_t)>& item, bool pretty,
                       bool line_end, NumberForm numbers) const {
    std::string text;
    text.reserve(kPiece + kPiece / 4);
    text += '[';
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += pretty ? "," : ", ";
        if (pretty) text += "\n  ";
        append_json_text(text, item(i), pretty, 1, numbers);
        if (text.size() >= kPiece) {
            out(text);
            text.clear();
        }
    }
    if (pretty && count > 0) text += '\n';
    text += ']';
    if (line_end) text += '\n';
    out(text);
}
