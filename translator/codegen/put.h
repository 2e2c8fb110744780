// Small unformatted writers for the intermediate-code files: texts, decimal and
// zero-padded octal numbers, without going through printf-style formatting.
#pragma once

#include <cstdio>
#include <cstring>

namespace put {

// Every two-digit number in one base, as text: entry i is the digits of i.
// Two digits per table step halve the divisions.
template <int Base>
struct DigitPairs {
    char text[2 * Base * Base];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < Base * Base; ++i) {
            text[2 * i] = static_cast<char>('0' + i / Base);
            text[2 * i + 1] = static_cast<char>('0' + i % Base);
        }
    }
};
inline constexpr DigitPairs<10> digit_pairs; // "00" .. "99"
inline constexpr DigitPairs<8> octal_pairs;  // "00" .. "77"

// Appends the decimal form of n at p; returns the position after it.  The
// digits are counted first and then formed from the last pair back in place,
// so no copy of a length known only at run time is needed.
inline char *decimal(char *p, long n) {
    unsigned long v = static_cast<unsigned long>(n);
    if (n < 0) {
        *p++ = '-';
        v = 0ul - v;
    }
    if (v < 10) {
        *p = static_cast<char>('0' + v);
        return p + 1;
    }
    if (v < 100) {
        std::memcpy(p, digit_pairs.text + 2 * v, 2);
        return p + 2;
    }
    // Line numbers have up to five digits: those lengths are told by
    // comparisons, longer numbers are counted.
    int length;
    if (v < 1000) {
        length = 3;
    } else if (v < 10000) {
        length = 4;
    } else if (v < 100000) {
        length = 5;
    } else {
        length = 6;
        for (unsigned long bound = 1000000; length < 20 && v >= bound; bound *= 10)
            ++length;
    }
    char *end = p + length;
    char *q = end;
    while (v >= 100) {
        q -= 2;
        std::memcpy(q, digit_pairs.text + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10)
        std::memcpy(q - 2, digit_pairs.text + 2 * v, 2);
    else
        q[-1] = static_cast<char>('0' + v);
    return end;
}

// Appends n in octal, zero-padded to at least `width` digits (the %0Wo form).
inline char *octal(char *p, unsigned long n, int width) {
    if (width == 6 && n < 01000000) { // the flag words: always six digits
        std::memcpy(p, octal_pairs.text + 2 * (n >> 12), 2);
        std::memcpy(p + 2, octal_pairs.text + 2 * ((n >> 6) & 63), 2);
        std::memcpy(p + 4, octal_pairs.text + 2 * (n & 63), 2);
        return p + 6;
    }
    char digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + (n & 7));
        n >>= 3;
    } while (n != 0);
    while (k < width)
        digits[k++] = '0';
    while (k > 0)
        *p++ = digits[--k];
    return p;
}

// Appends a text written in the code, its length known at compile time.
template <std::size_t N>
inline char *literal(char *p, const char (&s)[N]) {
    std::memcpy(p, s, N - 1);
    return p + (N - 1);
}

// Appends a zero-terminated text of known-short length.
inline char *text(char *p, const char *s) {
    while (*s != '\0')
        *p++ = *s++;
    return p;
}

// The translator is single-threaded, so the output streams are written without
// taking their locks: one call per line is the hot path of code generation.
inline void flush(std::FILE *f, const char *begin, const char *end) {
    fwrite_unlocked(begin, 1, static_cast<std::size_t>(end - begin), f);
}

inline void string(std::FILE *f, const char *s) {
    fputs_unlocked(s, f);
}
inline void character(std::FILE *f, char c) {
    putc_unlocked(c, f);
}

} // namespace put
