#pragma once

// Shared pieces of the fuzz targets: an in-memory service, the profile the commands read, the
// capture of standard output, and the check that stops a run on a broken property.

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "url_templates.h"
#include "json/json_text.h"
#include "api/requests_api.h"

namespace fuzz {

// Ends the run with a report that libFuzzer records as a crash, with the input saved.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "\nbroken property: %s\n", what.c_str());
    std::abort();
}

inline void check(bool holds, const std::string& what) {
    if (!holds) fail(what);
}

// The fuzz input as a list of words, split at NUL bytes.
inline std::vector<std::string> split_words(std::string_view data) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= data.size()) {
        const size_t end = data.find('\0', start);
        words.emplace_back(data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return words;
}

// JSON equality in which NaN equals NaN (a YAML .nan must read back as itself) and a number keeps
// its kind, integer or floating point (signed and unsigned integers are one kind).
inline bool same(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() != b.is_number_float()) return false;
        if (!a.is_number_float()) return a == b;
        const double x = a.get<double>();
        const double y = b.get<double>();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        auto left = a.begin();
        auto right = b.begin();
        for (; left != a.end(); ++left, ++right)
            if (left.key() != right.key() || !same(left.value(), right.value())) return false;
        return true;
    }
    return a == b;
}

namespace detail {

inline bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The value of the \u escape at `pos` (its backslash), or -1 when there is none.
inline long escape_at(std::string_view text, size_t pos) {
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
    for (size_t k = 2; k < 6; ++k)
        if (!is_hex(text[pos + k])) return -1;
    return std::stol(std::string(text.substr(pos + 2, 4)), nullptr, 16);
}

}  // namespace detail

// The text with every \u escape of half a surrogate pair that lacks its other half replaced by
// \ufffd, and, with `small_numbers`, every run of digits outside strings replaced by "1" (or "0",
// or "00" for a run of several that starts with 0): JSON text exactly when the text is, but without
// the two things the JSON library refuses beyond the grammar.
inline std::string tamed(std::string_view text, bool small_numbers) {
    std::string out;
    bool in_string = false;
    for (size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        if (in_string && c == '\\') {
            const long unit = detail::escape_at(text, pos);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const long low = detail::escape_at(text, pos + 6);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    out.append(text.substr(pos, 12));
                    pos += 12;
                    continue;
                }
            }
            if (unit >= 0xD800 && unit <= 0xDFFF) {
                out += "\\ufffd";
                pos += 6;
                continue;
            }
            out.append(text.substr(pos, std::min<size_t>(2, text.size() - pos)));
            pos += 2;
            continue;
        }
        if (c == '"') in_string = !in_string;
        if (!in_string && small_numbers && c >= '0' && c <= '9') {
            size_t end = pos;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            out += c != '0' ? "1" : end - pos == 1 ? "0" : "00";
            pos = end;
            continue;
        }
        out += c;
        ++pos;
    }
    return out;
}

inline Json profile(long long per_page = 3) {
    return Json{
        {"version", "0.0.0-fuzz"},
        {"api_url", "https://api.fuzz/v5"},
        {"html_url", "https://web.fuzz"},
        {"headers", {{"Content-Type", "application/json"}}},
        {"requests", {{"retry_times", 2}, {"per_page", per_page}, {"timeout", 5}}},
        {"api", url_templates()},
    };
}

// The service: `answer` decides the reply to each request.
class Transport : public HttpTransport {
public:
    explicit Transport(std::function<HttpResponse(const HttpRequest&)> answer) : answer_(std::move(answer)) {}
    HttpResponse send(const HttpRequest& request) override { return answer_(request); }

private:
    std::function<HttpResponse(const HttpRequest&)> answer_;
};

// Standard output goes to an in-memory file, so that a target can read what a command printed.
class CapturedStdout {
public:
    CapturedStdout() {
        fd_ = memfd_create("vantle-fuzz-stdout", 0);
        if (fd_ < 0 || dup2(fd_, STDOUT_FILENO) < 0) fail("cannot capture standard output");
    }
    void clear() {
        if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) fail("cannot clear stdout");
    }
    std::string text() const {
        std::string out;
        char buffer[65536];
        for (off_t at = 0;;) {
            const ssize_t n = pread(STDOUT_FILENO, buffer, sizeof buffer, at);
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
            at += n;
        }
        return out;
    }

private:
    int fd_ = -1;
};

}  // namespace fuzz
