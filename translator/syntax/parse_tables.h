// Parse tables of the grammar, generated at build time by lalr_generator.
#pragma once
#include <cstdint>

#include "syntax/parse_encoding.h"
// PARSE_STATES, PARSE_ERROR_STATES (states without any reduction) and
// PARSE_NONTERMINALS, as the generator found them in the grammar, and the
// sizes of the unit-chain tables below.
#include "syntax/parse_table_sizes.h"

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

// Where the parser comes to rest after reducing to a nonterminal over a
// state: the goto, then every one-symbol reduction without action that
// follows it, which changes only the top state.  With a lookahead in hand the
// chain follows the actions of its column; without one it follows the
// states that read none.  parse_next[below][nonterminal] is the offset of a
// row of parse_chain, indexed by the lookahead's class in parse_chain_class
// (PARSE_CHAIN_NO_LOOKAHEAD, a class of no column, when none is in hand).
extern const uint8_t parse_chain_class[PARSE_COLUMNS];
extern const uint16_t parse_next[PARSE_STATES][PARSE_GOTO_COLUMNS];
extern const int16_t parse_chain[PARSE_CHAIN_ENTRIES];
