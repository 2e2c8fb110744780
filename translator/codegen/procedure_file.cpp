// Writers of the procedure file (.u1): instruction, label and line-record lines,
// and the local and constant declarations that open each procedure.
#include "codegen/codegen.h"
#include "codegen/put.h"

#include "driver/driver.h"
#include "symtab/symtab.h"

int16_t last_line = 0;

namespace {

// Instruction names are short; every fixed-size line below fits this buffer.
constexpr int SHORT_LINE = 64;

// "\t<name>\t" at p; returns the position after it.
char* op_prefix(char* p, const char* name) {
    *p++ = '\t';
    p = put::text(p, name);
    *p++ = '\t';
    return p;
}

}  // namespace

void out_op(const char* name) {
    char line[SHORT_LINE];
    char* p = line;
    *p++ = '\t';
    p = put::text(p, name);
    *p++ = '\n';
    put::flush(u1_stream, line, p);
}

void out_op_label(const char* name, int label) {
    char line[SHORT_LINE];
    char* p = op_prefix(line, name);
    *p++ = 'L';
    p = put::decimal(p, label);
    *p++ = '\n';
    put::flush(u1_stream, line, p);
}

void out_op_int(const char* name, int number) {
    char line[SHORT_LINE];
    char* p = op_prefix(line, name);
    p = put::decimal(p, number);
    *p++ = '\n';
    put::flush(u1_stream, line, p);
}

// The text (a field or source name) may be of any length: it is written apart.
void out_op_text(const char* name, const char* text) {
    char line[SHORT_LINE];
    char* p = op_prefix(line, name);
    put::flush(u1_stream, line, p);
    std::fputs(text, u1_stream);
    std::putc('\n', u1_stream);
}

void out_label(int label) {
    char line[SHORT_LINE];
    char* p = put::text(line, "lab L");
    p = put::decimal(p, label);
    *p++ = '\n';
    put::flush(u1_stream, line, p);
}

void out_line(int line) {
    int16_t n = static_cast<int16_t>(line);
    if (n == last_line) return;
    last_line = n;
    if (n > 0) out_op_int("line", n);
}

void write_locals() {
    for (int i = 0; i < local_count; ++i) {
        char line[SHORT_LINE];
        char* p = put::text(line, "\tlocal\t");
        p = put::decimal(p, i);
        *p++ = ',';
        p = put::octal(p, local_table[i].flags, 6);
        *p++ = ',';
        put::flush(u1_stream, line, p);
        std::fputs(text_at(local_table[i].name), u1_stream);
        std::putc('\n', u1_stream);
    }
}

// Numbers are written with their text as scanned; string and cset constants as
// their byte count and each byte in three octal digits, since their texts may
// hold any byte, the zero byte included.
void write_constants() {
    for (int i = 0; i < const_count; ++i) {
        const ConstEntry& entry = const_table[i];
        char line[SHORT_LINE];
        char* p = put::text(line, "\tcon\t");
        p = put::decimal(p, i);
        *p++ = ',';
        p = put::octal(p, entry.flags, 6);
        *p++ = ',';
        if (entry.flags & (LIT_INT | LIT_REAL)) {
            put::flush(u1_stream, line, p);
            std::fputs(text_at(entry.text), u1_stream);
            std::putc('\n', u1_stream);
            continue;
        }
        int count = entry.length - 1;
        p = put::decimal(p, count);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text_at(entry.text));
        for (int k = 0; k < count; ++k) {
            if (p - line > SHORT_LINE - 8) {
                put::flush(u1_stream, line, p);
                p = line;
            }
            *p++ = ',';
            p = put::octal(p, bytes[k], 3);
        }
        *p++ = '\n';
        put::flush(u1_stream, line, p);
    }
}
