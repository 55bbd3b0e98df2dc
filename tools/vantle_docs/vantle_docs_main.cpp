// vantle_docs <share-dir> <version>: writes the bash, zsh and fish completions and the man page of
// vantle from the program's grammar tables, under <share-dir>/bash-completion/completions/vantle,
// <share-dir>/zsh/vendor-completions/_vantle, <share-dir>/fish/vendor_completions.d/vantle.fish and
// <share-dir>/man/man1/vantle.1. Run at build time.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "completion.h"
#include "man_page.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vantle_docs <share-dir> <version>\n";
        return 2;
    }
    try {
        const fs::path share = argv[1];
        write(share / "bash-completion" / "completions" / "vantle", bash_script());
        write(share / "zsh" / "vendor-completions" / "_vantle", zsh_script());
        write(share / "fish" / "vendor_completions.d" / "vantle.fish", fish_script());
        write(share / "man" / "man1" / "vantle.1", man_page(argv[2]));
    } catch (const std::exception& error) {
        std::cerr << "vantle_docs: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
