// Hash arrays and the identifier table, shared by the symbol-table files.
#pragma once
#include <cstdint>

#include "symtab/symtab.h"

struct IdentEntry {
    IdentEntry *blink; // next entry of the same bucket, in order first seen
    uint16_t text;     // text position
    uint16_t length;   // bytes including the zero byte
    uint32_t hash;     // of the text, compared before the bytes
};

// Bytes allocated after the end of string space, so that a text's last
// eight-byte word can be read whole wherever the text ends.
constexpr uint32_t STRING_READ_SLACK = 8;

extern LocalEntry **local_hash;
extern GlobalEntry **global_hash;
extern ConstEntry **const_hash;
extern IdentEntry **ident_hash;
extern uint16_t local_mask, global_mask, const_mask, ident_mask;
extern IdentEntry *ident_table;
extern int ident_count;
