// Parse tables of the grammar, generated at build time by lalr_generator.
#pragma once
#include <cstdint>

// Dimensions of the automaton; the generator fails the build when the grammar
// does not give exactly these.
constexpr int PARSE_STATES = 294;
constexpr int PARSE_ERROR_STATES = 76; // states without any reduction
constexpr int PARSE_NONTERMINALS = 61;

// Columns of the action table: 0 the end marker, 1 the error token, 2..112
// the real tokens 257..367, 113 any other code (an error, or the default
// reduction of the state).
constexpr int PARSE_COLUMNS = 114;
constexpr int PARSE_ERROR_TOKEN = 256;
inline int parse_column(int token) {
    if (token == 0)
        return 0;
    if (token == PARSE_ERROR_TOKEN)
        return 1;
    if (token >= 257 && token <= 367)
        return token - 255;
    return PARSE_COLUMNS - 1;
}

// Action entries: s + 1 shifts to state s; -p reduces by production p;
// -(PARSE_UNIT_BASE + A) reduces by a production of one symbol without action
// whose left side is nonterminal A (only the top state changes: the value
// stays); 0 is an error; PARSE_ACCEPT accepts.  A state with a default
// reduction holds it in every column that it does not shift, so errors show
// only in states that have no reduction at all.
constexpr int16_t PARSE_ACCEPT = -1000;
constexpr int PARSE_UNIT_BASE = 1024;
extern const int16_t parse_action[PARSE_STATES][PARSE_COLUMNS];
// State reached after reducing to a nonterminal (-1 where none); column 0
// is the start symbol, 1..61 the nonterminals in the order of first use as a
// left side in productions.def.
constexpr int PARSE_GOTO_COLUMNS = PARSE_NONTERMINALS + 1;
extern const int16_t parse_goto[PARSE_STATES][PARSE_GOTO_COLUMNS];
// The action (a reduction, as in parse_action) of a state that reads no
// lookahead; 0 for the others.
extern const int16_t parse_default[PARSE_STATES];
// 1 when the state must read a lookahead before it acts: it shifts some
// token, or its choice depends on the lookahead.
extern const uint8_t parse_reads[PARSE_STATES];
// Per production: the number of right-side symbols and the left side.
extern const uint8_t production_length[];
extern const uint8_t production_left[];
