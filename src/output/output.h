#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "json/json_text.h"

// Where a command's output goes, as one object handed to every command: standard output and
// standard error, whether each is a terminal, the terminal's size, whether colour is wanted, and
// the one writer of JSON lists. Whatever later stands between the program and the terminal (a
// pager) goes in here.
class Output {
public:
    explicit Output(bool stdout_closed = false) : stdout_closed_(stdout_closed) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // A command that writes to standard output calls this before its first request.
    void need_stdout() const;

    bool out_is_terminal() const;
    bool err_is_terminal() const;
    bool in_is_terminal() const;
    // Columns and lines of the terminal on standard output; 0 when it is none or does not say.
    unsigned width() const;
    unsigned height() const;
    // Colour escapes, unless NO_COLOR is set to anything but the empty text.
    bool colour() const;

    void out(std::string_view text) const;
    // A command's whole output once it is complete, through the pager (output/pager.h) when
    // standard output is a terminal and the text is taller than it; written directly otherwise.
    void page(std::string_view text) const;

    // While one lives, what a command writes to a terminal's standard output is held, and paged
    // once the command says it is complete; output that goes elsewhere streams as before. A
    // failure before then writes what was held directly: it never opens a pager.
    class Held {
    public:
        explicit Held(const Output& output);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        // The output is complete: through the pager.
        void done();

    private:
        const Output& output_;
        bool holding_;
    };
    void err(std::string_view text) const;
    // A line only a person needs (what was done, how to go on): on a terminal's standard error
    // alone, so that what scripts read stays the same.
    void tell(std::string_view line) const;

    // Text from outside as it may reach the terminal: controls and invisible characters visible.
    static std::string shown(std::string_view text);

    // A JSON list of `count` items, each given as its checked JSON text by `item`: compact ("[a, b]")
    // or indented two blanks an item (`pretty`), then a line feed when `line_end`; numbers as
    // `numbers` says. Written in pieces
    // of about a MiB, so that the list is never held whole beside the items.
    void json_list(size_t count, const std::function<std::string_view(size_t)>& item, bool pretty, bool line_end,
                   NumberForm numbers = NumberForm::shortest) const;

private:
    void write_out(std::string_view text) const;

    bool stdout_closed_;
    mutable bool holding_ = false;
    mutable std::string held_;
};
