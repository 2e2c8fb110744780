// Token codes, the token table and the operator matcher of the scanner.
#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

// Token codes, from tokens.def.  0 ends the token stream after end-of-file;
// 256 is the parser's error token; real tokens run from 257 to 367 without
// gaps: the special tokens at their given codes, then the reserved words and
// the operators in the order of their rows.
#define TOKEN_SPECIAL(id, code, name, flags) TOKEN_##id = code,
#define TOKEN_RESERVED(id, spelling, flags)
#define TOKEN_OPERATOR(id, spelling, flags, binary, kind)
enum TokenCode : uint16_t {
    TOKEN_ENDMARK = 0,
    TOKEN_ERROR = 256,
#include "lexer/tokens.def"
#undef TOKEN_SPECIAL
#undef TOKEN_RESERVED
#undef TOKEN_OPERATOR
#define TOKEN_SPECIAL(id, code, name, flags)
#define TOKEN_RESERVED(id, spelling, flags) TOKEN_##id,
#define TOKEN_OPERATOR(id, spelling, flags, binary, kind) TOKEN_##id,
    TOKEN_BEFORE_RESERVED = 262,
#include "lexer/tokens.def"
    TOKEN_AFTER_LAST
};
#undef TOKEN_SPECIAL
#undef TOKEN_RESERVED
#undef TOKEN_OPERATOR
static_assert(TOKEN_CSETLIT == 257 && TOKEN_EOF == 258 && TOKEN_IDENT == 259 &&
                  TOKEN_STRINGLIT == 262,
              "special token codes");
static_assert(TOKEN_BREAK == 263 && TOKEN_WHILE == 291, "29 reserved words from 263");
static_assert(TOKEN_ASSIGN == 292 && TOKEN_AUGUNION == 367, "76 operators from 292");

constexpr int TOKEN_FIRST = 257;                 // lowest real token code
constexpr int TOKEN_LAST = TOKEN_AFTER_LAST - 1; // highest real token code

// Token flags: whether a token may begin or end an expression (semicolon
// insertion needs both).
enum : uint16_t { TOKEN_BEGINS = 1, TOKEN_ENDS = 2 };

struct TokenEntry {
    const char *name; // printed name, as used in messages
    uint16_t code;
    uint16_t flags;
};

// The special tokens, then the reserved words (contiguous and sorted), then
// the operators; ended by an entry with code 0.
extern const TokenEntry token_table[];
// First reserved-word entry of token_table for each letter a..z, or null.
extern const TokenEntry *const *const reserved_index;

// The token-table entry of a code, or null when the code has none.
const TokenEntry *find_token(int code);
// The reserved word named by a zero-terminated text, or null.
const TokenEntry *reserved_word(const char *text);
const TokenEntry *reserved_word(const char *text, size_t length);
// The same for a text of string space (length letters, then its zero byte),
// which may be read eight bytes past its zero byte, and which has passed
// may_be_reserved.
const TokenEntry *reserved_word_in_space(const char *text, size_t length);

// The reserved words in open-addressed slots by a hash of their length and
// first and last letters, each slot holding its word as two eight-byte words
// (the first byte lowest, zeros after the word's end) and its code; an empty
// slot has code 0 and zero words, which no text (it holds no zero bytes)
// equals.
constexpr unsigned RESERVED_SLOTS = 128;
struct ReservedSlot {
    uint64_t low;
    uint64_t high;
    uint16_t code;
};
extern const std::array<ReservedSlot, RESERVED_SLOTS> reserved_slots;
constexpr unsigned reserved_hash(unsigned char first, unsigned char last, size_t length) {
    return (first * 7u + last * 3u + static_cast<unsigned>(length) * 13u) & (RESERVED_SLOTS - 1);
}
// The code of the reserved word equal to a text of length letters (its
// letters as the words low and high), or 0 when it is none.  Calls nothing.
inline int reserved_code(unsigned char first, unsigned char last, size_t length, uint64_t low,
                         uint64_t high) {
    for (unsigned h = reserved_hash(first, last, length);; h = (h + 1) & (RESERVED_SLOTS - 1)) {
        const ReservedSlot &slot = reserved_slots[h];
        if (slot.low == low && slot.high == high)
            return slot.code;
        if (slot.code == 0)
            return 0;
    }
}

// For each letter a..z, a mask with bit n set when a reserved word of n
// letters begins with it.
extern const uint16_t *const reserved_length_mask;
// Whether a text of this length beginning with this character may be
// reserved (a quick test before reserved_word).
inline bool may_be_reserved(unsigned char first, size_t length) {
    return first >= 'a' && first <= 'z' && length < 16 &&
           (reserved_length_mask[first - 'a'] & (1u << length));
}

// Flags of each code from TOKEN_FIRST to TOKEN_LAST, indexed by code - TOKEN_FIRST.
extern const uint16_t *const token_flags_by_code;
inline int token_flags(int code) {
    return code >= TOKEN_FIRST && code <= TOKEN_LAST ? token_flags_by_code[code - TOKEN_FIRST] : 0;
}
// The same for a code known to be a token's (TOKEN_FIRST to TOKEN_LAST).
inline int token_flags_of_token(int code) {
    assert(code >= TOKEN_FIRST && code <= TOKEN_LAST);
    return token_flags_by_code[code - TOKEN_FIRST];
}

// Operator matcher: sub-tables of (character, action, target) rows, each
// sub-table ended by a row whose character is 0 (any other character).
enum OperatorAction : uint8_t { OP_NEXT = 1, OP_INVALID = 2, OP_KEEP = 3, OP_TAKE = 4 };

struct OperatorRow {
    uint8_t character; // 0 matches any character
    uint8_t action;    // OperatorAction
    uint16_t target;   // OP_NEXT: index of a sub-table; OP_KEEP/OP_TAKE: token code
};

// operator_table holds all sub-tables one after another; sub-table 0 is the
// start.  operator_subtable[i] is the index of the first row of sub-table i.
extern const OperatorRow *const operator_table;
extern const uint16_t *const operator_subtable;
extern const int operator_subtable_count;
// For each first character, the row of sub-table 0 it matches: the same row
// the scan of that sub-table finds, looked up in one step.
extern const uint16_t *const operator_start_row;
