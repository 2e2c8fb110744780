// Code generation: the writers of the procedure (.u1) and global (.u2) files,
// the translation of procedure trees, and the operator tables.
#pragma once

#include <cstdint>

#include "syntax/tree.h"

// Everything is written to the streams of the current source that the driver
// opens: u1_stream (procedure file) and u2_stream (global file), driver/driver.h.

// ---- instructions ----------------------------------------------------------
// Every instruction the procedure file may hold, from instructions.def.
enum InstructionShape : std::uint8_t { SHAPE_NONE, SHAPE_LABEL, SHAPE_INT, SHAPE_TEXT };
enum Instruction : std::uint8_t {
#define INSTRUCTION(id, name, shape) INSTR_##id,
#include "codegen/instructions.def"
#undef INSTRUCTION
    INSTR_COUNT,
    INSTR_NONE = INSTR_COUNT // an operator without an instruction of its own
};
struct InstructionInfo {
    const char *name;
    InstructionShape shape;
};
extern const InstructionInfo instruction_info[INSTR_COUNT];

// ---- procedure file (.u1) --------------------------------------------------
// One line each, in the formats later stages of the tool chain read.  Each
// writer serves the instructions of one shape.
// out_op(op)                 "\t%s\n"
// out_op_label(op, label)    "\t%s\tL%d\n"
// out_op_int(op, number)     "\t%s\t%d\n"
// out_label(label)           "lab L%d\n"
// out_line(line): a line record unless `line` equals `last_line`; nothing
// for lines <= 0.  out_line(0) followed by out_line(n) forces a record for n.
// These are inline, in codegen/procedure_lines.h (included below).
void out_op_text(Instruction op, const char *text); // "\t%s\t%s\n"
void out_proc(const char *name);                    // "proc %s\n"
extern std::int16_t last_line; // line of the last line record; kept across procedures

// The procedure file's lines are buffered: this hands them to u1_stream.  Done
// when the buffer is full, at the end of every parse, and before every fatal
// error ends the run; callers that write lines outside parse_source (tests)
// call it before reading the file.
void flush_procedure_file();
// Flushes the procedure file, then ends the run through fatal_error.
[[noreturn]] void codegen_fatal(const char *message);

#include "codegen/procedure_lines.h"

void write_locals();    // one "local" line per local entry, in index order
void write_constants(); // one "con" line per constant entry, in index order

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
void binop(int token); // instruction(s) of a binary or augmented operator
void unopa(int token); // the pnull lines before a prefix operator's operand
void unopb(int token); // the instructions after a prefix operator's operand
