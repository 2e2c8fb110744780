// Writers of the procedure file (.u1): instruction, label and line-record lines,
// and the local and constant declarations that open each procedure.
#include "codegen/codegen.h"
#include "codegen/put.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>

#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "symtab/symtab.h"

int16_t last_line = 0;

// clang-format off
constexpr InstructionInfo instruction_info[INSTR_COUNT] = {
#define INSTRUCTION(id, name, shape) {name, shape},
#include "codegen/instructions.def"
#undef INSTRUCTION
};
// clang-format on

namespace {

// The rows stay sorted by name, so a name is listed once and easy to find.
constexpr bool instructions_sorted() {
    for (int i = 1; i < INSTR_COUNT; ++i)
        if (!(std::string_view(instruction_info[i - 1].name) <
              std::string_view(instruction_info[i].name)))
            return false;
    return true;
}
static_assert(instructions_sorted(), "instructions.def rows must be sorted by name");

// Every instruction's line start, "\t<name>\t" (or "\t<name>\n" for an
// instruction without operand), padded to a fixed width so that it is
// copied with one fixed-size move.
constexpr std::size_t FORM_BYTES = 16;
struct OpForm {
    char text[FORM_BYTES] = {};
    std::uint8_t length = 0;
};
struct OpForms {
    OpForm form[INSTR_COUNT];
    bool fit = true; // every name fits its form
    constexpr OpForms() : form() {
        for (int i = 0; i < INSTR_COUNT; ++i) {
            std::string_view name(instruction_info[i].name);
            if (name.size() + 2 > FORM_BYTES) {
                fit = false;
                continue;
            }
            OpForm &f = form[i];
            f.text[0] = '\t';
            for (std::size_t k = 0; k < name.size(); ++k)
                f.text[k + 1] = name[k];
            f.text[name.size() + 1] = instruction_info[i].shape == SHAPE_NONE ? '\n' : '\t';
            f.length = static_cast<std::uint8_t>(name.size() + 2);
        }
    }
};
constexpr OpForms op_forms;
static_assert(op_forms.fit, "an instruction name is too long for its line form");

// The line start of an instruction written with the writer of its shape.
inline char *op_form(char *p, Instruction op, [[maybe_unused]] InstructionShape shape) {
    assert(op < INSTR_COUNT && instruction_info[op].shape == shape);
    std::memcpy(p, op_forms.form[op].text, FORM_BYTES);
    return p + op_forms.form[op].length;
}

} // namespace

namespace {

// A procedure's lines are gathered here and handed to the stream in large
// blocks: one stream call per line would cost more than the translation.
// The buffer is emptied at the end of every procedure and before codegen
// ends the run with a fatal error, so the file never lacks a written line.
constexpr std::size_t BUFFER_BYTES = 1 << 16;
constexpr std::size_t LINE_ROOM = 64; // an instruction line with its operand fits
char buffer[BUFFER_BYTES];
std::size_t used = 0;

// Room for at least n more bytes at the returned position.
inline char *room(std::size_t n) {
    if (used + n > BUFFER_BYTES)
        flush_procedure_file();
    return buffer + used;
}
inline void commit(const char *end) {
    used = static_cast<std::size_t>(end - buffer);
}

// A text of any length (a name, a literal as scanned, the source name).
void append_text(const char *s) {
    std::size_t n = std::strlen(s);
    if (n > BUFFER_BYTES / 2) {
        flush_procedure_file();
        put::flush(u1_stream, s, s + n);
        return;
    }
    char *p = room(n);
    std::memcpy(p, s, n);
    commit(p + n);
}

// ",%03o" of every byte value, the form of each byte of a string or cset.
struct ByteForms {
    char text[256][4];
    constexpr ByteForms() : text() {
        for (int b = 0; b < 256; ++b) {
            text[b][0] = ',';
            text[b][1] = static_cast<char>('0' + (b >> 6));
            text[b][2] = static_cast<char>('0' + ((b >> 3) & 7));
            text[b][3] = static_cast<char>('0' + (b & 7));
        }
    }
};
constexpr ByteForms byte_forms;

} // namespace

void flush_procedure_file() {
    if (used > 0)
        put::flush(u1_stream, buffer, buffer + used);
    used = 0;
}

void codegen_fatal(const char *message) {
    flush_procedure_file();
    fatal_error(message);
}

void out_op(Instruction op) {
    commit(op_form(room(LINE_ROOM), op, SHAPE_NONE));
}

void out_op_label(Instruction op, int label) {
    char *p = op_form(room(LINE_ROOM), op, SHAPE_LABEL);
    *p++ = 'L';
    p = put::decimal(p, label);
    *p++ = '\n';
    commit(p);
}

void out_op_int(Instruction op, int number) {
    char *p = op_form(room(LINE_ROOM), op, SHAPE_INT);
    p = put::decimal(p, number);
    *p++ = '\n';
    commit(p);
}

void out_op_text(Instruction op, const char *text) {
    commit(op_form(room(LINE_ROOM), op, SHAPE_TEXT));
    append_text(text);
    commit(put::literal(room(1), "\n"));
}

void out_label(int label) {
    char *p = put::literal(room(LINE_ROOM), "lab L");
    p = put::decimal(p, label);
    *p++ = '\n';
    commit(p);
}

void out_proc(const char *name) {
    commit(put::literal(room(LINE_ROOM), "proc "));
    append_text(name);
    commit(put::literal(room(1), "\n"));
}

void out_line(int line) {
    int16_t n = static_cast<int16_t>(line);
    if (n == last_line)
        return;
    last_line = n;
    if (n > 0)
        out_op_int(INSTR_LINE, n);
}

void write_locals() {
    for (int i = 0; i < local_count; ++i) {
        char *p = put::literal(room(LINE_ROOM), "\tlocal\t");
        p = put::decimal(p, i);
        *p++ = ',';
        p = put::octal(p, local_table[i].flags, 6);
        *p++ = ',';
        commit(p);
        append_text(text_at(local_table[i].name));
        commit(put::literal(room(1), "\n"));
    }
}

// Numbers are written with their text as scanned; string and cset constants as
// their byte count and each byte in three octal digits, since their texts may
// hold any byte, the zero byte included.
void write_constants() {
    for (int i = 0; i < const_count; ++i) {
        const ConstEntry &entry = const_table[i];
        char *p = put::literal(room(LINE_ROOM), "\tcon\t");
        p = put::decimal(p, i);
        *p++ = ',';
        p = put::octal(p, entry.flags, 6);
        *p++ = ',';
        if (entry.flags & (LIT_INT | LIT_REAL)) {
            commit(p);
            append_text(text_at(entry.text));
            commit(put::literal(room(1), "\n"));
            continue;
        }
        int count = entry.length - 1;
        p = put::decimal(p, count);
        commit(p);
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text_at(entry.text));
        for (int k = 0; k < count;) {
            int chunk = std::min(count - k, static_cast<int>(BUFFER_BYTES / 8));
            p = room(4 * static_cast<std::size_t>(chunk));
            for (int end = k + chunk; k < end; ++k, p += 4)
                std::memcpy(p, byte_forms.text[bytes[k]], 4);
            commit(p);
        }
        commit(put::literal(room(1), "\n"));
    }
}
