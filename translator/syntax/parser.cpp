// Parser engine: table-driven LALR(1) parsing with error recovery through the error token.
#include "syntax/parser.h"

#include "codegen/codegen.h"
#include "driver/diagnostics.h"
#include "lexer/lexer.h"
#include "syntax/action_cases.h"
#include "syntax/parse_tables.h"
#include "syntax/productions.h"
#include "syntax/tree.h"

namespace {

constexpr int STACK_SIZE = 500;
static_assert(PRODUCTION_COUNT < -PARSE_ACCEPT - 1, "every reduction lies below the accept action");
constexpr int ERROR_COLUMN = parse_column_of(PARSE_ERROR_TOKEN);
// Tokens to shift after a syntax error before the next one is reported.
constexpr int ERROR_SHIFTS = 3;

// Parallel stacks: the states entered and the values of the symbols that
// led to them.  Live for one call of parse_source.
int16_t state_stack[STACK_SIZE];
uint16_t value_stack[STACK_SIZE];

// Resumes after a syntax error in the nearest state on the stack that shifts
// the error token: returns the number of entries up to it, or 0 when no
// entry shifts it.  Out of line, with the stacks passed by value, so that
// the parse loop keeps its registers for the common path.
[[gnu::noinline]] long entries_to_resume(long entries) {
    while (entries > 0 && parse_action[state_stack[entries - 1]][ERROR_COLUMN] <= 0)
        --entries;
    return entries;
}

// The parse loop; parse_source hands its procedure lines to the file.
int parse_tokens() {
    // The index of the top entries of both stacks, one register for the two;
    // the start state is entered first.
    long top = 0;
    int state = 0;      // current state, held in state_stack[top] too
    int error_flag = 0; // tokens still to shift before reporting again
    // The lookahead: its column in parse_action (which names its code) and
    // its class in parse_chain, PARSE_CHAIN_NO_LOOKAHEAD while none is in
    // hand.  Its leaf is token_leaf until the next token is read.
    int column = 0;
    int chain_class = PARSE_CHAIN_NO_LOOKAHEAD;
    state_stack[0] = 0;
    value_stack[0] = TREE_NULL; // the start state has no value

    for (;;) {
        // A state that reads no lookahead holds its reduction in every
        // column, so a lookahead in hand can always index the table.
        int action;
        if (chain_class != PARSE_CHAIN_NO_LOOKAHEAD) {
            action = parse_action[state][column];
        } else if ((action = parse_default[state]) == 0) { // the state reads
            column = parse_column_of_token(next_token());
            // The state is taken back from the stack rather than kept
            // across the scanner's call, which would save and restore it.
            state = state_stack[top];
            chain_class = parse_chain_class[column];
            action = parse_action[state][column];
        }

        if (action > 0) { // shift
            state = action - 1;
            if (top == STACK_SIZE - 1)
                fatal_error("yacc stack overflow");
            ++top;
            state_stack[top] = static_cast<int16_t>(state);
            value_stack[top] = token_leaf;
            chain_class = PARSE_CHAIN_NO_LOOKAHEAD;
            if (error_flag > 0)
                --error_flag;
            continue;
        }
        // A reduction, the most frequent action after a shift, is told by
        // one range test: -action from 1 to -PARSE_ACCEPT - 1.
        if (static_cast<unsigned>(-action - 1) < static_cast<unsigned>(-PARSE_ACCEPT - 1)) {
            int production = -action;
            int length = production_length[production];
            top -= length;
            // The goto row is found before the action, so that only it, not
            // the production and the state below, is kept across the action's
            // calls.  The action runs inline (syntax/action_cases.h).
            int chain_row = parse_next[state_stack[top]][production_left[production]];
            uint16_t value = grammar_actions::grammar_action(production, value_stack + top + 1);
            state = parse_chain[chain_row + chain_class];
            if (top == STACK_SIZE - 1)
                fatal_error("yacc stack overflow");
            ++top;
            state_stack[top] = static_cast<int16_t>(state);
            value_stack[top] = value;
            continue;
        }

        if (action <= -PARSE_UNIT_BASE) {
            // A one-symbol production without action: its left side takes
            // the symbol's place with the same value, and the chain of such
            // reductions that follows ends where parse_chain says.
            int left = -action - PARSE_UNIT_BASE;
            state = parse_chain[parse_next[state_stack[top - 1]][left] + chain_class];
            state_stack[top] = static_cast<int16_t>(state);
            continue;
        }
        if (action == PARSE_ACCEPT)
            return 0;

        // A syntax error (only in states that read, so with a lookahead in
        // hand): reported unless fewer than three tokens were shifted since
        // the last one.
        if (error_flag == 0)
            syntax_error(parse_token_of_column(column), token_leaf, state);
        if (error_flag < ERROR_SHIFTS) {
            error_flag = ERROR_SHIFTS;
            long entries = entries_to_resume(top + 1);
            if (entries == 0)
                return 1;
            top = entries - 1;
            state = parse_action[state_stack[top]][ERROR_COLUMN] - 1;
            if (top == STACK_SIZE - 1)
                fatal_error("yacc stack overflow");
            ++top;
            state_stack[top] = static_cast<int16_t>(state);
            value_stack[top] = TREE_NULL;
            continue;
        }
        // Still recovering: drop the lookahead, but never the end marker.
        if (column == parse_column_of(TOKEN_ENDMARK))
            return 1;
        chain_class = PARSE_CHAIN_NO_LOOKAHEAD;
    }
}

} // namespace

int parse_source() {
    int status = parse_tokens();
    flush_procedure_file();
    return status;
}
