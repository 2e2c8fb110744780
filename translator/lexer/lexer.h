// Scanner: characters of the current source to tokens with tree leaves.
#pragma once
#include <cstdint>

#include "lexer/tokens.h"
#include "syntax/tree.h"

extern int16_t source_line;   // line of the last character read (1 at a source's start)
extern int16_t source_column; // its column, tab stops every 8
extern int16_t token_line;    // where the current token begins
extern int16_t token_column;
extern TreeRef token_leaf; // the current token's leaf (TREE_NULL at end of file)

// The next token of source_stream: its code, with token_leaf, token_line and
// token_column set.  Returns TOKEN_EOF once at the end of the source, then 0,
// after which the scanner is ready for the next source.
int next_token();
// Forgets the source being read, as at the start of the run: for a caller
// that abandons a source midway (a test, or the fuzz target after a fatal
// error) and then reads another.
void reset_scanner();
