// The search of string space for a text of one word, inline for the scanner's
// fast path, which must call nothing, and for intern_text.
#pragma once
#include <cstdint>

#include "symtab/symtab_internal.h"
#include "symtab/text_words.h"

constexpr uint64_t TEXT_HASH_MULTIPLIER = 0x9E3779B97F4A7C15u;

// One step of the text hash: a word of the text taken in.
inline uint64_t text_hash_step(uint64_t h, uint64_t word) {
    h = (h ^ word) * TEXT_HASH_MULTIPLIER;
    return h ^ (h >> 29);
}
inline uint32_t text_hash_end(uint64_t h) {
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// The hash of a text of one word, its zero byte included (length 1..8).
inline uint32_t short_text_hash(int length, uint64_t word) {
    return text_hash_end(text_hash_step(static_cast<uint64_t>(length), word));
}

// The position of the stored text equal to a text of one word (length bytes
// with its zero byte, as that word, of the given hash), or -1 when none is
// stored yet.  Calls nothing.
inline int find_short_text(int length, uint64_t word, uint32_t hash) {
    for (IdentEntry *entry = ident_hash[hash & ident_mask]; entry != nullptr;
         entry = entry->blink) {
        if (entry->hash == hash && entry->length == length &&
            text_word(string_base + entry->text, static_cast<size_t>(length)) == word)
            return entry->text;
    }
    return -1;
}
