// String space: one stored copy of every identifier and literal text.
#include <cstring>

#include "driver/diagnostics.h"
#include "symtab/short_texts.h"
#include "symtab/symtab_internal.h"
#include "symtab/text_words.h"

namespace {

struct Keyword {
    const char *name;
    int number;
};

// Keyword names after "&", with their numbers; ended by a negative number.
constexpr Keyword keyword_table[] = {
    {"ascii",    1 },
    {"clock",    2 },
    {"cset",     3 },
    {"date",     4 },
    {"dateline", 5 },
    {"errout",   6 },
    {"fail",     7 },
    {"host",     8 },
    {"input",    9 },
    {"lcase",    10},
    {"level",    11},
    {"main",     12},
    {"null",     13},
    {"output",   14},
    {"pos",      15},
    {"random",   16},
    {"source",   17},
    {"subject",  18},
    {"time",     19},
    {"trace",    20},
    {"ucase",    21},
    {"version",  22},
    {"options",  23},
    {nullptr,    -1},
};

} // namespace

namespace {

// Whether the n bytes at a and b are equal; the texts are short, so eight
// bytes are compared at a time without a library call.
inline bool same_bytes(const char *a, const char *b, int n) {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    // the last 1..7 bytes as words: both texts are followed by string space
    // or its slack
    return n == 0 || text_word(a, static_cast<size_t>(n)) == text_word(b, static_cast<size_t>(n));
}

// Hash of a text of `length` bytes, taken eight bytes at a time.
inline uint32_t text_hash(const char *text, int length) {
    uint64_t h = static_cast<uint64_t>(length);
    for (int n = length; n > 0; n -= 8, text += 8)
        h = text_hash_step(h, text_word(text, static_cast<size_t>(n)));
    return text_hash_end(h);
}

} // namespace

namespace {

// A new entry for the text at string_free, at the end of its bucket's chain
// (link, the null link of its last entry or of the bucket).
[[gnu::noinline]] uint16_t add_text(IdentEntry **link, uint32_t hash, int length) {
    // The table has a fixed size like every other area: a full one ends the
    // run instead of writing past it.
    if (ident_count >= ident_entries)
        fatal_error("out of identifier table space");
    IdentEntry *entry = &ident_table[ident_count++];
    entry->blink = nullptr;
    entry->text = static_cast<uint16_t>(string_free);
    entry->length = static_cast<uint16_t>(length);
    entry->hash = hash;
    *link = entry;
    string_free += static_cast<uint32_t>(length);
    return entry->text;
}

// A text of more than one word.
[[gnu::noinline]] uint16_t intern_long_text(int length) {
    const char *text = string_base + string_free;
    uint32_t hash = text_hash(text, length);
    IdentEntry **link = &ident_hash[hash & ident_mask];
    for (IdentEntry *entry = *link; entry != nullptr; entry = entry->blink) {
        if (entry->hash == hash && entry->length == length &&
            same_bytes(string_base + entry->text, text, length))
            return entry->text;
        link = &entry->blink;
    }
    return add_text(link, hash, length);
}

} // namespace

// Most texts, their zero byte included, are one word: hashed and compared as
// that word (the same hash as text_hash gives), in a search that calls
// nothing and so saves no registers; a new text and a longer one are taken
// out of line.
uint16_t intern_text(int length) {
    if (length > 8)
        return intern_long_text(length);
    uint64_t word = text_word(string_base + string_free, static_cast<size_t>(length));
    uint32_t hash = short_text_hash(length, word);
    IdentEntry **link = &ident_hash[hash & ident_mask];
    for (IdentEntry *entry = *link; entry != nullptr; entry = entry->blink) {
        if (entry->hash == hash && entry->length == length &&
            text_word(string_base + entry->text, static_cast<size_t>(length)) == word)
            return entry->text;
        link = &entry->blink;
    }
    return add_text(link, hash, length);
}

int keyword_number(uint16_t name) {
    const char *text = text_at(name);
    for (const Keyword *k = keyword_table; k->number >= 0; k++)
        if (std::strcmp(k->name, text) == 0)
            return k->number;
    return 0;
}
