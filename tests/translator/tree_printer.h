// Test and tool helper: a syntax tree printed compactly on one line.  Uses
// only the translator's own headers, so the inspection tool shares it.
#pragma once
#include <string>

#include "lexer/tokens.h"
#include "symtab/symtab.h"
#include "syntax/tree.h"

// A tree as text: (kind operand ...) with the kind's lower-case name; leaves
// as their text: identifiers by name, literals as written ("..." strings,
// '...' csets), operators and reserved words by their printed names, _ for an
// empty node, &n for keyword n, next for NK_NEXT.  Identifiers and literals
// are named through the local and constant tables of the procedure just
// parsed.
inline std::string print_tree(TreeRef node, bool name_is_text = false) {
    if (node == TREE_NULL)
        return "<null>";
    int kind = tree_kind(node);
    auto token_name = [](int code) {
        const TokenEntry *entry = find_token(code);
        return std::string(entry ? entry->name : "???");
    };
    auto literal = [&](char quote) {
        const ConstEntry &c = const_table[tree_operand(node, 1)];
        std::string text(1, quote);
        text += text_at(c.text);
        text += quote;
        return text;
    };
    switch (kind) {
    case NK_EMPTY: return "_";
    case NK_NEXT: return "next";
    case NK_IDENT:
        return name_is_text ? text_at(tree_operand(node, 1))
                            : text_at(local_table[tree_operand(node, 1)].name);
    case NK_INT:
    case NK_REAL: return text_at(const_table[tree_operand(node, 1)].text);
    case NK_STR: return literal('"');
    case NK_CSET: return literal('\'');
    case NK_OP:
    case NK_RES: return token_name(tree_operand(node, 1));
    case NK_KEYWORD: return std::string("&").append(std::to_string(tree_operand(node, 1)));
    default: break;
    }
    if (!is_node_kind(kind))
        return std::string("<kind ").append(std::to_string(kind)).append(">");
    std::string out = std::string("(") + node_kind_info(kind).name;
    for (int i = 1; i <= node_kind_info(kind).operands; i++) {
        bool text = (kind == NK_PROC && i == 1) || (kind == NK_FIELD && i == 2);
        out += ' ';
        out += print_tree(tree_child(node, i), text);
    }
    return out + ")";
}
