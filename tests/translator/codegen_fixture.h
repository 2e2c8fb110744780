// Test fixture for code generation: fresh tables, the procedure and global
// files captured in memory, and small builders of syntax trees.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "codegen/codegen.h"
#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "lexer/tokens.h"
#include "symtab/symtab.h"
#include "syntax/tree.h"

// Reads back everything written to a temporary stream.
inline std::string read_stream(std::FILE* f) {
    std::fflush(f);
    std::string text;
    std::rewind(f);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    return text;
}

// Lines of the procedure file in a compact form: the leading tab dropped, the
// tab before an operand shown as a blank, lines joined by "; ".
inline std::string compact(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] == '\t') line.erase(0, 1);
        for (char& c : line)
            if (c == '\t') c = ' ';
        if (!out.empty()) out += "; ";
        out += line;
        start = end + 1;
    }
    return out;
}

class CodegenTest : public ::testing::Test {
  public:
    void SetUp() override {
        reset_for_file();
        u1_stream = std::tmpfile();
        u2_stream = std::tmpfile();
        current_file = "t.gex";
        silent_flag = 1;
        trace_flag = 0;
        implicit_scope = TOKEN_LOCAL;
        last_line = 1;
        saved_errors = error_count;
    }
    void TearDown() override {
        flush_procedure_file();
        std::fclose(u1_stream);
        std::fclose(u2_stream);
        u1_stream = u2_stream = nullptr;
        current_file = nullptr;
        silent_flag = 0;
        decl_error_count = 0;
    }

    // Starts again from empty tables and output files (for table-driven tests).
    void restart() {
        TearDown();
        SetUp();
    }

    std::string u1() {
        flush_procedure_file();
        return read_stream(u1_stream);
    }
    std::string u2() { return read_stream(u2_stream); }
    int new_errors() const { return error_count - saved_errors; }

    // A text of string space, stored as the scanner would store it.
    static uint16_t text(const char* s, int length = -1) {
        if (length < 0) length = static_cast<int>(std::strlen(s)) + 1;
        std::memcpy(string_base + string_free, s, static_cast<std::size_t>(length));
        return intern_text(length);
    }

    // ---- tree builders; every node is on line 1 unless a line is given ----
    static TreeRef empty() { return make_bare(NK_EMPTY); }
    static TreeRef op(int token, int line = 1) { return make_node1(NK_OP, line, 1, token); }
    static TreeRef res(int token, int line = 1) { return make_node1(NK_RES, line, 1, token); }
    static TreeRef var(int index, int line = 1) { return make_node1(NK_IDENT, line, 1, index); }
    static TreeRef integer(int index, int line = 1) { return make_node1(NK_INT, line, 1, index); }
    static TreeRef node1(int kind, TreeRef a, int line = 1) { return make_node1(kind, line, 1, a); }
    static TreeRef node2(int kind, TreeRef a, TreeRef b, int line = 1) {
        return make_node2(kind, line, 1, a, b);
    }
    static TreeRef node3(int kind, TreeRef a, TreeRef b, TreeRef c, int line = 1) {
        return make_node3(kind, line, 1, a, b, c);
    }
    static TreeRef bin(int token, TreeRef a, TreeRef b, int line = 1) {
        return node3(NK_BINOP, op(token, line), a, b, line);
    }
    static TreeRef loop(int word, TreeRef control, TreeRef body, int line = 1) {
        return node3(NK_LOOP, res(word, line), control, body, line);
    }
    static TreeRef brk(TreeRef value, int line = 1) { return node1(NK_BREAK, value, line); }
    static TreeRef next(int line = 1) { return make_node0(NK_NEXT, line, 1); }
    static TreeRef create(TreeRef e, int line = 1) { return node1(NK_CREATE, e, line); }
    static TreeRef ret(TreeRef e, int line = 1) {
        return node2(NK_RETURN, res(TOKEN_RETURN, line), e, line);
    }
    static TreeRef proc(const char* name, TreeRef initial, TreeRef body, int line = 1,
                        int end_line = 1) {
        TreeRef name_leaf = make_node1(NK_IDENT, line, 1, text(name));
        return make_node4(NK_PROC, line, 1, name_leaf, initial, body, res(TOKEN_END, end_line));
    }

    // The code of a procedure body standing on line 1, between the procedure's
    // fixed opening (proc, declend, file, line 1) and closing (pfail, end).
    std::string code(TreeRef body) {
        translate_procedure(proc("p", empty(), body));
        std::string all = compact(u1());
        const std::string head = "proc p; declend; file t.gex; line 1";
        const std::string tail = "pfail; end";
        if (all.compare(0, head.size(), head) != 0 || all.size() < head.size() + tail.size() ||
            all.compare(all.size() - tail.size(), tail.size(), tail) != 0)
            return "unexpected frame: " + all;
        std::string middle = all.substr(head.size(), all.size() - head.size() - tail.size());
        // middle is "; " + code + "; ", or "; " alone when there is no code
        return middle.size() <= 2 ? "" : middle.substr(2, middle.size() - 4);
    }

  private:
    int saved_errors = 0;
};
