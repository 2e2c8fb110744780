// Texts read a word at a time: the scanner's reserved-word test and string space's comparisons
// and hashes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The n bytes at text (1..8) as a word, the first byte lowest, zeros after
// them.  Reads eight bytes: the caller's text lies where eight bytes from it
// may be read (string space and the input buffer keep that slack).
inline uint64_t text_word(const char *text, std::size_t n) {
    uint64_t w;
    std::memcpy(&w, text, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return n >= 8 ? w : w & ((uint64_t{1} << (8 * n)) - 1);
}
