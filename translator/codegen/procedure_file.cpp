// Writers of the procedure file (.u1): instructions with a text, procedure heads,
// and the local and constant declarations that open each procedure.
#include "codegen/codegen.h"
#include "codegen/put.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <string_view>

#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "symtab/symtab.h"
#include "symtab/text_words.h"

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

} // namespace

namespace {

using procedure_lines::BUFFER_BYTES;
using procedure_lines::commit;
using procedure_lines::LINE_ROOM;
using procedure_lines::op_form;
using procedure_lines::room;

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

// Words of a text of string space copied to a line ended there: at most
// this many, so texts of up to 31 bytes take this way.
constexpr int TEXT_WORDS = 4;
static_assert(TEXT_WORDS * 8 + 24 <= LINE_ROOM,
              "the declaration lines' start and the words fit the line's room");

// Ends the line at p with a text of string space and "\n", the line having
// room for TEXT_WORDS more words: the text is copied a word at a time up to
// the word that holds its zero byte, without a library call.  A longer text
// is appended as any text.  Words are read only up to that word, which lies
// in string space or its slack.
void end_line_with_text(char *p, const char *s) {
    for (int k = 0; k < TEXT_WORDS; ++k, s += 8, p += 8) {
        std::memcpy(p, s, 8);
        uint64_t w = text_word(s, 8);
        uint64_t zero = (w - 0x0101010101010101u) & ~w & 0x8080808080808080u;
        if (zero != 0) {
            char *end = p + std::countr_zero(zero) / 8;
            *end = '\n';
            commit(end + 1);
            return;
        }
    }
    commit(p);
    append_text(s);
    commit(put::literal(room(1), "\n"));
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

char procedure_lines::buffer[BUFFER_BYTES];
char *procedure_lines::cursor = procedure_lines::buffer;

void flush_procedure_file() {
    using procedure_lines::buffer;
    using procedure_lines::cursor;
    if (cursor != buffer)
        put::flush(u1_stream, buffer, cursor);
    cursor = buffer;
}

void out_line_record(std::int16_t line) {
    last_line = line;
    if (line > 0)
        out_op_int(INSTR_LINE, line);
}

void codegen_fatal(const char *message) {
    flush_procedure_file();
    fatal_error(message);
}

void out_op_text(Instruction op, const char *text) {
    commit(op_form(room(LINE_ROOM), op, SHAPE_TEXT));
    append_text(text);
    commit(put::literal(room(1), "\n"));
}

void out_proc(const char *name) {
    commit(put::literal(room(LINE_ROOM), "proc "));
    append_text(name);
    commit(put::literal(room(1), "\n"));
}

void write_locals() {
    for (int i = 0; i < local_count; ++i) {
        char *p = put::literal(room(LINE_ROOM), "\tlocal\t");
        p = put::decimal(p, i);
        *p++ = ',';
        p = put::octal(p, local_table[i].flags, 6);
        *p++ = ',';
        end_line_with_text(p, text_at(local_table[i].name));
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
            end_line_with_text(p, text_at(entry.text));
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
