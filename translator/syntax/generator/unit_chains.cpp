// Parse-table generator: where chains of one-symbol reductions end.
#include "syntax/generator/generator.h"

namespace lalr {

UnitChains unit_chains;

// The unit-pass nonterminal that a raw action reduces to, or -1.
static int unit_left(int16_t action) {
    if (action >= 0 || action == PARSE_ACCEPT || !is_unit_pass(-action))
        return -1;
    return rules[-action].left;
}

static int goto_of(int below, int nonterminal) {
    auto found = states[below].transitions.find(NT_BASE + nonterminal);
    return found == states[below].transitions.end() ? -1 : found->second;
}

// The state where a reduction to `nonterminal` over `below` comes to rest
// with lookahead column `column` in hand (column TERMINALS: none in hand,
// so only states that read nothing reduce further).
static int chain_end(int below, int nonterminal, int column) {
    int state = goto_of(below, nonterminal);
    for (;;) {
        const StateActions &a = actions[state];
        int left = column < TERMINALS ? unit_left(a.action[column])
                   : a.reads          ? -1
                                      : unit_left(static_cast<int16_t>(-a.default_rule));
        if (left < 0)
            return state;
        state = goto_of(below, left);
    }
}

void compute_unit_chains() {
    // Every goto's row over the columns and the no-lookahead column.
    std::vector<std::vector<int>> full(states.size() * nonterminal_names.size());
    for (size_t below = 0; below < states.size(); ++below)
        for (size_t n = 0; n < nonterminal_names.size(); ++n) {
            if (goto_of(static_cast<int>(below), static_cast<int>(n)) < 0)
                continue;
            std::vector<int> &row = full[below * nonterminal_names.size() + n];
            for (int column = 0; column <= TERMINALS; ++column)
                row.push_back(chain_end(static_cast<int>(below), static_cast<int>(n), column));
        }
    // Columns that end every chain alike share a class.  No lookahead has a
    // class of its own, the last, so that the parser can tell by the class
    // whether it holds a lookahead.
    std::map<std::vector<int>, int> class_of_key;
    unit_chains.column_class.assign(TERMINALS + 1, 0);
    for (int column = 0; column < TERMINALS; ++column) {
        std::vector<int> key;
        for (const std::vector<int> &row : full)
            if (!row.empty())
                key.push_back(row[column]);
        auto [it, added] = class_of_key.try_emplace(key, static_cast<int>(class_of_key.size()));
        unit_chains.column_class[column] = it->second;
    }
    unit_chains.column_class[TERMINALS] = static_cast<int>(class_of_key.size());
    unit_chains.classes = static_cast<int>(class_of_key.size()) + 1;
    // Rows over the classes, each stored once; row 0 stands for the gotos
    // that do not exist, which the parser never takes.
    std::map<std::vector<int>, int> row_of_key;
    unit_chains.rows.assign(unit_chains.classes, 0);
    unit_chains.row_start.assign(full.size(), 0);
    for (size_t i = 0; i < full.size(); ++i) {
        if (full[i].empty())
            continue;
        std::vector<int> key(unit_chains.classes);
        for (int column = 0; column <= TERMINALS; ++column)
            key[unit_chains.column_class[column]] = full[i][column];
        auto [it, added] = row_of_key.try_emplace(key, static_cast<int>(unit_chains.rows.size()));
        if (added)
            unit_chains.rows.insert(unit_chains.rows.end(), key.begin(), key.end());
        unit_chains.row_start[i] = it->second;
    }
    if (unit_chains.rows.size() > 65535)
        fail("the unit-chain rows need more than 16-bit offsets");
}

} // namespace lalr
