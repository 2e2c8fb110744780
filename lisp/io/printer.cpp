// Printer: the external form of any expression, with or without escapes, one character at a time.
#include <cstdint>
#include <cstdio>

#include "io/io.h"

namespace orvel {

static void put_text(Node *stream, const char *text) {
    while (*text)
        stream_putc(stream, static_cast<unsigned char>(*text++));
}

// Names of the bracketed forms, by tag.
static const char *bracket_name(int tag) {
    switch (tag) {
    case FREE: return "Free";
    case SUBR: return "Subr";
    case FSUBR: return "FSubr";
    case OBJ: return "Object";
    case FPTR: return "File";
    default: return "Foo";
    }
}

static void print_string(Node *stream, const char *text, bool escape) {
    if (!text)
        text = "";
    if (!escape) {
        put_text(stream, text);
        return;
    }
    stream_putc(stream, '"');
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        unsigned c = *p;
        if (c >= 32 && c != '\\') {
            stream_putc(stream, static_cast<int>(c));
            continue;
        }
        stream_putc(stream, '\\');
        switch (c) {
        case '\t': stream_putc(stream, 't'); break;
        case '\n': stream_putc(stream, 'n'); break;
        case '\r': stream_putc(stream, 'r'); break;
        case 27: stream_putc(stream, 'e'); break;
        case '\\': stream_putc(stream, '\\'); break;
        default: {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%03o", c);
            put_text(stream, octal);
        }
        }
    }
    stream_putc(stream, '"');
}

static void print_node(Node *stream, Node *expr, bool escape);

// Elements recursively, the cdr chain iteratively.  A chain that runs into a
// cycle is cut with " ..." once the cycle is detected (a second pointer
// advances at half speed; meeting it means the chain loops).
static void print_list(Node *stream, Node *list, bool escape) {
    stream_putc(stream, '(');
    Node *slow = list;
    bool advance_slow = false;
    for (Node *cell = list;;) {
        print_node(stream, cell->car, escape);
        cell = cell->cdr;
        if (!cell)
            break;
        if (cell->tag != LIST) {
            put_text(stream, " . ");
            print_node(stream, cell, escape);
            break;
        }
        // Printing into a character queue that is part of the list itself
        // changes the chain during the walk, so the slow pointer can leave
        // it (reach nil or an atom).  It then stays there: no cycle is
        // reported any more, and the growing queue ends the print with
        // "insufficient node space".
        if (advance_slow && is_cons(slow))
            slow = slow->cdr;
        advance_slow = !advance_slow;
        if (cell == slow) {
            put_text(stream, " ...");
            break;
        }
        stream_putc(stream, ' ');
    }
    stream_putc(stream, ')');
}

// Recursion on the car is guarded: data nested deeper than the native stack
// allows (a car chain leading back into itself included) ends in the abort
// "stack overflow".
static void print_node(Node *stream, Node *expr, bool escape) {
    check_native_stack();
    if (!expr) {
        put_text(stream, "nil");
        return;
    }
    char scratch[64];
    switch (expr->tag) {
    case LIST: print_list(stream, expr, escape); return;
    case SYM: put_text(stream, symbol_name(expr)); return;
    case INT:
        std::snprintf(scratch, sizeof scratch, "%d", expr->int_value);
        put_text(stream, scratch);
        return;
    case STR: print_string(stream, expr->string_text, escape); return;
    default:
        std::snprintf(scratch, sizeof scratch, "#<%s: #%lx>", bracket_name(expr->tag),
                      static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(expr)));
        put_text(stream, scratch);
    }
}

// Printing to a character queue allocates, so the stream and the expression
// are kept alive for the whole print.
void print_expr(Node *stream, Node *expr, bool escape) {
    ProtectCell keep_stream, keep_expr;
    ProtectScope scope(keep_stream, keep_expr);
    keep_stream.value = stream;
    keep_expr.value = expr;
    print_node(stream, expr, escape);
}

void print_newline(Node *stream) {
    stream_putc(stream, '\n');
}

} // namespace orvel
