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

// Chains of one-symbol reductions taken with the lookahead in hand.  The
// chain from a reduction to nonterminal `left` over state `below` with
// lookahead column `column` ends in a state that depends on nothing else, so
// the states found are kept in a small direct-mapped memo: an operand rising
// through the expression levels again in the same place takes one look-up
// instead of a goto per level.  Each entry packs its key above the state.
constexpr int CHAIN_MEMO_BITS = 12;
constexpr uint32_t CHAIN_STATE_BITS = 9;
static_assert(PARSE_STATES < (1 << CHAIN_STATE_BITS), "a state fits its field");
static_assert(PARSE_GOTO_COLUMNS <= 64 && PARSE_COLUMNS <= 128, "a chain key fits 32 bits");
uint32_t chain_memo[1 << CHAIN_MEMO_BITS];

inline int chain_target(int below, int left, int column) {
    const int16_t *gotos = parse_goto[below];
    // Key 0 is never formed (the memo starts zeroed): its state would be 0
    // below with the start symbol, which no one-symbol reduction reaches.
    uint32_t key = ((static_cast<uint32_t>(below) << 6 | static_cast<uint32_t>(left)) << 7) |
                   static_cast<uint32_t>(column);
    uint32_t &entry = chain_memo[(key ^ (key >> CHAIN_MEMO_BITS)) & ((1u << CHAIN_MEMO_BITS) - 1)];
    if (entry >> CHAIN_STATE_BITS == key)
        return static_cast<int>(entry & ((1u << CHAIN_STATE_BITS) - 1));
    int state = gotos[left];
    for (int next; (next = parse_action[state][column]) <= -PARSE_UNIT_BASE;)
        state = gotos[-next - PARSE_UNIT_BASE];
    entry = key << CHAIN_STATE_BITS | static_cast<uint32_t>(state);
    return state;
}

} // namespace

int parse_source() {
    int top = 0;                // entries on the stacks
    int state = 0;              // current state
    uint16_t value = TREE_NULL; // its value (none for the start state)
    int error_flag = 0;         // tokens still to shift before reporting again
    int lookahead = NO_LOOKAHEAD;
    int column = 0; // the lookahead's column in parse_action
    TreeRef lookahead_leaf = TREE_NULL;

    for (;;) {
        if (top == STACK_SIZE)
            fatal_error("yacc stack overflow");
        state_stack[top] = static_cast<int16_t>(state);
        value_stack[top] = value;
        ++top;

        for (;;) { // act in the current state, again after a discarded lookahead
            // A state that reads no lookahead holds its reduction in every
            // column, so a lookahead in hand can always index the table.
            int action;
            if (lookahead != NO_LOOKAHEAD) {
                action = parse_action[state][column];
            } else if (parse_reads[state]) {
                lookahead = next_token();
                lookahead_leaf = token_leaf;
                column = parse_column(lookahead);
                action = parse_action[state][column];
            } else {
                action = parse_default[state];
            }

            if (action > 0) { // shift
                state = action - 1;
                value = lookahead_leaf;
                lookahead = NO_LOOKAHEAD;
                if (error_flag > 0)
                    --error_flag;
                break;
            }
            if (action <= -PARSE_UNIT_BASE) {
                // A one-symbol production without action: its left side
                // takes the symbol's place with the same value.  Runs of them
                // (an operand rising through the expression levels) are
                // followed here while the lookahead is in hand.
                int left = -action - PARSE_UNIT_BASE;
                if (lookahead != NO_LOOKAHEAD)
                    state = chain_target(state_stack[top - 2], left, column);
                else
                    state = parse_goto[state_stack[top - 2]][left];
                state_stack[top - 1] = static_cast<int16_t>(state);
                continue;
            }
            if (action == PARSE_ACCEPT)
                return 0;
            if (action < 0) { // reduce
                int production = -action;
                top -= production_length[production];
                value = reduce_action(production, &value_stack[top]);
                state = parse_goto[state_stack[top - 1]][production_left[production]];
                break;
            }

            // A syntax error: reported unless fewer than three tokens were
            // shifted since the last one.
            if (error_flag == 0)
                syntax_error(lookahead, lookahead_leaf, state);
            if (error_flag < ERROR_SHIFTS) {
                error_flag = ERROR_SHIFTS;
                // Resume in the nearest state that shifts the error token.
                while (top > 0 &&
                       parse_action[state_stack[top - 1]][parse_column(PARSE_ERROR_TOKEN)] <= 0)
                    --top;
                if (top == 0)
                    return 1;
                state = parse_action[state_stack[top - 1]][parse_column(PARSE_ERROR_TOKEN)] - 1;
                value = TREE_NULL;
                break;
            }
            // Still recovering: drop the lookahead, but never the end marker.
            if (lookahead == 0)
                return 1;
            lookahead = NO_LOOKAHEAD;
        }
    }
}
