// Diagnostics: every message about a source as one line on standard error.
#include "driver/diagnostics.h"

#include <cstdio>
#include <cstdlib>

#include "codegen/codegen.h"
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "symtab/symtab.h"

// Reporting an error or warning prints it, raises a counter and returns, so the caller carries on
// and one run can report several; fatal_error instead ends the run and raises no counter. The
// reporting functions share print_prefix, which names current_file once it is set, and differ in
// their line number: token_line, the leaf's line, the caller's argument or source_line.
int error_count = 0;
int warning_count = 0;
int decl_error_count = 0;
const char *current_file = nullptr;
#ifdef GTRAN_FUZZ
// While this is set, fatal_error jumps to it instead of exiting, so the function that called
// setjmp must not have returned yet.
std::jmp_buf *fatal_return = nullptr;
#endif

namespace {

void print_prefix() {
    if (current_file != nullptr)
        std::fprintf(stderr, "%s, ", current_file);
}

void count_error() {
    error_count++;
    decl_error_count++;
}

void print_at_token(const char *message, const char *text) {
    print_prefix();
    std::fprintf(stderr, "line %d: ", token_line);
    if (text != nullptr)
        std::fprintf(stderr, "\"%s\": ", text);
    std::fprintf(stderr, "%s\n", message);
}

} // namespace

void syntax_error(int token, TreeRef leaf, int state) {
    print_prefix();
    if (token == TOKEN_EOF) {
        std::fputs("unexpected end of file\n", stderr);
    } else {
        std::fprintf(stderr, "line %d: ", tree_line(leaf));
        // A leaf with column 0 is reported without quoting its text.
        if (tree_column(leaf) != 0)
            std::fprintf(stderr, "\"%s\": ", token_text(token, leaf));
        const SyntaxMessage *entry = syntax_message_table;
        // A negative state ends the table, and that entry's message is printed for a state with no
        // entry of its own.
        while (entry->state != state && entry->state >= 0)
            entry++;
        std::fprintf(stderr, "%s\n", entry->message);
    }
    count_error();
}

void error_at_token(const char *message, const char *text) {
    print_at_token(message, text);
    count_error();
}

void error_at_line(int line, const char *message) {
    print_prefix();
    std::fprintf(stderr, "line %d: %s\n", line, message);
    count_error();
}

void warning_at_token(const char *message, const char *text) {
    print_at_token(message, text);
    warning_count++;
}

void fatal_error(const char *message) {
    // The procedures translated so far reach the procedure file.
    if (u1_stream != nullptr)
        flush_procedure_file();
    print_prefix();
    std::fprintf(stderr, "line %d: %s\n", source_line, message);
    // Unlike exit, longjmp flushes no stream, so the flush comes before both ways out.
    std::fflush(nullptr);
#ifdef GTRAN_FUZZ
    if (fatal_return != nullptr)
        std::longjmp(*fatal_return, 1);
#endif
    std::exit(1);
}

const char *token_text(int token, TreeRef leaf) {
    // These tokens vary in spelling, so their text comes from the leaf; the others are named by
    // token code alone.
    switch (token) {
    case TOKEN_CSETLIT:
    case TOKEN_IDENT:
    case TOKEN_INTLIT:
    case TOKEN_REALLIT:
    case TOKEN_STRINGLIT: return text_at(tree_operand(leaf, 1));
    default:
        if (const TokenEntry *entry = find_token(token))
            return entry->name;
        return "???";
    }
}
