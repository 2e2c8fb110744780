// Test helpers: parse a text as one source and print its last procedure tree.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "symtab/symtab.h"
#include "syntax/grammar_actions.h"
#include "syntax/parser.h"
#include "syntax/tree.h"
#include "tree_printer.h"

struct ParseResult {
    int status;           // parse_source's result
    std::string messages; // everything written to standard error
    std::string tree;     // the tree of the source's last declaration when it is a
                          // procedure, or empty
    int errors;           // errors counted during the parse
    int warnings;
    std::string u1, u2; // the procedure file and the global file
};

inline std::string read_back(FILE *stream) {
    std::string text;
    std::fflush(stream);
    std::rewind(stream);
    for (int c; (c = std::fgetc(stream)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// Parses a text as the source t.gex with fresh tables; the output files go
// to temporary files and the statistics line is suppressed.  Standard error
// is captured unless a death test needs it.
inline ParseResult parse_text(const std::string &source, bool capture = true) {
    FILE *stream = source.empty() ? std::fopen("/dev/null", "r")
                                  : fmemopen(const_cast<char *>(source.data()), source.size(), "r");
    source_stream = stream;
    source_line = 1;
    current_file = "t.gex";
    u1_stream = std::tmpfile();
    u2_stream = std::tmpfile();
    int16_t saved_silent = silent_flag;
    silent_flag = 1;
    int errors_before = error_count, warnings_before = warning_count;
    last_procedure_tree = TREE_NULL;
    reset_for_file();
    if (capture)
        testing::internal::CaptureStderr();
    ParseResult result;
    result.status = parse_source();
    if (capture)
        result.messages = testing::internal::GetCapturedStderr();
    // The last procedure's words are intact only when nothing was made after it.
    bool intact = last_procedure_tree != TREE_NULL && tree_words_used() == 0;
    result.tree = intact ? print_tree(last_procedure_tree) : "";
    result.errors = error_count - errors_before;
    result.warnings = warning_count - warnings_before;
    result.u1 = read_back(u1_stream);
    result.u2 = read_back(u2_stream);
    silent_flag = saved_silent;
    std::fclose(stream);
    std::fclose(u1_stream);
    std::fclose(u2_stream);
    source_stream = u1_stream = u2_stream = nullptr;
    current_file = nullptr;
    return result;
}

// The tree of the body of "procedure p()" around the given statements, one
// per line; tree shapes of expressions are read from it.
inline std::string body_tree(const std::string &statements) {
    ParseResult r = parse_text("procedure p()\n" + statements + "\nend\n");
    EXPECT_EQ(r.messages, "") << statements;
    return r.tree;
}
