// Built-ins of the top level: exit.
#include <cstdio>
#include <cstdlib>

#include "builtins/builtins.h"
#include "io/io.h"

namespace orvel {

// (exit): ends the program at once, with status 0 unless a file lost output;
// the files still open are flushed and closed first.
Node *builtin_exit(Node *args) {
    no_more_args(args);
    std::exit(end_of_run());
}

} // namespace orvel
