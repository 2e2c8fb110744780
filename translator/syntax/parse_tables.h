// Parse tables of the grammar, generated at build time by lalr_generator.
#pragma once
#include <cstdint>

#include "syntax/parse_encoding.h"
// PARSE_STATES, PARSE_ERROR_STATES (states without any reduction) and
// PARSE_NONTERMINALS, as the generator found them in the grammar.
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
