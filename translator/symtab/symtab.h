// Table space, string space, and the local, global and constant tables.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- size settings (the -S options overwrite the defaults) ----
extern int16_t tree_words;     // 16-bit words of tree space
extern int16_t local_entries;  // local symbol table entries
extern int16_t global_entries; // global symbol table entries
extern int16_t const_entries;  // constant table entries
extern int16_t ident_entries;  // identifier table entries
extern int16_t string_bytes;   // bytes of string space
extern int16_t local_buckets;  // bucket counts, rounded up to powers of two
extern int16_t global_buckets; //   when the tables are allocated
extern int16_t const_buckets;
extern int16_t ident_buckets;

// Every request to the system allocator: zero-filled bytes, null when
// refused.  Released with std::free.
void *system_allocate(size_t bytes);
// Extends the data area by count * size bytes; null when that is refused.
void *break_alloc(size_t count, size_t size);
// Obtains every area from the settings (once per run, by reset_for_file).
void allocate_tables();
// Empties every table, string space, tree space and the link list.
void reset_for_file();
// Gives every area back; the next reset_for_file obtains them again from the
// size settings then in force.  The program itself never calls it (its
// settings are fixed for the run); the fuzz target does, to vary the sizes.
void release_tables();
// Empties the local and constant tables after a record or procedure.
void reset_for_declaration();

// ---- string space ----
// Texts are stored once per source, each followed by a zero byte, and named
// by their 16-bit offset in string space (a text position).
extern char *string_base;
extern uint32_t string_free;  // offset of the next free byte
extern uint32_t string_limit; // offset one past the last byte

// The scanner has just written a text and its zero byte at string_free;
// length counts both.  Returns the position of the one stored copy.
uint16_t intern_text(int length);
// The text at a position.
inline const char *text_at(uint16_t position) {
    return string_base + position;
}
// The keyword number of a name (a text position), or 0 when it is none.
int keyword_number(uint16_t name);

// ---- symbol and constant tables ----
// Flags of symbol-table and constant-table entries, one bit each; both output
// files print an entry's flags in octal, so the values are part of the
// formats.  SYM_* mark declarations (a global entry holds SYM_GLOBAL, with
// SYM_PROC or SYM_RECORD once declared so; a local entry one of SYM_LOCAL,
// SYM_STATIC, SYM_PARAM, or none when it is used undeclared), LIT_* the
// kind of a constant.
enum SymbolFlag : uint16_t {
    SYM_GLOBAL = 1 << 0,  // 01
    SYM_PROC = 1 << 2,    // 04
    SYM_RECORD = 1 << 3,  // 010
    SYM_LOCAL = 1 << 4,   // 020
    SYM_STATIC = 1 << 5,  // 040
    SYM_PARAM = 1 << 9,   // 01000
    LIT_INT = 1 << 10,    // 02000
    LIT_REAL = 1 << 11,   // 04000
    LIT_STRING = 1 << 12, // 010000
    LIT_CSET = 1 << 13,   // 020000
};
static_assert(SYM_GLOBAL == 1 && SYM_PROC == 4 && SYM_RECORD == 8 && SYM_LOCAL == 16 &&
                  SYM_STATIC == 32 && SYM_PARAM == 512 && LIT_INT == 1024 && LIT_REAL == 2048 &&
                  LIT_STRING == 4096 && LIT_CSET == 8192,
              "the flag values are printed in both output files");

struct LocalEntry {
    LocalEntry *blink; // next entry of the same bucket
    uint16_t name;     // text position
    uint16_t flags;
};
struct GlobalEntry {
    GlobalEntry *blink;
    uint16_t name;
    uint16_t flags;
    uint16_t nargs; // parameters of a procedure, fields of a record, else 0
};
struct ConstEntry {
    ConstEntry *blink;
    uint16_t text;   // text position
    uint16_t length; // with the zero byte for strings and csets; 0 for numbers
    uint16_t flags;
};

// Entries in order of creation: index i is table[i], for i < count.
extern LocalEntry *local_table;
extern int local_count;
extern GlobalEntry *global_table;
extern int global_count;
extern ConstEntry *const_table;
extern int const_count;

// Enters a declaration by its flags (SYM_GLOBAL, alone or with SYM_PROC or
// SYM_RECORD, for a global; SYM_LOCAL, SYM_STATIC or SYM_PARAM for a local),
// reporting redeclarations.
void install(uint16_t name, int flag, int nargs);
// Index of the entry of a name (or text and flags), made when missing.
int enter_local(uint16_t name, int flags);
int enter_global(uint16_t name, int flags, int nargs);
int enter_constant(uint16_t text, int flags, int length);
LocalEntry *find_local(uint16_t name);
GlobalEntry *find_global(uint16_t name);
ConstEntry *find_constant(uint16_t text, int flags);

// ---- link names of the current source, in declaration order ----
struct LinkEntry {
    const char *name; // zero-terminated copy
    LinkEntry *next;
};
extern LinkEntry *link_list;
// Appends a copy of a zero-terminated text to link_list.
void add_link_name(const char *text);
// Forgets every link name and gives their storage back.
void clear_link_list();
