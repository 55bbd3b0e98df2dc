// Writes the table of display widths that src/text/display_width.cpp is built with, from Unicode's
// own data files (Debian's unicode-data package):
//   vantle_unicode_width EastAsianWidth.txt DerivedGeneralCategory.txt emoji-data.txt OUT
// OUT holds one row `{first, last, kind},` per run of code points whose kind is not the common
// one (one column, no emoji property, shown as it is); see src/text/display_width.h for the kind's
// bits.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr char32_t kCodePoints = 0x110000;
constexpr std::uint8_t kWide = 2;
constexpr std::uint8_t kPictographic = 4;
constexpr std::uint8_t kModifier = 8;
constexpr std::uint8_t kEmoji = 16;
constexpr std::uint8_t kInvisible = 32;
constexpr char32_t kNonJoiner = 0x200C;
constexpr char32_t kJoiner = 0x200D;

// The value of one line of a data file: its range and its first field after the semicolon.
struct DataLine {
    char32_t first = 0;
    char32_t last = 0;
    std::string value;
};

std::string trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

// Every data line of a file in the Unicode Character Database's format ("0300..036F ; Mn # ...").
std::vector<DataLine> read_lines(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path + " (Debian's unicode-data package)");
    std::vector<DataLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        const size_t semicolon = line.find(';');
        if (semicolon == std::string::npos) continue;
        const std::string range = trimmed(line.substr(0, semicolon));
        const size_t dots = range.find("..");
        DataLine data;
        data.first = static_cast<char32_t>(std::stoul(range.substr(0, dots), nullptr, 16));
        data.last = dots == std::string::npos ? data.first
                                              : static_cast<char32_t>(std::stoul(range.substr(dots + 2), nullptr, 16));
        data.value = trimmed(line.substr(semicolon + 1));
        if (data.last >= kCodePoints || data.last < data.first) throw std::runtime_error("bad range in " + path);
        lines.push_back(data);
    }
    return lines;
}

void set_width(std::vector<std::uint8_t>& kinds, char32_t first, char32_t last, std::uint8_t width) {
    for (char32_t cp = first; cp <= last; ++cp) kinds[cp] = static_cast<std::uint8_t>((kinds[cp] & ~3u) | width);
}

// East Asian Width: wide (W) and full-width (F) take two columns; ambiguous ones (A) one, as in a
// terminal that is not set up for East Asian text. Unlisted code points of the ideograph blocks
// and planes 2 and 3 are wide, as the file's header says.
void apply_east_asian_width(std::vector<std::uint8_t>& kinds, const std::string& path) {
    set_width(kinds, 0x3400, 0x4DBF, kWide);
    set_width(kinds, 0x4E00, 0x9FFF, kWide);
    set_width(kinds, 0xF900, 0xFAFF, kWide);
    set_width(kinds, 0x20000, 0x2FFFD, kWide);
    set_width(kinds, 0x30000, 0x3FFFD, kWide);
    for (const DataLine& line : read_lines(path))
        set_width(kinds, line.first, line.last, (line.value == "W" || line.value == "F") ? kWide : 1);
}

// Marks that sit on the character before them and format characters take no column. The soft
// hyphen stays one column wide: terminals show it as a hyphen. Format characters and the line and
// paragraph separators are invisible, or move text, and are shown by their code; the joiners are
// not, which make one picture of an emoji sequence and shape the letters of many scripts.
void apply_general_category(std::vector<std::uint8_t>& kinds, const std::string& path) {
    for (const DataLine& line : read_lines(path)) {
        if (line.value == "Mn" || line.value == "Me" || line.value == "Cf") set_width(kinds, line.first, line.last, 0);
        if (line.value == "Cf" || line.value == "Zl" || line.value == "Zp")
            for (char32_t cp = line.first; cp <= line.last; ++cp)
                if (cp != kNonJoiner && cp != kJoiner) kinds[cp] |= kInvisible;
    }
    set_width(kinds, 0x00AD, 0x00AD, 1);
    // The vowels and final consonants of conjoining Hangul join the syllable's first letter.
    set_width(kinds, 0x1160, 0x11FF, 0);
    set_width(kinds, 0xD7B0, 0xD7FF, 0);
}

void apply_emoji(std::vector<std::uint8_t>& kinds, const std::string& path) {
    for (const DataLine& line : read_lines(path))
        for (char32_t cp = line.first; cp <= line.last; ++cp) {
            if (line.value == "Emoji_Presentation") kinds[cp] = static_cast<std::uint8_t>((kinds[cp] & ~3u) | kWide);
            if (line.value == "Extended_Pictographic") kinds[cp] |= kPictographic;
            if (line.value == "Emoji_Modifier") kinds[cp] |= kModifier;
            if (line.value == "Emoji") kinds[cp] |= kEmoji;
        }
}

std::string table_rows(const std::vector<std::uint8_t>& kinds) {
    std::ostringstream out;
    out << "// Generated by vantle_unicode_width from Unicode's data files; not to be edited.\n";
    char32_t first = 0;
    for (char32_t cp = 1; cp <= kCodePoints; ++cp) {
        if (cp < kCodePoints && kinds[cp] == kinds[first]) continue;
        if (kinds[first] != 1) {
            char row[64];
            std::snprintf(row, sizeof row, "{0x%X, 0x%X, %u},\n", static_cast<unsigned>(first),
                          static_cast<unsigned>(cp - 1), static_cast<unsigned>(kinds[first]));
            out << row;
        }
        first = cp;
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: vantle_unicode_width EastAsianWidth.txt DerivedGeneralCategory.txt emoji-data.txt OUT\n";
        return 2;
    }
    try {
        std::vector<std::uint8_t> kinds(kCodePoints, 1);
        apply_east_asian_width(kinds, argv[1]);
        apply_general_category(kinds, argv[2]);
        apply_emoji(kinds, argv[3]);
        std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
        out << table_rows(kinds);
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[4]);
    } catch (const std::exception& e) {
        std::cerr << "vantle_unicode_width: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
