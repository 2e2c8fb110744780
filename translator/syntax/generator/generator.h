// The parse-table generator's shared records: grammar symbols, LR(0) states and their actions.
#pragma once
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "syntax/parse_encoding.h"

namespace lalr {

// ---- grammar (grammar.cpp) ----
// Terminals are action-table columns (0 end marker, 1 error, 2.. tokens);
// nonterminal k is the symbol NT_BASE + k.  PROBE is the extra lookahead bit
// used while finding which lookaheads propagate.
constexpr int TERMINALS = PARSE_COLUMNS;
constexpr int NT_BASE = TERMINALS;
constexpr int PROBE = TERMINALS;
using Lookahead = std::bitset<TERMINALS + 1>;

struct Rule {
    int left;               // nonterminal index
    std::vector<int> right; // symbols
};

extern std::vector<std::string> nonterminal_names;
extern std::vector<Rule> rules;      // index = production number; 0 is the start
extern std::vector<bool> nullable;   // per nonterminal
extern std::vector<Lookahead> first; // per nonterminal

[[noreturn]] void fail(const std::string &message);
inline bool is_nonterminal(int symbol) {
    return symbol >= NT_BASE;
}
std::string terminal_name(int column);
std::string symbol_name(int symbol);
int nonterminal_index(const std::string &name, bool create);
std::vector<std::string> split_words(const char *text);
// A symbol written in the grammar's notation: 'name' for a terminal.
int parse_symbol(const std::string &word);
// Reads the production table, with the start production 0: start -> source $end.
void read_grammar();
void compute_first_sets();
// FIRST of rule.right[from..]; sets *all_nullable when every symbol can vanish.
Lookahead first_of_rest(const Rule &rule, size_t from, bool *all_nullable);
// Whether production r has one symbol and no action.
bool is_unit_pass(int r);

// ---- LR(0) automaton and lookaheads (automaton.cpp) ----
struct Item {
    int rule;
    int dot;
    bool operator<(const Item &o) const { return rule != o.rule ? rule < o.rule : dot < o.dot; }
    bool operator==(const Item &o) const { return rule == o.rule && dot == o.dot; }
};

struct State {
    std::vector<Item> kernel;
    std::vector<Lookahead> kernel_lookahead;
    std::map<int, int> transitions; // symbol -> state, in first-seen order of symbols
    std::vector<int> symbol_order;
};

extern std::vector<State> states;

int next_symbol(const Item &item);
// LR(1) closure of items with lookahead sets, as (item, lookahead) pairs.
std::vector<std::pair<Item, Lookahead>> lr1_closure(const std::vector<Item> &kernel,
                                                    const std::vector<Lookahead> &lookahead);
void build_lr0();
void compute_lookaheads();

// ---- actions (state_actions.cpp) ----
struct Reduction {
    int rule;
    Lookahead lookahead;
};

struct StateActions {
    std::vector<Reduction> reductions;
    bool accepts = false;
    int shift_reduce_conflicts = 0;
    int16_t action[TERMINALS] = {};
    int16_t default_rule = 0;
    bool reads = false;
    std::string message;
};

extern std::vector<StateActions> actions;

// Shifts, reductions with the default rules, acceptance; fails on conflicts
// that shifting does not resolve.
void compute_actions();

// ---- messages (messages.cpp) ----
// Gives every state without reductions its message; returns their number.
int assign_messages();

// ---- unit chains (unit_chains.cpp) ----
// Where the parser comes to rest after reducing to a nonterminal over a
// state: the goto, then the one-symbol reductions without action that follow
// it (by the lookahead in hand, or without one in the states that read
// none).  Columns are grouped into classes that end every chain alike; the
// last column, TERMINALS, stands for no lookahead in hand and has the last
// class, which no other column shares.
struct UnitChains {
    std::vector<int> column_class; // per column 0..TERMINALS
    int classes = 0;
    std::vector<int> rows;      // rows of `classes` states, concatenated
    std::vector<int> row_start; // per state * nonterminals + nonterminal: offset in rows
};
extern UnitChains unit_chains;
void compute_unit_chains();

// ---- output (output.cpp) ----
void dump();
// Writes the tables as source and their sizes as a header.
void write_tables(const char *path, const char *sizes_path, int error_states);

} // namespace lalr
