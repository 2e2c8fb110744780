// Test helpers: run the scanner over a text and describe the tokens compactly.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "symtab/symtab.h"

struct ScannedToken {
    int code;
    int kind; // leaf kind, 0 for none
    int line;
    int column;
    std::string text; // compact description
};

// Describes one token: identifiers as their text, [reserved], operators as
// printed, i:/r: numbers, s"..." strings, c'...' csets (other bytes as \ooo),
// ";*" for an inserted semicolon, "$" for end of file.
inline std::string describe_token(int code, TreeRef leaf) {
    if (code == TOKEN_EOF)
        return "$";
    auto literal = [&](const char *prefix, char quote) {
        std::string out = prefix;
        out += quote;
        const char *text = text_at(tree_operand(leaf, 1));
        int length = tree_operand(leaf, 2) - 1;
        for (int i = 0; i < length; i++) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 32 && c < 127 && c != '\\') {
                out += static_cast<char>(c);
            } else {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\%03o", c);
                out += buffer;
            }
        }
        return out + quote;
    };
    switch (code) {
    case TOKEN_IDENT: return text_at(tree_operand(leaf, 1));
    case TOKEN_INTLIT: return std::string("i:") + text_at(tree_operand(leaf, 1));
    case TOKEN_REALLIT: return std::string("r:") + text_at(tree_operand(leaf, 1));
    case TOKEN_STRINGLIT: return literal("s", '"');
    case TOKEN_CSETLIT: return literal("c", '\'');
    default: break;
    }
    const TokenEntry *entry = find_token(code);
    std::string name = entry ? entry->name : "???";
    if (code >= TOKEN_BREAK && code <= TOKEN_WHILE)
        return "[" + name + "]";
    if (code == TOKEN_SEMICOL && tree_column(leaf) == 0)
        return ";*";
    return name;
}

// Scans a whole text as one source named `name` in messages (to the final 0),
// with fresh tables.
inline std::vector<ScannedToken> scan_text(const std::string &source, const char *name = "t.gex") {
    std::vector<ScannedToken> tokens;
    FILE *stream = source.empty() ? std::fopen("/dev/null", "r")
                                  : fmemopen(const_cast<char *>(source.data()), source.size(), "r");
    source_stream = stream;
    source_line = 1;
    current_file = name;
    reset_for_file();
    for (;;) {
        int code = next_token();
        if (code == 0)
            break;
        ScannedToken t;
        t.code = code;
        t.kind = token_leaf == TREE_NULL ? 0 : tree_kind(token_leaf);
        t.line = token_line;
        t.column = token_column;
        t.text = describe_token(code, token_leaf);
        tokens.push_back(t);
    }
    std::fclose(stream);
    source_stream = nullptr;
    current_file = nullptr;
    return tokens;
}

inline std::string describe(const std::vector<ScannedToken> &tokens) {
    std::string out;
    for (const ScannedToken &t : tokens) {
        if (!out.empty())
            out += ' ';
        out += t.text;
    }
    return out;
}
