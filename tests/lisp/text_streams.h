// Reading expressions from and printing them to C++ strings, for tests and benchmarks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/io.h"
#include "memory/memory.h"

namespace orvel {

// Reads one expression from the text (NIL when there is none).  The result
// is unprotected: root it (a ProtectCell) before allocating again.
inline Node *read_text(const std::string &text) {
    if (text.empty())
        return nullptr;
    std::FILE *file = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    ProtectCell stream, expr;
    ProtectCell *saved = protect_cells(stream, expr);
    stream.value = new_fptr(file);
    read_expr(stream.value, &expr.value);
    std::fclose(file);
    stream.value->file = nullptr;
    protect_top = saved;
    return expr.value;
}

// The printed form of x, with escapes (as prin1) or without (as princ).
inline std::string print_text(Node *x, bool escape = true) {
    char *buffer = nullptr;
    std::size_t size = 0;
    std::FILE *file = open_memstream(&buffer, &size);
    ProtectCell stream, keep_x;
    ProtectCell *saved = protect_cells(stream, keep_x);
    keep_x.value = x;
    stream.value = new_fptr(file);
    print_expr(stream.value, keep_x.value, escape);
    std::fclose(file);
    stream.value->file = nullptr;
    protect_top = saved;
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

} // namespace orvel
