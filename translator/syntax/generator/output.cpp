// Parse-table generator: the printed automaton and the generated table source.
#include <cstdio>

#include "syntax/generator/generator.h"
#include "syntax/productions.h"

namespace lalr {

static std::string item_text(const Item &item) {
    const Rule &rule = rules[item.rule];
    std::string text = nonterminal_names[rule.left] + " :";
    for (size_t i = 0; i <= rule.right.size(); ++i) {
        if (static_cast<int>(i) == item.dot)
            text += " .";
        if (i < rule.right.size()) {
            text += ' ';
            text += symbol_name(rule.right[i]);
        }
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
static int encode(int16_t action) {
    if (action >= 0 || action == PARSE_ACCEPT)
        return action;
    int rule = -action;
    if (is_unit_pass(rule))
        return -(PARSE_UNIT_BASE + rules[rule].left);
    return action;
}

// Between the numbers of a one-dimensional table: twenty to a line.
static const char *separator(size_t i) {
    return i == 0 ? "\n    " : i % 20 ? "," : ",\n    ";
}

static void write_sizes(const char *path, int error_states) {
    FILE *out = std::fopen(path, "w");
    if (!out)
        fail(std::string("cannot create ") + path);
    std::fprintf(out, "// Parse-table sizes written by lalr_generator from productions.def; do not "
                      "edit.\n#pragma once\n\n");
    std::fprintf(out, "constexpr int PARSE_STATES = %zu;\n", states.size());
    std::fprintf(out, "constexpr int PARSE_ERROR_STATES = %d;\n", error_states);
    std::fprintf(out, "constexpr int PARSE_NONTERMINALS = %zu;\n", nonterminal_names.size() - 1);
    std::fprintf(out, "constexpr int PARSE_CHAIN_CLASSES = %d;\n", unit_chains.classes);
    std::fprintf(out, "constexpr int PARSE_CHAIN_NO_LOOKAHEAD = %d;\n",
                 unit_chains.column_class[TERMINALS]);
    std::fprintf(out, "constexpr int PARSE_CHAIN_ENTRIES = %zu;\n", unit_chains.rows.size());
    if (std::fclose(out) != 0)
        fail(std::string("cannot write ") + path);
}

void write_tables(const char *path, const char *sizes_path, int error_states) {
    write_sizes(sizes_path, error_states);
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
    std::fprintf(out, "\n};\n\nconst uint8_t parse_chain_class[PARSE_COLUMNS] = {");
    for (int t = 0; t < TERMINALS; ++t)
        std::fprintf(out, "%s%d", separator(static_cast<size_t>(t)), unit_chains.column_class[t]);
    std::fprintf(out, "\n};\n\nconst uint16_t parse_next[PARSE_STATES][PARSE_GOTO_COLUMNS] = {\n");
    for (size_t s = 0; s < states.size(); ++s) {
        std::fprintf(out, "    {");
        for (size_t n = 0; n < nonterminal_names.size(); ++n)
            std::fprintf(out, "%s%d", n ? "," : "",
                         unit_chains.row_start[s * nonterminal_names.size() + n]);
        std::fprintf(out, "},\n");
    }
    std::fprintf(out, "};\n\nconst int16_t parse_chain[PARSE_CHAIN_ENTRIES] = {");
    for (size_t i = 0; i < unit_chains.rows.size(); ++i)
        std::fprintf(out, "%s%d", separator(i), unit_chains.rows[i]);
    std::fprintf(out, "\n};\n\n// Message of every state that detects errors, in state order.\n");
    std::fprintf(out, "const SyntaxMessage syntax_message_table[] = {\n");
    for (size_t s = 0; s < states.size(); ++s)
        if (!actions[s].message.empty())
            std::fprintf(out, "    {%zu, \"%s\"},\n", s, actions[s].message.c_str());
    std::fprintf(out, "    {-1, \"syntax error\"},\n};\n");
    if (std::fclose(out) != 0)
        fail(std::string("cannot write ") + path);
}

} // namespace lalr
