// Diagnostics: the one line format of every message about a source, and the
// error and warning counters.
#pragma once
#include <cstdint>
#ifdef GTRAN_FUZZ
#include <csetjmp>
#endif

#include "syntax/tree.h"

// Run-wide counters (never reset between sources).  They are wider than the
// 16 bits of the messages' numbers so that a run with very many errors can
// never wrap to zero and end with the status of a clean run.
extern int error_count;
extern int warning_count;
// Errors since the last record or procedure declaration was finished; the
// grammar actions read it to decide whether a declaration is written out.
extern int decl_error_count;

// The source being translated, as completed ("stdin" for standard input), or
// null outside a translation.  Every message starts with "<current_file>, ".
extern const char *current_file;

// A syntax error at a token, with the message of the parser state.
void syntax_error(int token, TreeRef leaf, int state);
// An error at the current token's line; text, if given, is quoted.
void error_at_token(const char *message, const char *text = nullptr);
// An error at a given line.
void error_at_line(int line, const char *message);
// A warning at the current token's line; counted apart from errors.
void warning_at_token(const char *message, const char *text = nullptr);
// Reports with the line of the last character read, flushes every stream and
// ends the run with status 1, without the summary.
[[noreturn]] void fatal_error(const char *message);
#ifdef GTRAN_FUZZ
// Fuzz build only: one process translates source after source, so a fatal
// error goes back to this point (when set) instead of ending the process.
// Every routine between the two holds only trivially destructible locals.
extern std::jmp_buf *fatal_return;
#endif
// The text of a token for messages: an identifier's or literal's text, or
// the printed name of the token, or "???".
const char *token_text(int token, TreeRef leaf);

// Message of each parser state that detects errors, in increasing state
// order, ended by the pair (-1, "syntax error").
struct SyntaxMessage {
    int16_t state;
    const char *message;
};
extern const SyntaxMessage syntax_message_table[];
