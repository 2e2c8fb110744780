// Parse-table generator: the grammar read from the production table, its symbols and FIRST sets.
#include <cstdio>
#include <cstdlib>

#include "lexer/tokens.h"
#include "syntax/generator/generator.h"
#include "syntax/productions.h"

namespace lalr {

// Turns the production table into rules over integer symbols, then works out which nonterminals
// can vanish and which terminals can begin them. The vectors here are shared with the rest of the
// generator and start empty, so read_grammar has to run before compute_first_sets, which sizes its
// results by the number of names. first_of_rest depends on those finished results. A name that
// cannot be resolved ends the process through fail, so callers get no error value to check.
std::vector<std::string> nonterminal_names;
std::vector<Rule> rules;
std::vector<bool> nullable;
std::vector<Lookahead> first;

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "lalr_generator: %s\n", message.c_str());
    std::exit(1);
}

std::string terminal_name(int column) {
    if (column == 0)
        return "$end";
    if (column == 1)
        return "error";
    if (column == TERMINALS - 1)
        return "???";
    // Undoes the column numbering of the real tokens: column 2 is code 257, hence the difference
    // of 255.
    const TokenEntry *entry = find_token(column + 255);
    return entry ? entry->name : "???";
}

std::string symbol_name(int symbol) {
    if (is_nonterminal(symbol))
        return nonterminal_names[symbol - NT_BASE];
    // Built by appending: GCC 12 gives a false -Wrestrict for "'" + string.
    std::string quoted(1, '\'');
    quoted += terminal_name(symbol);
    quoted += '\'';
    return quoted;
}

// Numbers are handed out in order of first appearance, so the left side of production 0 is
// nonterminal 0. Without create an unknown name gives -1 and the list stays unchanged.
int nonterminal_index(const std::string &name, bool create) {
    for (size_t i = 0; i < nonterminal_names.size(); ++i)
        if (nonterminal_names[i] == name)
            return static_cast<int>(i);
    if (!create)
        return -1;
    nonterminal_names.push_back(name);
    return static_cast<int>(nonterminal_names.size()) - 1;
}

static int terminal_column(const std::string &name) {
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
    // The terminating null is handled inside the loop because it also has to flush the last word.
    // Runs of spaces add no empty words, and an empty text gives no words, which is how an empty
    // production gets an empty right side.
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

int parse_symbol(const std::string &word) {
    // The minimum of three characters keeps a lone quote from counting as both the opening and the
    // closing one.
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
    // Rules may refer to each other in cycles, so passes repeat until one changes nothing. Sets
    // and flags only grow, which guarantees an end. An empty right side skips the inner loop and
    // makes its left side nullable in the first pass.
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

// For the right side A 'x', where A can vanish and begins with 'y', starting at 0 gives 'y' and
// 'x' with the flag false. Starting past the last symbol gives an empty set and true.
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

// rules and production_table share their numbering, so one index serves both.
bool is_unit_pass(int r) {
    return r > 0 && production_table[r].kind == PRODUCTION_PASS && rules[r].right.size() == 1;
}

} // namespace lalr
