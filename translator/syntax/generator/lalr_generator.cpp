// Build tool: computes the LALR(1) automaton of the grammar and writes the parse tables.
//
//   lalr_generator OUTPUT.cpp   writes the tables (exit 1 when a check fails)
//   lalr_generator --dump       prints every state for review
//
// Lookaheads are found by propagation over the LR(0) automaton: the closure
// of each kernel item with a probe lookahead shows which lookaheads arise in
// the successor's kernel on their own and which flow through from the item.
// Shift/reduce conflicts are resolved by shifting; a reduce/reduce conflict
// fails the build.
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lexer/tokens.h"
#include "syntax/parse_tables.h"
#include "syntax/productions.h"

namespace {

// ---- symbols ----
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

std::vector<std::string> nonterminal_names;
std::vector<Rule> rules; // index = production number
std::vector<bool> nullable;
std::vector<Lookahead> first; // per nonterminal

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "lalr_generator: %s\n", message.c_str());
    std::exit(1);
}

bool is_nonterminal(int symbol) {
    return symbol >= NT_BASE;
}

std::string terminal_name(int column) {
    if (column == 0)
        return "$end";
    if (column == 1)
        return "error";
    if (column == TERMINALS - 1)
        return "???";
    const TokenEntry *entry = find_token(column + 255);
    return entry ? entry->name : "???";
}

std::string symbol_name(int symbol) {
    if (is_nonterminal(symbol))
        return nonterminal_names[symbol - NT_BASE];
    return "'" + terminal_name(symbol) + "'";
}

int nonterminal_index(const std::string &name, bool create) {
    for (size_t i = 0; i < nonterminal_names.size(); ++i)
        if (nonterminal_names[i] == name)
            return static_cast<int>(i);
    if (!create)
        return -1;
    nonterminal_names.push_back(name);
    return static_cast<int>(nonterminal_names.size()) - 1;
}

int terminal_column(const std::string &name) {
    if (name == "error")
        return 1;
    for (const TokenEntry *entry = token_table; entry->code != 0; ++entry)
        if (name == entry->name)
            return parse_column(entry->code);
    fail("unknown terminal '" + name + "'");
}

std::vector<std::string> split_words(const char *text) {
    std::vector<std::string> words;
    std::string word;
    for (const char *p = text;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == '\0')
                break;
        } else {
            word += *p;
        }
    }
    return words;
}

// A symbol written in the grammar's notation: 'name' for a terminal.
int parse_symbol(const std::string &word) {
    if (word.size() >= 3 && word.front() == '\'' && word.back() == '\'')
        return terminal_column(word.substr(1, word.size() - 2));
    int nt = nonterminal_index(word, false);
    if (nt < 0)
        fail("unknown nonterminal " + word);
    return NT_BASE + nt;
}

void read_grammar() {
    // Left sides first, so right sides can name nonterminals defined later.
    for (const Production &p : production_table)
        nonterminal_index(p.left, true);
    for (const Production &p : production_table) {
        Rule rule;
        rule.left = nonterminal_index(p.left, false);
        for (const std::string &word : split_words(p.right))
            rule.right.push_back(parse_symbol(word));
        rules.push_back(rule);
    }
    // The start production: start -> source, followed by the end marker.
    rules[0].right.push_back(0);
}

void compute_first_sets() {
    size_t n = nonterminal_names.size();
    nullable.assign(n, false);
    first.assign(n, Lookahead());
    for (bool changed = true; changed;) {
        changed = false;
        for (const Rule &rule : rules) {
            Lookahead add;
            bool all_nullable = true;
            for (int symbol : rule.right) {
                if (!is_nonterminal(symbol)) {
                    add.set(symbol);
                    all_nullable = false;
                    break;
                }
                add |= first[symbol - NT_BASE];
                if (!nullable[symbol - NT_BASE]) {
                    all_nullable = false;
                    break;
                }
            }
            Lookahead merged = first[rule.left] | add;
            if (merged != first[rule.left]) {
                first[rule.left] = merged;
                changed = true;
            }
            if (all_nullable && !nullable[rule.left]) {
                nullable[rule.left] = true;
                changed = true;
            }
        }
    }
}

// FIRST of rule.right[from..]; sets *all_nullable when every symbol can vanish.
Lookahead first_of_rest(const Rule &rule, size_t from, bool *all_nullable) {
    Lookahead result;
    for (size_t i = from; i < rule.right.size(); ++i) {
        int symbol = rule.right[i];
        if (!is_nonterminal(symbol)) {
            result.set(symbol);
            *all_nullable = false;
            return result;
        }
        result |= first[symbol - NT_BASE];
        if (!nullable[symbol - NT_BASE]) {
            *all_nullable = false;
            return result;
        }
    }
    *all_nullable = true;
    return result;
}

// ---- LR(0) automaton ----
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

std::vector<State> states;
std::map<std::vector<Item>, int> state_of_kernel;

int next_symbol(const Item &item) {
    const Rule &rule = rules[item.rule];
    return item.dot < static_cast<int>(rule.right.size()) ? rule.right[item.dot] : -1;
}

std::vector<Item> lr0_closure(const std::vector<Item> &kernel) {
    std::vector<Item> items = kernel;
    std::vector<bool> added(nonterminal_names.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        int symbol = next_symbol(items[i]);
        if (symbol < 0 || !is_nonterminal(symbol) || added[symbol - NT_BASE])
            continue;
        added[symbol - NT_BASE] = true;
        for (size_t r = 0; r < rules.size(); ++r)
            if (rules[r].left == symbol - NT_BASE)
                items.push_back({static_cast<int>(r), 0});
    }
    return items;
}

int add_state(std::vector<Item> kernel) {
    std::sort(kernel.begin(), kernel.end());
    auto found = state_of_kernel.find(kernel);
    if (found != state_of_kernel.end())
        return found->second;
    int id = static_cast<int>(states.size());
    State state;
    state.kernel = kernel;
    state.kernel_lookahead.assign(kernel.size(), Lookahead());
    states.push_back(state);
    state_of_kernel[kernel] = id;
    return id;
}

void build_lr0() {
    add_state({{0, 0}});
    for (size_t s = 0; s < states.size(); ++s) {
        std::vector<Item> items = lr0_closure(states[s].kernel);
        std::vector<int> order;
        std::map<int, std::vector<Item>> successors;
        for (const Item &item : items) {
            int symbol = next_symbol(item);
            // The end marker after the start production is acceptance, not a shift.
            if (symbol < 0 || symbol == 0)
                continue;
            if (successors.find(symbol) == successors.end())
                order.push_back(symbol);
            successors[symbol].push_back({item.rule, item.dot + 1});
        }
        for (int symbol : order) {
            int target = add_state(successors[symbol]);
            states[s].transitions[symbol] = target;
            states[s].symbol_order.push_back(symbol);
        }
    }
}

int kernel_position(const State &state, const Item &item) {
    for (size_t i = 0; i < state.kernel.size(); ++i)
        if (state.kernel[i] == item)
            return static_cast<int>(i);
    fail("internal: kernel item not found");
}

// LR(1) closure of items with lookahead sets, as (item, lookahead) pairs.
std::vector<std::pair<Item, Lookahead>> lr1_closure(const std::vector<Item> &kernel,
                                                    const std::vector<Lookahead> &lookahead) {
    std::map<Item, Lookahead> sets;
    std::vector<Item> order;
    std::vector<Item> work;
    for (size_t i = 0; i < kernel.size(); ++i) {
        sets[kernel[i]] |= lookahead[i];
        order.push_back(kernel[i]);
        work.push_back(kernel[i]);
    }
    while (!work.empty()) {
        Item item = work.back();
        work.pop_back();
        int symbol = next_symbol(item);
        if (symbol < 0 || !is_nonterminal(symbol))
            continue;
        bool rest_nullable = false;
        Lookahead add = first_of_rest(rules[item.rule], item.dot + 1, &rest_nullable);
        if (rest_nullable)
            add |= sets[item];
        for (size_t r = 0; r < rules.size(); ++r) {
            if (rules[r].left != symbol - NT_BASE)
                continue;
            Item child{static_cast<int>(r), 0};
            auto found = sets.find(child);
            if (found == sets.end()) {
                sets[child] = add;
                order.push_back(child);
                work.push_back(child);
            } else if ((found->second | add) != found->second) {
                found->second |= add;
                work.push_back(child);
            }
        }
    }
    std::vector<std::pair<Item, Lookahead>> result;
    for (const Item &item : order)
        result.push_back({item, sets[item]});
    return result;
}

struct Link {
    int from_state, from_item, to_state, to_item;
};

void compute_lookaheads() {
    std::vector<Link> links;
    for (size_t s = 0; s < states.size(); ++s) {
        for (size_t k = 0; k < states[s].kernel.size(); ++k) {
            Lookahead probe;
            probe.set(PROBE);
            auto closure = lr1_closure({states[s].kernel[k]}, {probe});
            for (auto &[item, lookahead] : closure) {
                int symbol = next_symbol(item);
                if (symbol < 0 || symbol == 0)
                    continue;
                int target = states[s].transitions.at(symbol);
                int position = kernel_position(states[target], {item.rule, item.dot + 1});
                Lookahead own = lookahead;
                own.reset(PROBE);
                states[target].kernel_lookahead[position] |= own;
                if (lookahead.test(PROBE))
                    links.push_back({static_cast<int>(s), static_cast<int>(k), target, position});
            }
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const Link &link : links) {
            Lookahead &to = states[link.to_state].kernel_lookahead[link.to_item];
            Lookahead merged = to | states[link.from_state].kernel_lookahead[link.from_item];
            if (merged != to) {
                to = merged;
                changed = true;
            }
        }
    }
}

// ---- actions ----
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

std::vector<StateActions> actions;

int empty_rule_of(const char *left) {
    int nt = nonterminal_index(left, false);
    for (size_t r = 0; r < rules.size(); ++r)
        if (rules[r].left == nt && rules[r].right.empty())
            return static_cast<int>(r);
    fail(std::string("internal: no empty production for ") + left);
}

void compute_actions() {
    // The states that can reduce by two productions: before a statement,
    // ";" reduces an empty statement and anything else ends the statement list.
    int empty_statement = empty_rule_of("optional_expression");
    int empty_statements = empty_rule_of("statement_list");
    int semicolon = parse_column(TOKEN_SEMICOL);
    int two_reduction_states = 0;

    actions.assign(states.size(), StateActions());
    for (size_t s = 0; s < states.size(); ++s) {
        State &state = states[s];
        StateActions &a = actions[s];
        for (const Item &item : state.kernel)
            if (item.rule == 0 && item.dot == 1)
                a.accepts = true;
        for (auto &[item, lookahead] : lr1_closure(state.kernel, state.kernel_lookahead))
            if (next_symbol(item) < 0)
                a.reductions.push_back({item.rule, lookahead});
        bool shifts = false;
        for (auto &[symbol, target] : state.transitions) {
            if (is_nonterminal(symbol))
                continue;
            a.action[symbol] = static_cast<int16_t>(target + 1);
            shifts = true;
        }
        for (size_t i = 0; i < a.reductions.size(); ++i) {
            for (int t = 0; t < TERMINALS; ++t) {
                if (!a.reductions[i].lookahead.test(t))
                    continue;
                if (a.action[t] > 0) {
                    ++a.shift_reduce_conflicts;
                    continue;
                }
                for (size_t j = 0; j < i; ++j)
                    if (a.reductions[j].lookahead.test(t))
                        fail("reduce/reduce conflict in state " + std::to_string(s) + " on " +
                             terminal_name(t));
            }
        }
        a.reads = shifts || a.accepts;
        if (a.accepts)
            a.action[0] = PARSE_ACCEPT;
        if (a.reductions.size() == 1) {
            a.default_rule = static_cast<int16_t>(a.reductions[0].rule);
            for (int t = 0; t < TERMINALS; ++t)
                if (a.action[t] <= 0)
                    a.action[t] = static_cast<int16_t>(-a.default_rule);
        } else if (a.reductions.size() == 2) {
            std::set<int> pair{a.reductions[0].rule, a.reductions[1].rule};
            if (pair != std::set<int>{empty_statement, empty_statements})
                fail("state " + std::to_string(s) +
                     " reduces by two productions other than the "
                     "empty statement and the empty statement list");
            for (const Reduction &r : a.reductions) {
                if (r.rule != empty_statement)
                    continue;
                Lookahead only_semicolon;
                only_semicolon.set(semicolon);
                if (r.lookahead != only_semicolon)
                    fail("state " + std::to_string(s) +
                         ": the empty statement is reduced on more than ';'");
            }
            ++two_reduction_states;
            a.reads = true;
            for (int t = 0; t < TERMINALS; ++t)
                if (a.action[t] <= 0)
                    a.action[t] = static_cast<int16_t>(-empty_statements);
            a.action[semicolon] = static_cast<int16_t>(-empty_statement);
        } else if (a.reductions.size() > 2) {
            fail("state " + std::to_string(s) + " reduces by more than two productions");
        }
        // The parser indexes the table with any lookahead it holds, so a
        // state that reads none must reduce in every column.
        if (!a.reads)
            for (int t = 0; t < TERMINALS; ++t)
                if (a.default_rule == 0 || a.action[t] != -a.default_rule)
                    fail("state " + std::to_string(s) +
                         " reads no lookahead but does not "
                         "reduce in every column");
    }
    if (two_reduction_states != 3)
        fail("expected 3 states with two reductions, found " +
             std::to_string(two_reduction_states));
}

// ---- messages ----
struct MessagePattern {
    int left;
    std::vector<int> before;
    std::vector<int> after;
    const char *message;
    bool used = false;
};

std::vector<MessagePattern> read_patterns() {
    struct Row {
        const char *pattern;
        const char *message;
    };
    static const Row rows[] = {
#define SYNTAX_MESSAGE(pattern, message) {pattern, message},
#include "syntax/syntax_messages.def"
#undef SYNTAX_MESSAGE
    };
    std::vector<MessagePattern> patterns;
    for (const Row &row : rows) {
        std::vector<std::string> words = split_words(row.pattern);
        if (words.size() < 3 || words[1] != ":")
            fail(std::string("bad message pattern: ") + row.pattern);
        MessagePattern p;
        p.left = nonterminal_index(words[0], false);
        if (p.left < 0)
            fail(std::string("bad message pattern: ") + row.pattern);
        bool after_dot = false;
        for (size_t i = 2; i < words.size(); ++i) {
            if (words[i] == ".") {
                if (after_dot)
                    fail(std::string("two dots in pattern: ") + row.pattern);
                after_dot = true;
                continue;
            }
            (after_dot ? p.after : p.before).push_back(parse_symbol(words[i]));
        }
        if (!after_dot)
            fail(std::string("no dot in pattern: ") + row.pattern);
        p.message = row.message;
        patterns.push_back(p);
    }
    return patterns;
}

bool pattern_matches(const MessagePattern &p, const Item &item) {
    const Rule &rule = rules[item.rule];
    if (rule.left != p.left || item.dot != static_cast<int>(p.before.size()))
        return false;
    if (!std::equal(p.before.begin(), p.before.end(), rule.right.begin()))
        return false;
    if (item.dot + p.after.size() > rule.right.size())
        return false;
    return std::equal(p.after.begin(), p.after.end(), rule.right.begin() + item.dot);
}

int assign_messages() {
    std::vector<MessagePattern> patterns = read_patterns();
    int error_states = 0;
    for (size_t s = 0; s < states.size(); ++s) {
        StateActions &a = actions[s];
        if (!a.reductions.empty())
            continue;
        ++error_states;
        for (MessagePattern &p : patterns) {
            bool match = false;
            for (const Item &item : states[s].kernel)
                match = match || pattern_matches(p, item);
            if (!match)
                continue;
            p.used = true;
            if (!a.message.empty() && a.message != p.message)
                fail("state " + std::to_string(s) + " matches two messages: \"" + a.message +
                     "\" and \"" + p.message + "\"");
            a.message = p.message;
        }
        if (a.message.empty())
            fail("state " + std::to_string(s) + " detects errors but has no message");
    }
    for (const MessagePattern &p : patterns)
        if (!p.used)
            fail(std::string("message pattern matches no error state: ") + p.message);
    return error_states;
}

// ---- output ----
std::string item_text(const Item &item) {
    const Rule &rule = rules[item.rule];
    std::string text = nonterminal_names[rule.left] + " :";
    for (size_t i = 0; i <= rule.right.size(); ++i) {
        if (static_cast<int>(i) == item.dot)
            text += " .";
        if (i < rule.right.size())
            text += " " + symbol_name(rule.right[i]);
    }
    return text;
}

void dump() {
    for (size_t s = 0; s < states.size(); ++s) {
        const State &state = states[s];
        const StateActions &a = actions[s];
        std::printf("state %zu\n", s);
        for (size_t k = 0; k < state.kernel.size(); ++k)
            std::printf("    %s  (%d)\n", item_text(state.kernel[k]).c_str(), state.kernel[k].rule);
        std::printf("\n");
        if (a.accepts)
            std::printf("    $end  accept\n");
        for (int symbol : state.symbol_order)
            if (!is_nonterminal(symbol))
                std::printf("    %-10s shift %d\n", terminal_name(symbol).c_str(),
                            state.transitions.at(symbol));
        for (const Reduction &r : a.reductions) {
            std::printf("    reduce %d on", r.rule);
            for (int t = 0; t < TERMINALS; ++t)
                if (r.lookahead.test(t))
                    std::printf(" %s", terminal_name(t).c_str());
            std::printf("\n");
        }
        if (a.default_rule)
            std::printf("    .  reduce %d (default)\n", a.default_rule);
        for (int symbol : state.symbol_order)
            if (is_nonterminal(symbol))
                std::printf("    %-10s goto %d\n", symbol_name(symbol).c_str(),
                            state.transitions.at(symbol));
        if (a.shift_reduce_conflicts)
            std::printf("    (%d shift/reduce conflicts resolved by shifting)\n",
                        a.shift_reduce_conflicts);
        if (!a.message.empty())
            std::printf("    error: \"%s\"\n", a.message.c_str());
        std::printf("\n");
    }
}

// An action as the parser reads it: reductions by one-symbol productions
// without action name their left side instead of the production.
int encode(int16_t action) {
    if (action >= 0 || action == PARSE_ACCEPT)
        return action;
    int rule = -action;
    if (production_table[rule].kind == PRODUCTION_PASS && rules[rule].right.size() == 1)
        return -(PARSE_UNIT_BASE + rules[rule].left);
    return action;
}

// Between the numbers of a one-dimensional table: twenty to a line.
const char *separator(size_t i) {
    return i == 0 ? "\n    " : i % 20 ? "," : ",\n    ";
}

void write_tables(const char *path) {
    FILE *out = std::fopen(path, "w");
    if (!out)
        fail(std::string("cannot create ") + path);
    std::fprintf(out,
                 "// Parse tables written by lalr_generator from productions.def; do not edit.\n");
    std::fprintf(out, "#include \"driver/diagnostics.h\"\n#include \"syntax/parse_tables.h\"\n\n");
    std::fprintf(out, "const int16_t parse_action[PARSE_STATES][PARSE_COLUMNS] = {\n");
    for (size_t s = 0; s < states.size(); ++s) {
        std::fprintf(out, "    {");
        for (int t = 0; t < TERMINALS; ++t)
            std::fprintf(out, "%s%d", t ? "," : "", encode(actions[s].action[t]));
        std::fprintf(out, "}, // %zu\n", s);
    }
    std::fprintf(out, "};\n\nconst int16_t parse_goto[PARSE_STATES][PARSE_GOTO_COLUMNS] = {\n");
    for (size_t s = 0; s < states.size(); ++s) {
        std::fprintf(out, "    {");
        for (size_t n = 0; n < nonterminal_names.size(); ++n) {
            auto found = states[s].transitions.find(NT_BASE + static_cast<int>(n));
            std::fprintf(out, "%s%d", n ? "," : "",
                         found == states[s].transitions.end() ? -1 : found->second);
        }
        std::fprintf(out, "},\n");
    }
    std::fprintf(out, "};\n\nconst int16_t parse_default[PARSE_STATES] = {");
    for (size_t s = 0; s < states.size(); ++s)
        std::fprintf(out, "%s%d", separator(s),
                     actions[s].reads ? 0 : encode(static_cast<int16_t>(-actions[s].default_rule)));
    std::fprintf(out, "\n};\n\nconst uint8_t parse_reads[PARSE_STATES] = {");
    for (size_t s = 0; s < states.size(); ++s)
        std::fprintf(out, "%s%d", separator(s), actions[s].reads ? 1 : 0);
    std::fprintf(out, "\n};\n\nconst uint8_t production_length[] = {");
    for (size_t r = 0; r < rules.size(); ++r)
        std::fprintf(out, "%s%zu", separator(r), r == 0 ? size_t{1} : rules[r].right.size());
    std::fprintf(out, "\n};\n\nconst uint8_t production_left[] = {");
    for (size_t r = 0; r < rules.size(); ++r)
        std::fprintf(out, "%s%d", separator(r), rules[r].left);
    std::fprintf(out, "\n};\n\n// Message of every state that detects errors, in state order.\n");
    std::fprintf(out, "const SyntaxMessage syntax_message_table[] = {\n");
    for (size_t s = 0; s < states.size(); ++s)
        if (!actions[s].message.empty())
            std::fprintf(out, "    {%zu, \"%s\"},\n", s, actions[s].message.c_str());
    std::fprintf(out, "    {-1, \"syntax error\"},\n};\n");
    if (std::fclose(out) != 0)
        fail(std::string("cannot write ") + path);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lalr_generator OUTPUT.cpp | --dump\n");
        return 2;
    }
    read_grammar();
    if (static_cast<int>(nonterminal_names.size()) != PARSE_NONTERMINALS + 1)
        fail("expected " + std::to_string(PARSE_NONTERMINALS) + " nonterminals, found " +
             std::to_string(nonterminal_names.size() - 1));
    compute_first_sets();
    build_lr0();
    compute_lookaheads();
    compute_actions();
    int error_states = assign_messages();
    bool dumping = std::strcmp(argv[1], "--dump") == 0;
    if (dumping)
        dump();
    if (static_cast<int>(states.size()) != PARSE_STATES)
        fail("expected " + std::to_string(PARSE_STATES) + " states, found " +
             std::to_string(states.size()));
    if (error_states != PARSE_ERROR_STATES)
        fail("expected " + std::to_string(PARSE_ERROR_STATES) +
             " states without reductions, found " + std::to_string(error_states));
    if (!dumping)
        write_tables(argv[1]);
    return 0;
}
