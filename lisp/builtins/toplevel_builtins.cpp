// Built-ins of the top level: exit.
#include <cstdio>
#include <cstdlib>

#include "builtins/builtins.h"

namespace orvel {

// Ends the program at once with status 0; open files are flushed and closed
// by the normal process exit.
Node *builtin_exit(Node *args) {
    no_more_args(args);
    std::fflush(stdout);
    std::exit(0);
}

} // namespace orvel
