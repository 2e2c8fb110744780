// Built-ins of the top level: exit.
#include <cstdio>
#include <cstdlib>

#include "builtins/builtins.h"
#include "eval/eval.h"
#include "io/io.h"

namespace orvel {

// (exit): ends the program at once, with status 0 unless a file lost output;
// the files still open are flushed and closed first.
Node *builtin_exit(Node *args) {
    no_more_args(args);
#ifdef ORVEL_FUZZ
    // The fuzz build runs program after program in one process: exit ends
    // this one by resuming the outermost context, which the fuzz target owns.
    end_of_run();
    Context *outermost = context_top;
    while (outermost->prev)
        outermost = outermost->prev;
    jump_to_context(outermost, CTX_ERROR, nullptr);
#else
    std::exit(end_of_run());
#endif
}

} // namespace orvel
