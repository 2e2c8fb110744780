// Parser engine: table-driven LALR(1) parsing with error recovery through the error token.
#include "syntax/parser.h"

#include "driver/diagnostics.h"
#include "lexer/lexer.h"
#include "syntax/grammar_actions.h"
#include "syntax/parse_tables.h"
#include "syntax/tree.h"

namespace {

constexpr int STACK_SIZE = 500;
constexpr int NO_LOOKAHEAD = -1;
// Tokens to shift after a syntax error before the next one is reported.
constexpr int ERROR_SHIFTS = 3;

// Parallel stacks: the states entered and the values of the symbols that
// led to them.  Live for one call of parse_source.
int16_t state_stack[STACK_SIZE];
uint16_t value_stack[STACK_SIZE];

// Resumes after a syntax error in the nearest state on the stack that shifts
// the error token: that entry becomes the top one, and the state it shifts
// to is returned.  Returns -1 when no entry shifts it.  Out of line: the
// parse loop keeps its registers for the common path.
[[gnu::noinline]] int resume_after_error(int16_t *&top_state, uint16_t *&top_value) {
    constexpr int error_column = parse_column_of(PARSE_ERROR_TOKEN);
    long entries = top_state - state_stack + 1;
    while (entries > 0 && parse_action[state_stack[entries - 1]][error_column] <= 0)
        --entries;
    if (entries == 0)
        return -1;
    top_state = state_stack + entries - 1;
    top_value = value_stack + entries - 1;
    return parse_action[*top_state][error_column] - 1;
}

} // namespace

int parse_source() {
    // The top entries of the stacks; the start state is entered first.
    int16_t *top_state = state_stack;
    uint16_t *top_value = value_stack;
    int16_t *const last_state = state_stack + STACK_SIZE - 1;
    int state = 0;      // current state, held in *top_state too
    int error_flag = 0; // tokens still to shift before reporting again
    int lookahead = NO_LOOKAHEAD;
    int column = 0;                             // the lookahead's column in parse_action
    int chain_class = PARSE_CHAIN_NO_LOOKAHEAD; // its class in parse_chain
    TreeRef lookahead_leaf = TREE_NULL;
    state_stack[0] = 0;
    value_stack[0] = TREE_NULL; // the start state has no value

    for (;;) {
        // A state that reads no lookahead holds its reduction in every
        // column, so a lookahead in hand can always index the table.
        int action;
        if (lookahead != NO_LOOKAHEAD) {
            action = parse_action[state][column];
        } else if ((action = parse_default[state]) == 0) { // the state reads
            lookahead = next_token();
            lookahead_leaf = token_leaf;
            column = parse_column(lookahead);
            chain_class = parse_chain_class[column];
            action = parse_action[state][column];
        }

        if (action > 0) { // shift
            state = action - 1;
            if (top_state == last_state)
                fatal_error("yacc stack overflow");
            *++top_state = static_cast<int16_t>(state);
            *++top_value = lookahead_leaf;
            lookahead = NO_LOOKAHEAD;
            chain_class = PARSE_CHAIN_NO_LOOKAHEAD;
            if (error_flag > 0)
                --error_flag;
            continue;
        }
        if (action <= -PARSE_UNIT_BASE) {
            // A one-symbol production without action: its left side takes
            // the symbol's place with the same value, and the chain of such
            // reductions that follows ends where parse_chain says.
            int left = -action - PARSE_UNIT_BASE;
            state = parse_chain[parse_next[top_state[-1]][left] + chain_class];
            *top_state = static_cast<int16_t>(state);
            continue;
        }
        if (action == PARSE_ACCEPT)
            return 0;
        if (action < 0) { // reduce
            int production = -action;
            int length = production_length[production];
            top_state -= length;
            top_value -= length;
            uint16_t value = reduce_action(production, top_value + 1);
            state = parse_chain[parse_next[*top_state][production_left[production]] + chain_class];
            if (top_state == last_state)
                fatal_error("yacc stack overflow");
            *++top_state = static_cast<int16_t>(state);
            *++top_value = value;
            continue;
        }

        // A syntax error: reported unless fewer than three tokens were
        // shifted since the last one.
        if (error_flag == 0)
            syntax_error(lookahead, lookahead_leaf, state);
        if (error_flag < ERROR_SHIFTS) {
            error_flag = ERROR_SHIFTS;
            state = resume_after_error(top_state, top_value);
            if (state < 0)
                return 1;
            if (top_state == last_state)
                fatal_error("yacc stack overflow");
            *++top_state = static_cast<int16_t>(state);
            *++top_value = TREE_NULL;
            continue;
        }
        // Still recovering: drop the lookahead, but never the end marker.
        if (lookahead == 0)
            return 1;
        lookahead = NO_LOOKAHEAD;
        chain_class = PARSE_CHAIN_NO_LOOKAHEAD;
    }
}
