// Local, global and constant tables: hashed by text position.
#include "driver/diagnostics.h"
#include "symtab/symtab_internal.h"

namespace {

LocalEntry *new_local_entry(LocalEntry *blink, uint16_t name, int flags) {
    if (local_count >= local_entries)
        fatal_error("out of local symbol table space");
    LocalEntry *entry = &local_table[local_count++];
    *entry = {blink, name, static_cast<uint16_t>(flags)};
    return entry;
}

GlobalEntry *new_global_entry(GlobalEntry *blink, uint16_t name, int flags, int nargs) {
    if (global_count >= global_entries)
        fatal_error("out of global symbol table space");
    GlobalEntry *entry = &global_table[global_count++];
    *entry = {blink, name, static_cast<uint16_t>(flags), static_cast<uint16_t>(nargs)};
    return entry;
}

ConstEntry *new_constant_entry(ConstEntry *blink, uint16_t text, int length, int flags) {
    if (const_count >= const_entries)
        fatal_error("out of constant table space");
    ConstEntry *entry = &const_table[const_count++];
    *entry = {blink, text, static_cast<uint16_t>(length), static_cast<uint16_t>(flags)};
    return entry;
}

} // namespace

LocalEntry *find_local(uint16_t name) {
    for (LocalEntry *e = local_hash[name & local_mask]; e != nullptr; e = e->blink)
        if (e->name == name)
            return e;
    return nullptr;
}

GlobalEntry *find_global(uint16_t name) {
    for (GlobalEntry *e = global_hash[name & global_mask]; e != nullptr; e = e->blink)
        if (e->name == name)
            return e;
    return nullptr;
}

ConstEntry *find_constant(uint16_t text, int flags) {
    for (ConstEntry *e = const_hash[text & const_mask]; e != nullptr; e = e->blink)
        if (e->text == text && e->flags == flags)
            return e;
    return nullptr;
}

int enter_local(uint16_t name, int flags) {
    if (LocalEntry *e = find_local(name))
        return static_cast<int>(e - local_table);
    LocalEntry *&bucket = local_hash[name & local_mask];
    bucket = new_local_entry(bucket, name, flags);
    return static_cast<int>(bucket - local_table);
}

int enter_global(uint16_t name, int flags, int nargs) {
    if (GlobalEntry *e = find_global(name))
        return static_cast<int>(e - global_table);
    GlobalEntry *&bucket = global_hash[name & global_mask];
    bucket = new_global_entry(bucket, name, flags, nargs);
    return static_cast<int>(bucket - global_table);
}

int enter_constant(uint16_t text, int flags, int length) {
    if (ConstEntry *e = find_constant(text, flags))
        return static_cast<int>(e - const_table);
    ConstEntry *&bucket = const_hash[text & const_mask];
    bucket = new_constant_entry(bucket, text, length, flags);
    return static_cast<int>(bucket - const_table);
}

void install(uint16_t name, int flag, int nargs) {
    switch (flag) {
    case SYM_GLOBAL:
        if (GlobalEntry *e = find_global(name))
            e->flags |= SYM_GLOBAL;
        else
            enter_global(name, flag, nargs);
        return;
    case SYM_GLOBAL | SYM_PROC:
    case SYM_GLOBAL | SYM_RECORD:
        if (GlobalEntry *e = find_global(name)) {
            if (e->flags & ~SYM_GLOBAL) {
                error_at_token("inconsistent redeclaration", text_at(name));
            } else {
                e->flags |= static_cast<uint16_t>(flag);
                e->nargs = static_cast<uint16_t>(nargs);
            }
        } else {
            enter_global(name, flag, nargs);
        }
        return;
    case SYM_LOCAL:
    case SYM_STATIC:
    case SYM_PARAM:
        if (LocalEntry *e = find_local(name)) {
            if (e->flags == flag)
                warning_at_token("redeclared identifier", text_at(name));
            else
                error_at_token("inconsistent redeclaration", text_at(name));
        } else {
            enter_local(name, flag);
        }
        return;
    default: fatal_error("install: unrecognized symbol table flag.");
    }
}
