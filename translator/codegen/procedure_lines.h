// The procedure file's line buffer and its one-line writers, inline: code
// generation writes a line for nearly every node, and a call into another
// file per line cost more than forming the line.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "codegen/put.h"

// Included by codegen/codegen.h after the declarations these writers use.
namespace procedure_lines {

// The procedures' lines are gathered here and handed to the stream in large
// blocks: one stream call per line, or per procedure, would cost more than
// forming the lines.  The buffer is emptied when it is full, at the end of
// every parse and before any fatal error ends the run, so the file never
// lacks a written line.  Only codegen_fatal stops the run while a procedure
// is being translated, so at every other fatal error the buffer holds whole
// procedures, as the file held when each procedure was written at its end.
constexpr std::size_t BUFFER_BYTES = 1 << 16;
constexpr std::size_t LINE_ROOM = 64; // an instruction line with its operand fits
extern char buffer[BUFFER_BYTES];
// The end of the lines gathered so far: a pointer, so that a line is started
// and ended without forming its address from an index.
extern char *cursor;

// Room for at least n more bytes (n up to BUFFER_BYTES) at the returned
// position.  The cursor is compared with the last position that leaves n
// bytes, an address known when n is: one comparison per line.
inline char *room(std::size_t n) {
    assert(n <= BUFFER_BYTES);
    if (cursor > buffer + (BUFFER_BYTES - n))
        flush_procedure_file();
    return cursor;
}
inline void commit(char *end) {
    cursor = end;
}

// Every instruction's line start, "\t<name>\t" (or "\t<name>\n" for an
// instruction without operand), padded to a fixed width so that it is
// copied with one fixed-size move.
constexpr std::size_t FORM_BYTES = 16;
struct OpForm {
    char text[FORM_BYTES] = {};
    std::uint8_t length = 0;
    InstructionShape shape = SHAPE_NONE;
};
struct OpForms {
    OpForm form[INSTR_COUNT];
    bool fit = true; // every name fits its form
    constexpr OpForms() : form() {
        int i = 0;
        auto add = [&](std::string_view name, InstructionShape shape) {
            OpForm &f = form[i++];
            if (name.size() + 2 > FORM_BYTES) {
                fit = false;
                return;
            }
            f.text[0] = '\t';
            for (std::size_t k = 0; k < name.size(); ++k)
                f.text[k + 1] = name[k];
            f.text[name.size() + 1] = shape == SHAPE_NONE ? '\n' : '\t';
            f.length = static_cast<std::uint8_t>(name.size() + 2);
            f.shape = shape;
        };
#define INSTRUCTION(id, name, shape) add(name, shape);
#include "codegen/instructions.def"
#undef INSTRUCTION
    }
};
inline constexpr OpForms op_forms;
static_assert(op_forms.fit, "an instruction name is too long for its line form");

// The line start of an instruction written with the writer of its shape.
inline char *op_form(char *p, Instruction op, [[maybe_unused]] InstructionShape shape) {
    assert(op < INSTR_COUNT && op_forms.form[op].shape == shape);
    std::memcpy(p, op_forms.form[op].text, FORM_BYTES);
    return p + op_forms.form[op].length;
}

} // namespace procedure_lines

inline void out_op(Instruction op) {
    using namespace procedure_lines;
    commit(op_form(room(LINE_ROOM), op, SHAPE_NONE));
}

inline void out_op_label(Instruction op, int label) {
    using namespace procedure_lines;
    char *p = op_form(room(LINE_ROOM), op, SHAPE_LABEL);
    *p++ = 'L';
    p = put::decimal(p, label);
    *p++ = '\n';
    commit(p);
}

inline void out_op_int(Instruction op, int number) {
    using namespace procedure_lines;
    char *p = op_form(room(LINE_ROOM), op, SHAPE_INT);
    p = put::decimal(p, number);
    *p++ = '\n';
    commit(p);
}

inline void out_label(int label) {
    using namespace procedure_lines;
    char *p = put::literal(room(LINE_ROOM), "lab L");
    p = put::decimal(p, label);
    *p++ = '\n';
    commit(p);
}

// Most calls find the line unchanged: that test is inline, the record itself
// is written out of line.
[[gnu::noinline]] void out_line_record(std::int16_t line);
inline void out_line(int line) {
    std::int16_t n = static_cast<std::int16_t>(line);
    if (n != last_line)
        out_line_record(n);
}
