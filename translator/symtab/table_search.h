// Inline searches of the local and constant tables, for the grammar actions
// run in the parse loop: most identifiers and literals of a procedure are
// entered already, and the search calls nothing.
#pragma once
#include <cstdint>

#include "symtab/symtab.h"
#include "symtab/symtab_internal.h"

// Index of the local entry of a name (a text position), or -1 when none is.
inline int local_index(uint16_t name) {
    for (const LocalEntry *e = local_hash[name & local_mask]; e != nullptr; e = e->blink)
        if (e->name == name)
            return static_cast<int>(e - local_table);
    return -1;
}

// Index of the constant entry of a text and flags, or -1 when none is.
inline int constant_index(uint16_t text, int flags) {
    for (const ConstEntry *e = const_hash[text & const_mask]; e != nullptr; e = e->blink)
        if (e->text == text && e->flags == flags)
            return static_cast<int>(e - const_table);
    return -1;
}

// The same as enter_local and enter_constant, with the common case inline.
inline int entered_local(uint16_t name, int flags) {
    int index = local_index(name);
    return index >= 0 ? index : enter_local(name, flags);
}
inline int entered_constant(uint16_t text, int flags, int length) {
    int index = constant_index(text, flags);
    return index >= 0 ? index : enter_constant(text, flags, length);
}
