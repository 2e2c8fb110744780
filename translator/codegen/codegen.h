// Code generation: the writers of the procedure (.u1) and global (.u2) files,
// the translation of procedure trees, and the operator tables.
#pragma once

#include <cstdint>

#include "syntax/tree.h"

// Everything is written to the streams of the current source that the driver
// opens: u1_stream (procedure file) and u2_stream (global file), driver/driver.h.

// ---- procedure file (.u1) --------------------------------------------------
// One line each, in the formats later stages of the tool chain read.
void out_op(const char* name);                      // "\t%s\n"
void out_op_label(const char* name, int label);     // "\t%s\tL%d\n"
void out_op_int(const char* name, int number);      // "\t%s\t%d\n"
void out_op_text(const char* name, const char* text);  // "\t%s\t%s\n"
void out_label(int label);                          // "lab L%d\n"
void out_proc(const char* name);                    // "proc %s\n"

// A line record unless `line` equals `last_line`; nothing for lines <= 0.
// out_line(0) followed by out_line(n) forces a record for n.
void out_line(int line);
extern std::int16_t last_line;  // line of the last line record; kept across procedures

// The procedure file's lines are buffered: this hands them to u1_stream.  Done
// at the end of every procedure; callers that write lines outside
// translate_procedure (tests) call it before reading the file.
void flush_procedure_file();
// Flushes the procedure file, then ends the run through fatal_error.
[[noreturn]] void codegen_fatal(const char* message);

void write_locals();     // one "local" line per local entry, in index order
void write_constants();  // one "con" line per constant entry, in index order

// ---- global file (.u2) -----------------------------------------------------
// The record block: header with the field count, then one line per field (the
// local table holds the fields).  `name` is the text position of the record name.
void write_record(std::uint16_t name);
// The closing section: impl, trace (after -t), link lines (empties link_list),
// global count and entries.
void write_globals();

// ---- tree translation --------------------------------------------------------
// Writes the code of one complete procedure (an NK_PROC tree) to the procedure
// file, and the statistics line on standard error unless -s.
void translate_procedure(TreeRef proc);
// Writes the code of one node; returns the number of arguments it stands for
// (the element count of an NK_ELIST, 1 for any other node).
int traverse(TreeRef node);

// ---- operator tables ---------------------------------------------------------
void binop(int token);  // instruction(s) of a binary or augmented operator
void unopa(int token);  // the pnull lines before a prefix operator's operand
void unopb(int token);  // the instructions after a prefix operator's operand
