/*
 * Sends a command's text to standard output, standard error or a pager. While a Held lives and
 * standard output is a terminal, out() and page() only append to held_; done() then passes the
 * whole text to page(), and a Held destroyed without done() writes it directly. holding_ and held_
 * belong to the Output, and only the Held that started the holding ends it.
 */
#include "output/output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "output/pager.h"
#include "terminal/is_terminal.h"
#include "terminal/progress.h"
#include "terminal/streams.h"
#include "text/visible_text.h"

namespace {

constexpr size_t kPiece = size_t{1} << 20;

winsize terminal_size() {
    winsize size{};
    // All zero when the size cannot be read; page() then writes directly.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return winsize{};
    return size;
}

}  // namespace

void Output::need_stdout() const {
    if (stdout_closed_) throw std::runtime_error("standard output is closed");
}

bool Output::out_is_terminal() const { return is_terminal(Stream::out); }

bool Output::err_is_terminal() const { return is_terminal(Stream::err); }

bool Output::in_is_terminal() const { return isatty(STDIN_FILENO) == 1; }

unsigned Output::width() const { return out_is_terminal() ? terminal_size().ws_col : 0; }

unsigned Output::height() const { return out_is_terminal() ? terminal_size().ws_row : 0; }

bool Output::colour() const {
    const char* no_colour = std::getenv("NO_COLOR");
    return no_colour == nullptr || no_colour[0] == '\0';
}

void Output::out(std::string_view text) const {
    if (holding_) return (void)held_.append(text);
    write_out(text);
}

void Output::write_out(std::string_view text) const { write_to_stream(text, Stream::out); }

void Output::page(std::string_view text) const {
    if (holding_) return (void)held_.append(text);
    const unsigned rows = height();
    // Zero rows means no terminal or no known size, so no pager. A text exactly as tall as the
    // terminal is written directly too.
    const std::string command = rows == 0 ? "" : pager_command();
    if (command.empty() || rows_of(text, width()) <= rows) return write_out(text);
    progress::erase();
    if (!run_pager(command, text)) write_out(text);
}

// A Held made while another is holding does nothing, in done() as in its destructor.
Output::Held::Held(const Output& output) : output_(output), holding_(!output.holding_ && output.out_is_terminal()) {
    if (holding_) output_.holding_ = true;
}

Output::Held::~Held() {
    if (!holding_) return;
    output_.holding_ = false;
    try {
        output_.write_out(output_.held_);
    } catch (...) {
        // Unwinding already: the failure that brought us here is the one to report.
    }
    output_.held_.clear();
}

void Output::Held::done() {
    if (!holding_) return;
    holding_ = false;
    // Cleared before page(), which would otherwise append the text to held_ again.
    output_.holding_ = false;
    const std::string text = std::move(output_.held_);
    output_.held_.clear();
    output_.page(text);
}

void Output::err(std::string_view text) const { write_to_stream(text, Stream::err); }

void Output::tell(std::string_view line) const {
    if (err_is_terminal()) err(line);
}

std::string Output::shown(std::string_view text) { return visible_text(text); }

void Output::json_list(size_t count, const std::function<std::string_view(size_t)>& item, bool pretty,
                       bool line_end, NumberForm numbers) const {
    std::string text;
    // The spare quarter lets an item carry the text past kPiece without a new allocation, unless
    // it is larger than that.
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
    // An empty list stays "[]" even when `pretty`.
    if (pretty && count > 0) text += '\n';
    text += ']';
    if (line_end) text += '\n';
    out(text);
}
