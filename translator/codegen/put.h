// Small unformatted writers for the intermediate-code files: texts, decimal and
// zero-padded octal numbers, without going through printf-style formatting.
#pragma once

#include <cstdio>
#include <cstring>

namespace put {

// Appends the decimal form of n at p; returns the position after it.
inline char* decimal(char* p, long n) {
    unsigned long v = n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    char digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (n < 0) *p++ = '-';
    while (k > 0) *p++ = digits[--k];
    return p;
}

// Appends n in octal, zero-padded to at least `width` digits (the %0Wo form).
inline char* octal(char* p, unsigned long n, int width) {
    char digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + (n & 7));
        n >>= 3;
    } while (n != 0);
    while (k < width) digits[k++] = '0';
    while (k > 0) *p++ = digits[--k];
    return p;
}

// Appends a zero-terminated text of known-short length.
inline char* text(char* p, const char* s) {
    while (*s != '\0') *p++ = *s++;
    return p;
}

// The translator is single-threaded, so the output streams are written without
// taking their locks: one call per line is the hot path of code generation.
inline void flush(std::FILE* f, const char* begin, const char* end) {
    fwrite_unlocked(begin, 1, static_cast<std::size_t>(end - begin), f);
}

inline void string(std::FILE* f, const char* s) { fputs_unlocked(s, f); }
inline void character(std::FILE* f, char c) { putc_unlocked(c, f); }

}  // namespace put
