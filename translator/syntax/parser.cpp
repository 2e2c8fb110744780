// Parser stand-in: reads the source to its end so that lexical errors are
// reported and counted, until the grammar-driven parser takes its place.
#include "syntax/parser.h"

#include "lexer/lexer.h"
#include "syntax/tree.h"

int parse_source() {
    while (next_token() != TOKEN_ENDMARK)
        reset_tree_space(); // leaves are not kept without a parser
    return 0;
}
