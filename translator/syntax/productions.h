// The grammar as one table: production i has left side, right side and number i.
#pragma once
#include <cstdint>

struct Production {
    int16_t number;
    const char *left;  // nonterminal name
    const char *right; // symbols separated by blanks; terminals in single quotes
};

constexpr int PRODUCTION_COUNT = 203; // productions 1..203; row 0 is the start

// Row 0 is the start production that the parse-table generator adds: the
// parser accepts after a whole source when the end marker follows.
inline constexpr Production production_table[] = {
    {0, "start", "source"},
#define PRODUCTION(number, left, right) {number, #left, right},
#include "syntax/productions.def"
#undef PRODUCTION
};

static_assert(sizeof production_table / sizeof production_table[0] == PRODUCTION_COUNT + 1,
              "production count");
constexpr bool productions_in_order() {
    for (int i = 0; i <= PRODUCTION_COUNT; ++i)
        if (production_table[i].number != i)
            return false;
    return true;
}
static_assert(productions_in_order(), "row i of productions.def must hold production i");
