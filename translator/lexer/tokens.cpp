// Token table, reserved-word index and operator matcher.
#include "lexer/tokens.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "symtab/text_words.h"

namespace {
constexpr uint16_t B = TOKEN_BEGINS;
constexpr uint16_t E = TOKEN_ENDS;
constexpr uint16_t BE = TOKEN_BEGINS | TOKEN_ENDS;
} // namespace

// Special tokens, reserved words (contiguous, sorted: reserved_word relies on
// it), operators: the rows of tokens.def in their order.
// clang-format off
constexpr TokenEntry token_table[] = {
#define TOKEN_SPECIAL(id, code, name, flags) {name, TOKEN_##id, flags},
#define TOKEN_RESERVED(id, spelling, flags) {spelling, TOKEN_##id, flags},
#define TOKEN_OPERATOR(id, spelling, flags, binary, kind) {spelling, TOKEN_##id, flags},
#include "lexer/tokens.def"
#undef TOKEN_SPECIAL
#undef TOKEN_RESERVED
#undef TOKEN_OPERATOR
    {nullptr, 0, 0},
};
// clang-format on

namespace {

constexpr int token_count = sizeof token_table / sizeof token_table[0] - 1;
constexpr int first_reserved = 6;
constexpr int reserved_count = TOKEN_WHILE - TOKEN_BREAK + 1;
constexpr int first_operator = first_reserved + reserved_count;
constexpr int operator_count = TOKEN_LAST - TOKEN_ASSIGN + 1;

static_assert(token_count == TOKEN_LAST - TOKEN_FIRST + 1, "every code 257..367 has one entry");
static_assert(token_table[first_reserved].code == TOKEN_BREAK &&
                  token_table[first_operator].code == TOKEN_ASSIGN,
              "six special rows, then the reserved words, then the operators");

constexpr bool reserved_words_in_order() {
    for (int i = 0; i < reserved_count; i++) {
        const TokenEntry &entry = token_table[first_reserved + i];
        if (entry.code != TOKEN_BREAK + i)
            return false;
        if (i > 0 && !(std::string_view(token_table[first_reserved + i - 1].name) <
                       std::string_view(entry.name)))
            return false;
    }
    return true;
}
static_assert(reserved_words_in_order(), "reserved words must be contiguous and sorted");

// ---- the operator matcher, derived from the operators' spellings ----
//
// Every prefix of an operator is a state of the matcher with one sub-table.
// For each character that extends the prefix towards some operator there is
// a row: OP_TAKE when the extension is an operator that nothing longer
// extends, OP_NEXT to the extension's sub-table otherwise.  The closing
// default row keeps the prefix as its token when it is an operator (OP_KEEP)
// and is OP_INVALID when it is not.

constexpr int max_prefixes = 160;
constexpr int max_rows = 320;

struct Matcher {
    std::array<OperatorRow, max_rows> rows{};
    std::array<uint16_t, max_prefixes> subtable{};
    int row_count = 0;
    int subtable_count = 0;
};

constexpr bool has_prefix(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

constexpr int operator_code(std::string_view spelling) {
    for (int i = 0; i < operator_count; i++)
        if (spelling == token_table[first_operator + i].name)
            return token_table[first_operator + i].code;
    return 0;
}

constexpr bool extended_by_longer(std::string_view spelling) {
    for (int i = 0; i < operator_count; i++) {
        std::string_view other = token_table[first_operator + i].name;
        if (other.size() > spelling.size() && has_prefix(other, spelling))
            return true;
    }
    return false;
}

// Lays out the sub-table of a prefix and, depth first, those it leads to.
// Returns the sub-table's number.
constexpr int build_subtable(Matcher &m, std::string_view prefix) {
    int number = m.subtable_count++;
    // The distinct characters that extend this prefix, in table order.
    char next[64] = {};
    int next_count = 0;
    for (int i = 0; i < operator_count; i++) {
        std::string_view spelling = token_table[first_operator + i].name;
        if (spelling.size() > prefix.size() && has_prefix(spelling, prefix)) {
            char c = spelling[prefix.size()];
            bool seen = false;
            for (int k = 0; k < next_count; k++)
                seen = seen || next[k] == c;
            if (!seen)
                next[next_count++] = c;
        }
    }
    // Reserve this sub-table's rows, then fill them (children come after).
    int first = m.row_count;
    m.row_count += next_count + 1;
    m.subtable[number] = static_cast<uint16_t>(first);
    for (int k = 0; k < next_count; k++) {
        char extended[8] = {};
        for (size_t j = 0; j < prefix.size(); j++)
            extended[j] = prefix[j];
        extended[prefix.size()] = next[k];
        std::string_view longer(extended, prefix.size() + 1);
        int code = operator_code(longer);
        OperatorRow &row = m.rows[first + k];
        row.character = static_cast<uint8_t>(next[k]);
        if (code != 0 && !extended_by_longer(longer)) {
            row.action = OP_TAKE;
            row.target = static_cast<uint16_t>(code);
        } else {
            row.action = OP_NEXT;
            row.target = static_cast<uint16_t>(build_subtable(m, longer));
        }
    }
    OperatorRow &fallback = m.rows[first + next_count];
    fallback.character = 0;
    int code = prefix.empty() ? 0 : operator_code(prefix);
    fallback.action = code != 0 ? OP_KEEP : OP_INVALID;
    fallback.target = static_cast<uint16_t>(code);
    return number;
}

constexpr Matcher build_matcher() {
    Matcher m;
    build_subtable(m, "");
    return m;
}

constexpr Matcher matcher = build_matcher();

} // namespace

const OperatorRow *const operator_table = matcher.rows.data();
const uint16_t *const operator_subtable = matcher.subtable.data();
const int operator_subtable_count = matcher.subtable_count;

namespace {

constexpr std::array<const TokenEntry *, 26> build_reserved_index() {
    std::array<const TokenEntry *, 26> index{};
    for (int i = first_reserved + reserved_count - 1; i >= first_reserved; i--)
        index[token_table[i].name[0] - 'a'] = &token_table[i];
    return index;
}
constexpr std::array<const TokenEntry *, 26> reserved_index_rows = build_reserved_index();

constexpr std::array<const TokenEntry *, TOKEN_LAST - TOKEN_FIRST + 1> build_code_index() {
    std::array<const TokenEntry *, TOKEN_LAST - TOKEN_FIRST + 1> index{};
    for (int i = 0; i < token_count; i++)
        index[token_table[i].code - TOKEN_FIRST] = &token_table[i];
    return index;
}
constexpr auto code_index = build_code_index();

constexpr std::array<uint8_t, reserved_count> build_reserved_lengths() {
    std::array<uint8_t, reserved_count> lengths{};
    for (int i = 0; i < reserved_count; i++)
        lengths[i] =
            static_cast<uint8_t>(std::string_view(token_table[first_reserved + i].name).size());
    return lengths;
}
constexpr auto reserved_length = build_reserved_lengths();

// Reserved words by a hash of their length and first and last letters, with
// linear probing; -1 marks an empty slot.  The scanner asks for every
// identifier that passes may_be_reserved, so one probe mostly decides.
constexpr int reserved_slot_count = RESERVED_SLOTS;
constexpr std::array<int8_t, reserved_slot_count> build_reserved_slots() {
    std::array<int8_t, reserved_slot_count> slots{};
    for (auto &slot : slots)
        slot = -1;
    for (int i = 0; i < reserved_count; i++) {
        std::string_view name(token_table[first_reserved + i].name);
        unsigned h = reserved_hash(static_cast<unsigned char>(name.front()),
                                   static_cast<unsigned char>(name.back()), name.size());
        while (slots[h] >= 0)
            h = (h + 1) & (reserved_slot_count - 1);
        slots[h] = static_cast<int8_t>(i);
    }
    return slots;
}
constexpr auto reserved_slot = build_reserved_slots();
static_assert(reserved_count < reserved_slot_count / 2, "the reserved-word slots stay sparse");

// Bit n of entry l is set when some reserved word starts with letter l and
// has n letters, so most identifiers are rejected without a comparison.
constexpr std::array<uint16_t, 26> build_length_masks() {
    std::array<uint16_t, 26> masks{};
    for (int i = 0; i < reserved_count; i++)
        masks[token_table[first_reserved + i].name[0] - 'a'] |=
            static_cast<uint16_t>(1u << reserved_length[i]);
    return masks;
}
constexpr auto length_masks = build_length_masks();

// Each reserved word as two words of eight bytes, the first byte lowest and
// zero after the word's end, so that reserved_word_in_space compares a text
// with two word comparisons.
struct ReservedWords {
    std::array<uint64_t, reserved_count> low{};
    std::array<uint64_t, reserved_count> high{};
};
constexpr ReservedWords build_reserved_words() {
    ReservedWords words;
    for (int i = 0; i < reserved_count; i++) {
        std::string_view name(token_table[first_reserved + i].name);
        for (size_t k = 0; k < name.size(); k++) {
            uint64_t byte = static_cast<unsigned char>(name[k]);
            if (k < 8)
                words.low[i] |= byte << (8 * k);
            else
                words.high[i] |= byte << (8 * (k - 8));
        }
    }
    return words;
}
constexpr auto reserved_words = build_reserved_words();

// The same slots with each word and its code in place, for reserved_code.
constexpr std::array<ReservedSlot, RESERVED_SLOTS> build_reserved_slot_words() {
    std::array<ReservedSlot, RESERVED_SLOTS> slots{};
    for (int h = 0; h < reserved_slot_count; h++) {
        int i = reserved_slot[h];
        if (i >= 0)
            slots[h] = {reserved_words.low[i], reserved_words.high[i],
                        static_cast<uint16_t>(TOKEN_BREAK + i)};
    }
    return slots;
}

constexpr std::array<uint16_t, TOKEN_LAST - TOKEN_FIRST + 1> build_flags() {
    std::array<uint16_t, TOKEN_LAST - TOKEN_FIRST + 1> flags{};
    for (int i = 0; i < token_count; i++)
        flags[token_table[i].code - TOKEN_FIRST] = token_table[i].flags;
    return flags;
}
constexpr auto flags_by_code = build_flags();

// The row of the start sub-table that a first character matches.
constexpr std::array<uint16_t, 256> build_start_rows() {
    std::array<uint16_t, 256> rows{};
    for (int c = 0; c < 256; c++) {
        int row = matcher.subtable[0];
        while (matcher.rows[row].character != 0 && matcher.rows[row].character != c)
            row++;
        rows[c] = static_cast<uint16_t>(row);
    }
    return rows;
}
constexpr auto start_rows = build_start_rows();

} // namespace

constexpr std::array<ReservedSlot, RESERVED_SLOTS> reserved_slots = build_reserved_slot_words();
const TokenEntry *const *const reserved_index = reserved_index_rows.data();
const uint16_t *const token_flags_by_code = flags_by_code.data();
const uint16_t *const reserved_length_mask = length_masks.data();
const uint16_t *const operator_start_row = start_rows.data();

const TokenEntry *find_token(int code) {
    if (code < TOKEN_FIRST || code > TOKEN_LAST)
        return nullptr;
    return code_index[code - TOKEN_FIRST];
}

const TokenEntry *reserved_word(const char *text) {
    return reserved_word(text, std::strlen(text));
}

const TokenEntry *reserved_word_in_space(const char *text, size_t length) {
    unsigned char first = static_cast<unsigned char>(text[0]);
    assert(may_be_reserved(first, length)); // tested by the caller
    // A word of 9..15 letters is followed by its zero byte and the slack, so
    // the eight bytes from text + 8 may be read.
    uint64_t low = text_word(text, length);
    uint64_t high = length > 8 ? text_word(text + 8, length - 8) : 0;
    int code =
        reserved_code(first, static_cast<unsigned char>(text[length - 1]), length, low, high);
    return code == 0 ? nullptr : &token_table[first_reserved + (code - TOKEN_BREAK)];
}

const TokenEntry *reserved_word(const char *text, size_t length) {
    unsigned char first = static_cast<unsigned char>(text[0]);
    if (!may_be_reserved(first, length))
        return nullptr;
    unsigned h = reserved_hash(first, static_cast<unsigned char>(text[length - 1]), length);
    for (; reserved_slot[h] >= 0; h = (h + 1) & (reserved_slot_count - 1)) {
        int i = reserved_slot[h];
        if (reserved_length[i] != length)
            continue;
        const char *name = token_table[first_reserved + i].name;
        size_t k = 0;
        while (k < length && name[k] == text[k])
            ++k;
        if (k == length)
            return &token_table[first_reserved + i];
    }
    return nullptr;
}
