// Character streams, the reader and the printer of orvel (top level and loading live here too).
#pragma once

#include <cstdint>

#include "memory/memory.h"

namespace orvel {

// ---- Streams ------------------------------------------------------------
// A stream is NIL (always at its end), an FPTR node, or a LIST node used as a
// character queue: car = list of INT character nodes still to be read,
// cdr = last cons of that list (NIL when empty).
constexpr int END_OF_INPUT = -1;

extern int reader_depth;          // lists open in the expression being read
extern bool prompt_pending;       // the next console character needs a prompt
extern std::int16_t output_count; // characters put by stream_putc, wraps

// True for an open file stream on the process's standard input: the only
// stream with a prompt, Ctrl-G and prompt_pending line tracking.
bool is_console_stream(const Node *stream);
int stream_getc(Node *stream);  // next character or END_OF_INPUT
int stream_peekc(Node *stream); // next character, left in the stream
void stream_putc(Node *stream, int ch);
// The list of character codes print_expr writes for expr (explode, explodec),
// gathered without a character queue.
Node *printed_codes(Node *expr, bool escape);

// ---- The console at a terminal (terminal.cpp) ---------------------------
// When standard input and standard output are both terminals, console lines
// are typed with a line editor (cursor keys, history kept in a file) and
// handed to the console stream a byte at a time; Ctrl-C interrupts an
// evaluation.  Otherwise nothing of this is in force.
extern bool console_editing;
void start_console_editing(); // once, at start-up
// The next byte of the console, EOF at its end.  A new line is read when
// the last one is used up; it starts prompt_columns right of the line's start.
int edited_console_getc(int prompt_columns);

// ---- Reader -------------------------------------------------------------
// Reads one expression into *expr (which should be a protected cell's value).
// Returns false when the stream ended before an expression began.
bool read_expr(Node *stream, Node **expr);
bool read_item(Node *stream, Node **expr);

// ---- Printer ------------------------------------------------------------
// escape true: strings in quotes with control characters escaped (prin1);
// false: strings raw (princ).
void print_expr(Node *stream, Node *expr, bool escape);
void print_newline(Node *stream);

// ---- Top level and loading (toplevel.cpp) -------------------------------
// The whole program: banner, start-up, start-up file, command-line files,
// then the read-eval-print loop on the console.  Returns the exit status.
int run_orvel(int argc, char **argv);
// Heap, symbols, trace stack, built-ins and start-up symbols (run_orvel's
// step under the start-up context; unit tests call it directly).
void init_interpreter();
// Loads name + ".lsp"; false when the file cannot be opened or an error
// ended the load.
bool load_file(const char *name, bool verbose, bool print);
// The end of every run (end of console input, exit): closes the files left
// open, so that their text is written, and flushes the console.  Output that
// a file lost is reported on standard error; the exit status is then 1.
int end_of_run();
void print_value_line(Node *value); // escaped, then a newline, on *standard-output*
void flush_console_line();          // drop the rest of a partly read console line

} // namespace orvel
