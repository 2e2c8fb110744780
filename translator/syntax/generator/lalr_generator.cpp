// Build tool: computes the LALR(1) automaton of the grammar and writes the parse tables.
//
//   lalr_generator OUTPUT.cpp SIZES.h   writes the tables, and their sizes as
//                                       a header (exit 1 when a check fails)
//   lalr_generator --dump       prints every state for review
//
// Lookaheads are found by propagation over the LR(0) automaton: the closure
// of each kernel item with a probe lookahead shows which lookaheads arise in
// the successor's kernel on their own and which flow through from the item.
// Shift/reduce conflicts are resolved by shifting; a reduce/reduce conflict
// fails the build.
#include <cstdio>
#include <cstring>
#include <string>

#include "syntax/generator/generator.h"

using namespace lalr;

int main(int argc, char **argv) {
    bool dumping = argc == 2 && std::strcmp(argv[1], "--dump") == 0;
    if (argc != 3 && !dumping) {
        std::fprintf(stderr, "usage: lalr_generator OUTPUT.cpp SIZES.h | --dump\n");
        return 2;
    }
    read_grammar();
    compute_first_sets();
    build_lr0();
    compute_lookaheads();
    compute_actions();
    int error_states = assign_messages();
    compute_unit_chains();
    if (dumping)
        dump();
    else
        write_tables(argv[1], argv[2], error_states);
    return 0;
}
