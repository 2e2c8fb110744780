// The orvel program: an interactive Lisp interpreter.
#include <cstdio>
#include <cstring>

#include "io/io.h"

namespace {

const char USAGE[] = "usage: orvel [file ...]\n"
                     "Loads init.lsp from the current directory when there is one, then each\n"
                     "FILE.lsp in turn, then reads expressions from the standard input and\n"
                     "prints the value of each; the run ends at the end of the input or (exit).\n"
                     "  orvel prog < /dev/null   runs prog.lsp and exits\n"
                     "  --help  this text   --version  the version\n"
                     "See orvel(1).\n";
const char VERSION[] = "orvel 1.4\n";

// The two long options that command-line users expect.  Either one, wherever
// it stands, answers on standard output and ends the run with status 0 before
// the banner; every other argument names a file to load.
const char *long_option_answer(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return USAGE;
        if (std::strcmp(argv[i], "--version") == 0)
            return VERSION;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv) {
    if (const char *answer = long_option_answer(argc, argv)) {
        std::fputs(answer, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return orvel::run_orvel(argc, argv);
}
