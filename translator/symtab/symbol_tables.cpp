// Local, global and constant tables: hashed by text position.
#include "driver/diagnostics.h"
#include "symtab/symtab_internal.h"

namespace {

// The three tables share one shape: a fixed array of entries in order of
// creation, chained into buckets by the low bits of a text position (the
// bucket of key is hash[key & mask]), a new entry in front of its bucket.
template <typename Entry>
struct HashedTable {
    Entry **hash;
    uint16_t mask;
    Entry *entries;
    int &count;
    int capacity;
    const char *full_message; // the fatal error when no entry is left
};

HashedTable<LocalEntry> locals() {
    return {local_hash,  local_mask,    local_table,
            local_count, local_entries, "out of local symbol table space"};
}
HashedTable<GlobalEntry> globals() {
    return {global_hash,  global_mask,    global_table,
            global_count, global_entries, "out of global symbol table space"};
}
HashedTable<ConstEntry> constants() {
    return {const_hash,  const_mask,    const_table,
            const_count, const_entries, "out of constant table space"};
}

// The entry of key's bucket for which matches(entry) holds, or null.
template <typename Entry, typename Matches>
Entry *find_entry(const HashedTable<Entry> &table, uint16_t key, Matches matches) {
    for (Entry *e = table.hash[key & table.mask]; e != nullptr; e = e->blink)
        if (matches(*e))
            return e;
    return nullptr;
}

// Index of the entry that matches, or of a copy of `fresh` made in front of
// key's bucket; a full table ends the run.
template <typename Entry, typename Matches>
int enter_entry(const HashedTable<Entry> &table, uint16_t key, Matches matches, Entry fresh) {
    if (Entry *e = find_entry(table, key, matches))
        return static_cast<int>(e - table.entries);
    if (table.count >= table.capacity)
        fatal_error(table.full_message);
    Entry *&bucket = table.hash[key & table.mask];
    fresh.blink = bucket;
    table.entries[table.count] = fresh;
    bucket = &table.entries[table.count];
    return table.count++;
}

auto named(uint16_t name) {
    return [name](const auto &e) { return e.name == name; };
}
auto literal(uint16_t text, int flags) {
    return [text, flags](const ConstEntry &e) { return e.text == text && e.flags == flags; };
}

} // namespace

LocalEntry *find_local(uint16_t name) {
    return find_entry(locals(), name, named(name));
}

GlobalEntry *find_global(uint16_t name) {
    return find_entry(globals(), name, named(name));
}

ConstEntry *find_constant(uint16_t text, int flags) {
    return find_entry(constants(), text, literal(text, flags));
}

int enter_local(uint16_t name, int flags) {
    return enter_entry(locals(), name, named(name),
                       LocalEntry{nullptr, name, static_cast<uint16_t>(flags)});
}

int enter_global(uint16_t name, int flags, int nargs) {
    return enter_entry(
        globals(), name, named(name),
        GlobalEntry{nullptr, name, static_cast<uint16_t>(flags), static_cast<uint16_t>(nargs)});
}

int enter_constant(uint16_t text, int flags, int length) {
    return enter_entry(
        constants(), text, literal(text, flags),
        ConstEntry{nullptr, text, static_cast<uint16_t>(length), static_cast<uint16_t>(flags)});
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
