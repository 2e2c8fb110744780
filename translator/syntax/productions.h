// The grammar as one table: production i has left side, right side and number i.
#pragma once
#include <cstdint>

// Whether a production has a case in syntax/action_cases.h.
enum ProductionKind : uint8_t { PRODUCTION_ACTION, PRODUCTION_PASS };

struct Production {
    int16_t number;      // the row, = PROD_name
    const char *name;    // name without the PROD_ prefix
    const char *left;    // nonterminal name
    const char *right;   // symbols separated by blanks; terminals in single quotes
    ProductionKind kind; // PASS: no action, the value of $1 passes on
};

// Production names: PROD_name is the production's number.
enum ProductionName : int16_t {
    PROD_START = 0,
#define PRODUCTION(number, name, left, right, kind) PROD_##name = number,
#include "syntax/productions.def"
#undef PRODUCTION
};

// The number of productions, counted from the list (row 0, the start, apart).
constexpr int PRODUCTION_COUNT = 0
#define PRODUCTION(number, name, left, right, kind) +1
#include "syntax/productions.def"
#undef PRODUCTION
    ;

// Row 0 is the start production that the parse-table generator adds: the
// parser accepts after a whole source when the end marker follows.
// clang-format off
inline constexpr Production production_table[] = {
    {0, "START", "start", "source", PRODUCTION_ACTION},
#define PRODUCTION(number, name, left, right, kind) {number, #name, #left, right, PRODUCTION_##kind},
#include "syntax/productions.def"
#undef PRODUCTION
};
// clang-format on

static_assert(sizeof production_table / sizeof production_table[0] == PRODUCTION_COUNT + 1,
              "production count");
constexpr bool productions_in_order() {
    for (int i = 0; i <= PRODUCTION_COUNT; ++i)
        if (production_table[i].number != i)
            return false;
    return true;
}
static_assert(productions_in_order(), "row i of productions.def must hold production i");
