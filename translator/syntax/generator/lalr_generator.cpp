// Build tool: computes the LALR(1) automaton of the grammar and writes the parse tables.
//
//   lalr_generator OUTPUT.cpp   writes the tables (exit 1 when a check fails)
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: lalr_generator OUTPUT.cpp | --dump\n");
        return 2;
    }
    read_grammar();
    if (static_cast<int>(nonterminal_names.size()) != PARSE_NONTERMINALS + 1)
        fail("expected " + std::to_string(PARSE_NONTERMINALS) + " nonterminals, found " +
             std::to_string(nonterminal_names.size() - 1));
    compute_first_sets();
    build_lr0();
    compute_lookaheads();
    compute_actions();
    int error_states = assign_messages();
    bool dumping = std::strcmp(argv[1], "--dump") == 0;
    if (dumping)
        dump();
    if (static_cast<int>(states.size()) != PARSE_STATES)
        fail("expected " + std::to_string(PARSE_STATES) + " states, found " +
             std::to_string(states.size()));
    if (error_states != PARSE_ERROR_STATES)
        fail("expected " + std::to_string(PARSE_ERROR_STATES) +
             " states without reductions, found " + std::to_string(error_states));
    if (!dumping)
        write_tables(argv[1]);
    return 0;
}
