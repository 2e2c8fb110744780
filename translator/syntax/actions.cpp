// Grammar actions: the state they keep across reductions, and the actions
// for callers other than the parse loop (which runs them inline).
#include "syntax/grammar_actions.h"

#include "syntax/action_cases.h"

int decl_kind = SYM_GLOBAL;
TreeRef last_procedure_tree = TREE_NULL;

namespace grammar_actions {
uint16_t coexpr_context[COEXPR_CAPACITY] = {0};
int coexpr_index = 0;
int coexpr_overflow = 0;
} // namespace grammar_actions

using grammar_actions::coexpr_context;
using grammar_actions::coexpr_index;
using grammar_actions::coexpr_overflow;

void reset_coexpr_context() {
    coexpr_index = 0;
    coexpr_overflow = 0;
}
int coexpr_depth() {
    return coexpr_index + coexpr_overflow;
}
int coexpr_top() {
    return coexpr_context[coexpr_index];
}

uint16_t reduce_action(int production, const uint16_t *values) {
    return grammar_actions::grammar_action(production, values);
}
