// The layout of the parse tables, shared by the parser and the generator
// that writes them: action-table columns and the encoding of actions.
#pragma once
#include <cassert>
#include <cstdint>

#include "lexer/tokens.h"

// Columns of the action table: 0 the end marker, 1 the error token, 2..112
// the real tokens 257..367, 113 any other code (an error, or the default
// reduction of the state).
constexpr int PARSE_COLUMNS = TOKEN_LAST - TOKEN_FIRST + 4;
constexpr int PARSE_ERROR_TOKEN = TOKEN_ERROR;
constexpr int parse_column_of(int token) {
    if (token == TOKEN_ENDMARK)
        return 0;
    if (token == PARSE_ERROR_TOKEN)
        return 1;
    if (token >= TOKEN_FIRST && token <= TOKEN_LAST)
        return token - TOKEN_FIRST + 2;
    return PARSE_COLUMNS - 1;
}
// The column of every code up to TOKEN_LAST, looked up for each token read.
struct ParseColumns {
    uint8_t column[TOKEN_LAST + 1] = {};
    constexpr ParseColumns() {
        for (int token = 0; token <= TOKEN_LAST; ++token)
            column[token] = static_cast<uint8_t>(parse_column_of(token));
    }
};
inline constexpr ParseColumns parse_columns;
inline int parse_column(int token) {
    if (token >= 0 && token <= TOKEN_LAST)
        return parse_columns.column[token];
    return PARSE_COLUMNS - 1;
}
// The same for a code the scanner returned, which is always one of them.
inline int parse_column_of_token(int token) {
    assert(token >= 0 && token <= TOKEN_LAST);
    return parse_columns.column[token];
}
// The code of a token's column, the inverse of parse_column_of_token: the
// parser keeps only the column of its lookahead.
constexpr int parse_token_of_column(int column) {
    return column == 0 ? TOKEN_ENDMARK : column - 2 + TOKEN_FIRST;
}
static_assert(parse_token_of_column(parse_column_of(TOKEN_ENDMARK)) == TOKEN_ENDMARK &&
                  parse_token_of_column(parse_column_of(TOKEN_ERROR)) == TOKEN_ERROR &&
                  parse_token_of_column(parse_column_of(TOKEN_FIRST)) == TOKEN_FIRST &&
                  parse_token_of_column(parse_column_of(TOKEN_LAST)) == TOKEN_LAST,
              "a token's column names its code");
static_assert(PARSE_COLUMNS == 114, "end marker, error token, 111 tokens, any other code");

// Action entries: s + 1 shifts to state s; -p reduces by production p;
// -(PARSE_UNIT_BASE + A) reduces by a production of one symbol without action
// whose left side is nonterminal A (only the top state changes: the value
// stays); 0 is an error; PARSE_ACCEPT accepts.  A state with a default
// reduction holds it in every column that it does not shift, so errors show
// only in states that have no reduction at all.
constexpr int16_t PARSE_ACCEPT = -1000;
constexpr int PARSE_UNIT_BASE = 1024;
