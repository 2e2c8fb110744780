// Writers of the global file (.u2): record blocks, and the closing section with
// the undeclared-identifier rule, the trace request, link names and globals.
#include "codegen/codegen.h"
#include "codegen/put.h"

#include "driver/driver.h"
#include "lexer/tokens.h"
#include "symtab/symtab.h"

namespace {

constexpr int SHORT_LINE = 64;

// Writes head, then the text of a name (of any length), then tail.
void text_line(const char *head_begin, const char *head_end, const char *name, const char *tail) {
    put::flush(u2_stream, head_begin, head_end);
    put::string(u2_stream, name);
    put::string(u2_stream, tail);
}

} // namespace

// The record's fields are the entries of the local table, in index order.
void write_record(uint16_t name) {
    put::string(u2_stream, "record\t");
    put::string(u2_stream, text_at(name));
    char line[SHORT_LINE];
    char *p = line;
    *p++ = ',';
    p = put::decimal(p, local_count);
    *p++ = '\n';
    put::flush(u2_stream, line, p);
    for (int i = 0; i < local_count; ++i) {
        p = line;
        *p++ = '\t';
        p = put::decimal(p, i);
        *p++ = ',';
        text_line(line, p, text_at(local_table[i].name), "\n");
    }
}

void write_globals() {
    put::string(u2_stream, implicit_scope == TOKEN_LOCAL ? "impl\tlocal\n" : "impl\terror\n");
    if (trace_flag != 0)
        put::string(u2_stream, "trace\n");
    for (const LinkEntry *link = link_list; link != nullptr; link = link->next) {
        put::string(u2_stream, "link\t");
        put::string(u2_stream, link->name);
        put::string(u2_stream, ".u1\n");
    }
    clear_link_list();

    char line[SHORT_LINE];
    char *p = put::literal(line, "global\t");
    p = put::decimal(p, global_count);
    *p++ = '\n';
    put::flush(u2_stream, line, p);
    for (int i = 0; i < global_count; ++i) {
        const GlobalEntry &entry = global_table[i];
        p = line;
        *p++ = '\t';
        p = put::decimal(p, i);
        *p++ = ',';
        p = put::octal(p, entry.flags, 6);
        *p++ = ',';
        put::flush(u2_stream, line, p);
        put::string(u2_stream, text_at(entry.name));
        p = line;
        *p++ = ',';
        p = put::decimal(p, entry.nargs);
        *p++ = '\n';
        put::flush(u2_stream, line, p);
    }
}
