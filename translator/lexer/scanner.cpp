// Scanner: tokens and their tree leaves from the characters of a source.
#include <array>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "symtab/short_texts.h"
#include "symtab/symtab.h"
#include "symtab/text_words.h"

int16_t source_line = 1;
int16_t source_column = 0;
int16_t token_line = 0;
int16_t token_column = 0;
TreeRef token_leaf = TREE_NULL;

namespace {

constexpr int END_OF_INPUT = -1;

// ---- character classes and escapes (codes 0..127) ----
enum : uint8_t {
    CC_SPACE = 1,
    CC_UPPER = 2,
    CC_LOWER = 4,
    CC_UNDERSCORE = 8,
    CC_DIGIT = 16,
    CC_HASH = 32 // begins a comment
};
constexpr uint8_t CC_BLANK = CC_SPACE | CC_HASH;
constexpr uint8_t CC_IDENT_START = CC_UPPER | CC_LOWER | CC_UNDERSCORE;
constexpr uint8_t CC_IDENT = CC_IDENT_START | CC_DIGIT;

constexpr std::array<uint8_t, 128> build_char_classes() {
    std::array<uint8_t, 128> table{};
    for (int c = 9; c <= 13; c++)
        table[c] = CC_SPACE;
    table[' '] = CC_SPACE;
    table['#'] = CC_HASH;
    for (int c = 'A'; c <= 'Z'; c++)
        table[c] = CC_UPPER;
    for (int c = 'a'; c <= 'z'; c++)
        table[c] = CC_LOWER;
    table['_'] = CC_UNDERSCORE;
    for (int c = '0'; c <= '9'; c++)
        table[c] = CC_DIGIT;
    return table;
}
constexpr std::array<uint8_t, 128> char_class_table = build_char_classes();

// Characters 128..255 (and the end of input) belong to no class: outside
// literals they begin no token and are reported as invalid characters.
// The lookup table covers -1 (end of input) and 0..255, so no range test.
constexpr std::array<uint8_t, 257> build_all_classes() {
    std::array<uint8_t, 257> table{};
    for (int c = 0; c < 128; c++)
        table[c + 1] = char_class_table[c];
    return table;
}
constexpr std::array<uint8_t, 257> all_classes = build_all_classes();
inline uint8_t char_class(int c) {
    return all_classes[c + 1];
}
// The class of a byte, 0..255: the fast path, which never holds the end of
// input, indexes the table without moving the index first.
inline uint8_t byte_class(int byte) {
    assert(byte >= 0 && byte <= 255);
    return (all_classes.data() + 1)[byte];
}
inline bool is_space(int c) {
    return char_class(c) & CC_SPACE;
}

// What a backslash followed by a character stands for.  Characters 128..255
// stand for themselves, like every character without a special meaning.
constexpr std::array<uint8_t, 256> build_escapes() {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; c++)
        table[c] = static_cast<uint8_t>(c);
    const char pairs[][2] = {
        {'b', 8  },
        {'d', 127},
        {'e', 27 },
        {'f', 12 },
        {'l', 10 },
        {'n', 10 },
        {'r', 13 },
        {'t', 9  },
        {'v', 11 }
    };
    for (const auto &pair : pairs) {
        table[static_cast<uint8_t>(pair[0])] = static_cast<uint8_t>(pair[1]);
        table[static_cast<uint8_t>(pair[0] - 'a' + 'A')] = static_cast<uint8_t>(pair[1]);
    }
    table['8'] = 8;
    table['9'] = 9;
    return table;
}
constexpr std::array<uint8_t, 256> escape_table = build_escapes();

// ---- scanner state, kept across calls and sources ----
int lookahead_char = '\n';
// A character given back after an octal or hexadecimal escape.  Kept with a
// flag of its own, so that a zero character (or the end of input) is given
// back like any other instead of being lost.
int pushed_back_char = 0;
bool has_pushed_back = false;
bool at_end_of_input = false; // the source stream has ended (sticky)
bool token_held = false;      // a token waits behind an inserted semicolon
int held_code = 0;
TreeRef held_leaf = TREE_NULL;
bool held_ends = false; // the held token ends an expression
bool last_was_ender = false;
bool eof_returned = false;
// Whether next_token must leave the fast path at once: a token is held
// behind an inserted semicolon, a character was given back, or the input has
// ended.  One test in place of three on every token; only the out-of-line
// routines change what it sums up, and each sets it again before it returns.
bool scanner_detour = false;

// Source bytes are taken from the stream a block at a time and then read
// from this buffer one by one.
// A zero byte is kept after the last byte read: it belongs to no class and
// is no blank or printable character, so every run of the fast path stops at
// it without a test for the end of the bytes.
// Sixteen bytes of room after the block let the fast path read the words of
// a short text wherever it lies in the buffer.
constexpr size_t input_block = 1 << 16;
constexpr size_t input_room = 16;
unsigned char input_buffer[input_block + input_room];
// Kept as pointers: the fast path starts and ends every token with them.
const unsigned char *input_next = input_buffer; // next unread byte of input_buffer
const unsigned char *input_end = input_buffer;  // end of the bytes in input_buffer

// Fills the input buffer; false at the end of the source.
bool refill_input() {
    if (at_end_of_input)
        return false;
    size_t bytes = std::fread(input_buffer, 1, input_block, source_stream);
    input_next = input_buffer;
    input_end = input_buffer + bytes;
    input_buffer[bytes] = 0;
    if (bytes == 0) {
        at_end_of_input = true;
        return false;
    }
    return true;
}

// The next character, 0..255, or END_OF_INPUT; keeps the position.
inline int next_char() {
    if (has_pushed_back) {
        has_pushed_back = false;
        return pushed_back_char;
    }
    if (input_next == input_end && !refill_input()) {
        source_line = 0;
        source_column = 0;
        return END_OF_INPUT;
    }
    int c = *input_next++;
    if (c >= ' ') { // every printable or high byte is one column wide
        source_column++;
        return c;
    }
    switch (c) {
    case '\b':
        if (source_column != 0)
            source_column--;
        break;
    case '\t': source_column = static_cast<int16_t>((source_column | 7) + 1); break;
    case '\n':
        source_line++;
        source_column = 0;
        break;
    default: source_column++; break;
    }
    return c;
}

// The bytes of input_buffer from input_next on that `accept` takes, all
// printable (one column each), consumed at once: the fast path of runs of
// blanks, comment text and identifier letters.  Stops at the end of the
// buffer; the caller goes on through next_char.  Returns how many.
template <typename Accept>
inline size_t take_run(Accept accept) {
    if (has_pushed_back)
        return 0;
    const unsigned char *start = input_next;
    const unsigned char *end = input_end;
    const unsigned char *q = start;
    while (q < end && accept(*q))
        ++q;
    size_t n = static_cast<size_t>(q - start);
    input_next += n;
    source_column = static_cast<int16_t>(source_column + static_cast<int>(n));
    return n;
}

void push_back(int c) {
    pushed_back_char = c;
    has_pushed_back = true;
}

// Stores one byte of a token's text in string space, at offset p.
inline void store_byte(uint32_t &p, int byte) {
    if (p >= string_limit)
        fatal_error("out of string space");
    string_base[p++] = static_cast<char>(byte);
}

// The general scanners of single tokens below stay out of line: next_token,
// which holds the fast path, then saves fewer registers on each call.

// Identifier or reserved word starting with c.  Returns the token code.
[[gnu::noinline]] int scan_identifier(int c) {
    uint32_t p = string_free;
    store_byte(p, c);
    for (;;) {
        // The letters still in the buffer are copied at once when they all
        // fit; otherwise one at a time, so that a full string space is
        // reported at the same byte.
        const unsigned char *run = input_next;
        size_t room = string_limit - p;
        size_t n = take_run([&](unsigned char b) { return (char_class(b) & CC_IDENT) != 0; });
        if (n > room) { // give the run back and store it byte by byte
            input_next -= n;
            source_column = static_cast<int16_t>(source_column - static_cast<int>(n));
        } else {
            std::memcpy(string_base + p, run, n);
            p += static_cast<uint32_t>(n);
        }
        c = next_char();
        if (!(char_class(c) & CC_IDENT))
            break;
        store_byte(p, c);
    }
    store_byte(p, 0);
    lookahead_char = c;
    // Reserved words are lower case and of few lengths per first letter.
    size_t length = p - string_free - 1;
    const TokenEntry *reserved = nullptr;
    if (may_be_reserved(static_cast<unsigned char>(string_base[string_free]), length))
        reserved = reserved_word_in_space(string_base + string_free, length);
    if (reserved != nullptr) {
        token_leaf = make_node1(NK_RES, token_line, token_column, reserved->code);
        return reserved->code;
    }
    uint16_t name = intern_text(static_cast<int>(p - string_free));
    token_leaf = make_node1(NK_IDENT, token_line, token_column, name);
    return TOKEN_IDENT;
}

inline int digit_value(int c) {
    return c <= '9' ? c - '0' : (c & 31) + 9;
}
inline bool is_letter(int c) {
    return char_class(c) & (CC_UPPER | CC_LOWER);
}
inline bool is_digit(int c) {
    return char_class(c) & CC_DIGIT;
}

// Number starting with the digit c: decimal integer, real, or radix literal.
[[gnu::noinline]] int scan_number(int c) {
    // Any radix above 36 is invalid; holding v at 37 keeps long digit runs
    // from overflowing without changing which digits a radix accepts.
    constexpr int radix_ceiling = 37;
    uint32_t p = string_free;
    int v = digit_value(c);
    bool real = false;
    int state = 0;
    store_byte(p, c);
    c = next_char();
    for (bool more = true; more;) {
        bool take = true;
        switch (state) {
        case 0:
            if (is_digit(c)) {
                v = v * 10 + digit_value(c);
                if (v > radix_ceiling)
                    v = radix_ceiling;
            } else if (c == '.') {
                real = true;
                state = 1;
            } else if (c == 'e' || c == 'E') {
                real = true;
                state = 2;
            } else if (c == 'r' || c == 'R') {
                if (v < 2 || v > 36)
                    error_at_token("invalid radix for integer literal");
                state = 5;
            } else {
                take = more = false;
            }
            break;
        case 1:
            if (c == 'e' || c == 'E')
                state = 2;
            else if (!is_digit(c))
                take = more = false;
            break;
        case 2:
        case 3:
            if (state == 2 && (c == '+' || c == '-')) {
                state = 3;
            } else if (is_digit(c)) {
                state = 4;
            } else {
                error_at_token("invalid real literal");
                take = more = false;
            }
            break;
        case 4:
            if (!is_digit(c))
                take = more = false;
            break;
        case 5:
            if ((is_digit(c) || is_letter(c)) && digit_value(c) < v) {
                state = 6;
            } else {
                error_at_token("invalid integer literal");
                take = more = false;
            }
            break;
        case 6:
            if (is_digit(c) || is_letter(c)) {
                if (digit_value(c) >= v) {
                    error_at_token("invalid digit in integer literal");
                    v = 35;
                }
            } else {
                take = more = false;
            }
            break;
        }
        if (take) {
            store_byte(p, c);
            c = next_char();
        }
    }
    store_byte(p, 0);
    lookahead_char = c;
    uint16_t text = intern_text(static_cast<int>(p - string_free));
    token_leaf = make_node1(real ? NK_REAL : NK_INT, token_line, token_column, text);
    return real ? TOKEN_REALLIT : TOKEN_INTLIT;
}

inline bool is_octal(int c) {
    return c >= '0' && c <= '7';
}
inline int hex_value(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code a backslash escape stands for, its first character d already
// read; END_OF_INPUT when the input ends inside it.
int scan_escape(int d) {
    if (d == END_OF_INPUT)
        return END_OF_INPUT;
    if (is_octal(d)) {
        int code = d - '0';
        int c = next_char();
        for (int digits = 1; digits < 3 && is_octal(c); digits++) {
            code = code * 8 + (c - '0');
            c = next_char();
        }
        push_back(c);
        return code & 255;
    }
    if (d == 'x') {
        int code = 0;
        for (int digits = 0; digits < 2; digits++) {
            int c = next_char();
            int value = hex_value(c);
            if (value < 0) {
                push_back(c);
                break;
            }
            code = code * 16 + value;
        }
        return code;
    }
    if (d == '^') {
        int c = next_char();
        return c == END_OF_INPUT ? END_OF_INPUT : (c & 31);
    }
    return escape_table[d];
}

// String (quote ") or cset (quote ') literal; the opening quote is read.
[[gnu::noinline]] int scan_quoted(int quote) {
    uint32_t start = string_free;
    uint32_t p = start;
    uint32_t continuation = 0;
    bool continued = false;
    int c = next_char();
    bool closed = false;
    for (;;) {
        if (c == quote || c == '\n' || c == END_OF_INPUT) {
            store_byte(p, 0);
            if (c == quote) {
                lookahead_char = ' ';
                closed = true;
                break;
            }
            if (c == '\n' && continued) {
                // "_" and the white space after it end the line; the literal
                // goes on with the first character that is not white space.
                p = continuation;
                do
                    c = next_char();
                while (is_space(c));
                if (c == END_OF_INPUT) {
                    // The zero byte is stored again so that the text taken
                    // so far ends like every other text.
                    store_byte(p, 0);
                    break;
                }
                continued = false;
                // This character is taken into the literal whatever it is.
            } else {
                break;
            }
        }
        if (c == '_') {
            continuation = p;
            continued = true;
        } else if (!is_space(c)) {
            continued = false;
        }
        int code = c;
        if (c == '\\') {
            code = scan_escape(next_char());
            if (code == END_OF_INPUT) {
                c = END_OF_INPUT;
                store_byte(p, 0); // as above: end the partial text
                break;
            }
        }
        store_byte(p, code);
        c = next_char();
    }
    if (!closed) {
        error_at_token("unclosed quote");
        lookahead_char = c;
    }
    int length = static_cast<int>(p - start);
    uint16_t text = intern_text(length);
    bool is_string = quote == '"';
    token_leaf = make_node2(is_string ? NK_STR : NK_CSET, token_line, token_column, text,
                            static_cast<uint16_t>(length));
    return is_string ? TOKEN_STRINGLIT : TOKEN_CSETLIT;
}

// Operator starting with c; 0 when the characters form no operator.
[[gnu::noinline]] int scan_operator(int c) {
    const OperatorRow *row = &operator_table[operator_start_row[c & 255]];
    if (c == END_OF_INPUT) // only the start table's default row matches it
        row = &operator_table[operator_start_row[0]];
    for (;;) {
        switch (row->action) {
        case OP_NEXT:
            row = &operator_table[operator_subtable[row->target]];
            c = next_char();
            while (row->character != 0 && row->character != c)
                row++;
            continue;
        case OP_KEEP: lookahead_char = c; break;
        case OP_TAKE: lookahead_char = ' '; break;
        default:
            error_at_token("invalid character");
            lookahead_char = ' ';
            return 0;
        }
        token_leaf = make_node1(NK_OP, token_line, token_column, row->target);
        return row->target;
    }
}

// ---- the fast path ----
// Most tokens lie wholly inside the input buffer: blanks, comments,
// identifiers, reserved words, decimal integers, operators and plain string
// and cset literals are scanned there with a local position, line and column
// that follow next_char's rules byte for byte.  Whatever the fast path does
// not take (the end of the buffer, escapes and continued literals, reals and
// radix integers, invalid characters, a full string space) it leaves to the
// general scanner from the same point.  The end of the bytes in the buffer is
// read from input_end where it is needed, which keeps a register free.
struct FastPosition {
    const unsigned char *next; // next unread byte
    int16_t line;
    int16_t column;
};

// Takes the byte at pos.next, which must exist, as next_char would.
inline int fast_char(FastPosition &pos) {
    int c = *pos.next++;
    if (c >= ' ') {
        pos.column = static_cast<int16_t>(pos.column + 1);
        return c;
    }
    switch (c) {
    case '\b':
        if (pos.column != 0)
            pos.column = static_cast<int16_t>(pos.column - 1);
        break;
    case '\t': pos.column = static_cast<int16_t>((pos.column | 7) + 1); break;
    case '\n':
        pos.line = static_cast<int16_t>(pos.line + 1);
        pos.column = 0;
        break;
    default: pos.column = static_cast<int16_t>(pos.column + 1); break;
    }
    return c;
}

// Hands the position back to the general scanner, c its lookahead.
inline void fast_commit(const FastPosition &pos, int c) {
    input_next = pos.next;
    source_line = pos.line;
    source_column = pos.column;
    lookahead_char = c;
}

// The token that began at (line, column) takes the bytes from pos.next up to
// end, which hold no line end, tab or backspace: the token's position is
// set and pos moves past them.  Returns the line of the token before.
inline int16_t take_token_bytes(FastPosition &pos, const unsigned char *end, int16_t line,
                                int16_t column) {
    int16_t previous_line = token_line;
    token_line = line;
    token_column = column;
    pos.column = static_cast<int16_t>(pos.column + static_cast<int>(end - pos.next));
    pos.next = end;
    return previous_line;
}

// Whether a token's text of n bytes and its zero byte fits in string space.
inline bool text_fits(size_t n) {
    return string_free + n + 1 <= string_limit;
}

// The first word of a token's text of `length` bytes: its first byte c, then
// the bytes at from (in the input buffer, which has the room to read eight
// bytes anywhere), zeros after its end, as text_word forms it.
inline uint64_t token_word(int c, const unsigned char *from, size_t length) {
    uint64_t w =
        text_word(reinterpret_cast<const char *>(from), 8) << 8 | static_cast<unsigned char>(c);
    return length >= 8 ? w : w & ((uint64_t{1} << (8 * length)) - 1);
}

// The flags of identifiers and of the literals the fast path takes, known
// here so that those tokens need no table lookup: they begin and end an
// expression (tokens.def).
constexpr int LITERAL_FLAGS = TOKEN_BEGINS | TOKEN_ENDS;
namespace literal_flags_check {
[[maybe_unused]] constexpr int B = TOKEN_BEGINS;
[[maybe_unused]] constexpr int E = TOKEN_ENDS;
[[maybe_unused]] constexpr int BE = TOKEN_BEGINS | TOKEN_ENDS;
#define TOKEN_SPECIAL(id, code, name, flags)                                                       \
    static_assert(TOKEN_##id == TOKEN_EOF || (flags) == LITERAL_FLAGS,                             \
                  "identifiers and literals begin and end an expression");
#define TOKEN_RESERVED(id, spelling, flags)
#define TOKEN_OPERATOR(id, spelling, flags, binary, kind)
#include "lexer/tokens.def"
#undef TOKEN_SPECIAL
#undef TOKEN_RESERVED
#undef TOKEN_OPERATOR
} // namespace literal_flags_check

// For every first byte, bit n set when a reserved word of n letters begins
// with it (the same test as may_be_reserved), so the fast path tests an
// identifier in one lookup without a range test of its first byte.
constexpr std::array<uint16_t, 256> build_reserved_masks() {
    std::array<uint16_t, 256> masks{};
    const char *const words[] = {
#define TOKEN_SPECIAL(id, code, name, flags)
#define TOKEN_RESERVED(id, spelling, flags) spelling,
#define TOKEN_OPERATOR(id, spelling, flags, binary, kind)
#include "lexer/tokens.def"
#undef TOKEN_SPECIAL
#undef TOKEN_RESERVED
#undef TOKEN_OPERATOR
    };
    for (const char *word : words) {
        size_t length = 0;
        while (word[length] != 0)
            ++length;
        if (length < 16)
            masks[static_cast<unsigned char>(word[0])] |= static_cast<uint16_t>(1u << length);
    }
    return masks;
}
constexpr std::array<uint16_t, 256> reserved_masks = build_reserved_masks();
// The fast path takes a reserved word's last letter from the run after its
// first: every reserved word has two letters or more.
constexpr bool reserved_words_have_two_letters() {
    for (unsigned first = 0; first < 256; first++)
        if (reserved_masks[first] & 3)
            return false;
    return true;
}
static_assert(reserved_words_have_two_letters(), "a reserved word of one letter");
inline bool fast_may_be_reserved(unsigned char first, size_t length) {
    return length < 16 && (reserved_masks[first] >> length & 1) != 0;
}

// The end of the run of printable bytes (space and above, high bytes
// included) that starts at p in the input buffer: the first byte below a
// space, at the latest the zero byte after the bytes read.  Comment text is
// passed sixteen bytes a step where the machine has the vector compares: a
// step reads sixteen bytes from a position up to that zero byte, which the
// buffer's room after its block allows, and never passes the zero byte.
inline const unsigned char *printable_run_end(const unsigned char *p) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    for (;;) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // a byte is printable when max(byte, ' ') is the byte itself
        unsigned printable = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, space), bytes)));
        if (printable != 0xFFFF)
            return p + std::countr_one(printable);
        p += 16;
    }
#else
    while (*p >= ' ')
        ++p;
    return p;
#endif
}

// The end of the plain text of a literal that starts at p in the input
// buffer: the first byte that is below a space, its quote, a backslash or
// "_", at the latest the zero byte after the bytes read.  By sixteen bytes a
// step where the machine has the vector compares, as printable_run_end.
inline const unsigned char *plain_literal_end(const unsigned char *p, int quote) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i quotes = _mm_set1_epi8(static_cast<char>(quote));
    const __m128i backslashes = _mm_set1_epi8('\\');
    const __m128i underscores = _mm_set1_epi8('_');
    for (;;) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i printable = _mm_cmpeq_epi8(_mm_max_epu8(bytes, space), bytes);
        __m128i special = _mm_or_si128(
            _mm_cmpeq_epi8(bytes, quotes),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, backslashes), _mm_cmpeq_epi8(bytes, underscores)));
        unsigned plain =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, printable)));
        if (plain != 0xFFFF)
            return p + std::countr_one(plain);
        p += 16;
    }
#else
    while (*p >= ' ' && *p != quote && *p != '\\' && *p != '_')
        ++p;
    return p;
#endif
}

// Bytes an operator may need after its first character.
constexpr ptrdiff_t FAST_OPERATOR_ROOM = 8;

} // namespace

namespace {

inline void set_detour() {
    scanner_detour = token_held || has_pushed_back || lookahead_char == END_OF_INPUT;
}

// The token that waited behind an inserted semicolon.
int held_token() {
    token_held = false;
    int code = held_code;
    token_leaf = held_leaf;
    token_line = tree_line(held_leaf);
    token_column = tree_column(held_leaf);
    last_was_ender = held_ends;
    return code;
}

// A semicolon inserted before the token just scanned (with its flags),
// which waits.
[[gnu::noinline]] int insert_semicolon(int code, int flags, int16_t previous_line) {
    token_held = true;
    held_code = code;
    held_ends = (flags & TOKEN_ENDS) != 0;
    held_leaf = token_leaf;
    token_line = previous_line;
    token_column = 0;
    token_leaf = make_node1(NK_OP, token_line, 0, TOKEN_SEMICOL);
    scanner_detour = true;
    return TOKEN_SEMICOL;
}

// The general scanner, from where the fast path stopped: blanks, comments
// and tokens up to the next token, then the semicolon rule.
int general_scan(int newlines, bool in_comment) {
    int code = 0;
    int16_t previous_line;
    for (; code == 0; in_comment = false) {
        int c = lookahead_char;
        while (c != END_OF_INPUT && (in_comment || c == '#' || is_space(c))) {
            if (c == '\n') {
                newlines++;
                in_comment = false;
            } else if (c == '#') {
                in_comment = true;
            }
            // Runs of spaces, and the printable text of a comment, are
            // passed over in the buffer.
            if (in_comment)
                take_run([](unsigned char b) { return b >= ' '; });
            else
                take_run([](unsigned char b) { return b == ' '; });
            c = next_char();
        }
        previous_line = token_line;
        token_line = source_line;
        token_column = source_column;
        if (c == END_OF_INPUT) {
            token_leaf = TREE_NULL;
            last_was_ender = false;
            if (!eof_returned) {
                eof_returned = true;
                lookahead_char = END_OF_INPUT;
                return TOKEN_EOF;
            }
            // Ready for the next source.
            eof_returned = false;
            at_end_of_input = false;
            has_pushed_back = false;
            input_next = input_end = input_buffer;
            input_buffer[0] = 0; // the zero byte after no bytes
            lookahead_char = '\n';
            return TOKEN_ENDMARK;
        }
        uint8_t cls = char_class(c);
        if (cls & CC_IDENT_START)
            code = scan_identifier(c);
        else if (cls & CC_DIGIT)
            code = scan_number(c);
        else if (c == '"' || c == '\'')
            code = scan_quoted(c);
        else
            code = scan_operator(c);
    }
    int flags = token_flags(code);
    if (newlines > 0 && last_was_ender && (flags & TOKEN_BEGINS))
        return insert_semicolon(code, flags, previous_line);
    last_was_ender = (flags & TOKEN_ENDS) != 0;
    return code;
}

[[gnu::noinline]] int general_token(int newlines, bool in_comment) {
    int code = general_scan(newlines, in_comment);
    set_detour();
    return code;
}

// Whatever scanner_detour stands for.
[[gnu::noinline]] int detour_token() {
    if (token_held) {
        int code = held_token();
        set_detour();
        return code;
    }
    return general_token(0, false);
}

// ---- the fast path's ways out, each reached by a tail call ----

// The general scanner goes on from the position given, c in hand: the
// buffer ended (inside a comment when in_comment), or the token is one the
// fast path leaves to it.
[[gnu::noinline]] int leave_fast_path(const unsigned char *next, int16_t line, int16_t column,
                                      int c, int newlines, bool in_comment) {
    fast_commit({next, line, column}, c);
    return general_token(newlines, in_comment);
}

// An operator broken off where a longer one was begun, the position past
// it: reported as the general scanner reports it, which then goes on.
[[gnu::noinline]] int broken_operator(const unsigned char *next, int16_t line, int16_t column,
                                      int c, int newlines) {
    fast_commit({next, line, column}, c);
    error_at_token("invalid character");
    lookahead_char = ' ';
    return general_token(newlines, false);
}

// The semicolon rule at the end of a token.
inline int end_token(int code, int flags, int newlines, int16_t previous_line) {
    if (newlines > 0 && last_was_ender && (flags & TOKEN_BEGINS))
        return insert_semicolon(code, flags, previous_line);
    last_was_ender = (flags & TOKEN_ENDS) != 0;
    return code;
}

// An identifier or literal of the fast path whose text is new or longer
// than a word: copied into string space from the input buffer (the first
// byte c, for an identifier or integer, then the n bytes at from), interned
// out of line, then its leaf.
[[gnu::noinline]] int new_text_token(int code, int c, const unsigned char *from, size_t n,
                                     int newlines, int16_t previous_line) {
    char *text = string_base + string_free;
    if (code == TOKEN_IDENT || code == TOKEN_INTLIT)
        *text++ = static_cast<char>(c);
    std::memcpy(text, from, n);
    text[n] = 0;
    int length = static_cast<int>(text + n + 1 - (string_base + string_free));
    uint16_t name = intern_text(length);
    switch (code) {
    case TOKEN_IDENT: token_leaf = make_node1(NK_IDENT, token_line, token_column, name); break;
    case TOKEN_INTLIT: token_leaf = make_node1(NK_INT, token_line, token_column, name); break;
    default:
        token_leaf = make_node2(code == TOKEN_STRINGLIT ? NK_STR : NK_CSET, token_line,
                                token_column, name, static_cast<uint16_t>(length));
        break;
    }
    return end_token(code, LITERAL_FLAGS, newlines, previous_line);
}

// The position of the stored text of one word (length bytes with its zero
// byte, 1..8, as the word `word`), or -1 when it is not stored yet.
inline int stored_short_text(int length, uint64_t word) {
    return find_short_text(length, word, short_text_hash(length, word));
}

} // namespace

// The fast path: most tokens lie wholly inside the input buffer and are
// scanned here with a local position, their texts interned inline when they
// are stored already.  It calls nothing (but the fatal error of a full tree
// space), so that no call's registers are saved around its work; everything
// else (the end of the buffer, a held token, new and long texts, reals,
// radix integers, escapes, invalid characters, a full string space) leaves it
// by a tail call.
int next_token() {
    if (scanner_detour)
        return detour_token();
    FastPosition pos{input_next, source_line, source_column};
    int newlines = 0;
    int c = lookahead_char;
    uint8_t cls = byte_class(c);
    while (cls & CC_BLANK) {
        // A space, the most frequent blank, needs neither test below.
        if (c != ' ') {
            if (c == '#') {
                // The comment's printable text by runs, its other characters as
                // next_char takes them, up to the line end.
                for (;;) {
                    const unsigned char *run = printable_run_end(pos.next);
                    pos.column =
                        static_cast<int16_t>(pos.column + static_cast<int>(run - pos.next));
                    pos.next = run;
                    if (run == input_end) // the general scanner goes on in the comment
                        return leave_fast_path(pos.next, pos.line, pos.column, c, newlines, true);
                    c = fast_char(pos);
                    if (c == '\n')
                        break;
                }
            }
            if (c == '\n')
                newlines++;
        }
        // a run of spaces
        const unsigned char *run = pos.next;
        while (*run == ' ')
            ++run;
        pos.column = static_cast<int16_t>(pos.column + static_cast<int>(run - pos.next));
        pos.next = run;
        if (run == input_end) // the blank loop goes on (c is blank, so it loops again)
            return leave_fast_path(pos.next, pos.line, pos.column, c, newlines, false);
        c = fast_char(pos);
        cls = byte_class(c);
    }
    int16_t line = pos.line; // where the token begins
    int16_t column = pos.column;
    // A text stored already is found from the input buffer, without being
    // copied into string space: only a new one is stored.
    if (cls & CC_IDENT_START) {
        const unsigned char *from = pos.next;
        const unsigned char *run = from;
        while (byte_class(*run) & CC_IDENT)
            ++run;
        size_t rest = static_cast<size_t>(run - from);
        if (run == input_end || !text_fits(rest + 1))
            return leave_fast_path(pos.next, line, column, c, newlines, false);
        int16_t previous_line = take_token_bytes(pos, run, line, column);
        fast_commit(pos, fast_char(pos));
        size_t length = rest + 1;
        uint64_t low = token_word(c, from, length);
        if (fast_may_be_reserved(static_cast<unsigned char>(c), length)) {
            // Reserved words have two letters or more, so the last is in the run.
            uint64_t high =
                length > 8 ? text_word(reinterpret_cast<const char *>(from + 7), length - 8) : 0;
            int code = reserved_code(static_cast<unsigned char>(c), run[-1], length, low, high);
            if (code != 0) {
                token_leaf = make_node1(NK_RES, line, column, static_cast<uint16_t>(code));
                return end_token(code, token_flags_of_token(code), newlines, previous_line);
            }
        }
        int name = length < 8 ? stored_short_text(static_cast<int>(length + 1), low) : -1;
        if (name < 0)
            return new_text_token(TOKEN_IDENT, c, from, rest, newlines, previous_line);
        token_leaf = make_node1(NK_IDENT, line, column, static_cast<uint16_t>(name));
        return end_token(TOKEN_IDENT, LITERAL_FLAGS, newlines, previous_line);
    }
    if (cls & CC_DIGIT) {
        const unsigned char *from = pos.next;
        const unsigned char *run = from;
        while (byte_class(*run) & CC_DIGIT)
            ++run;
        size_t rest = static_cast<size_t>(run - from);
        if (run == input_end || *run == '.' || *run == 'e' || *run == 'E' || *run == 'r' ||
            *run == 'R' || !text_fits(rest + 1))
            return leave_fast_path(pos.next, line, column, c, newlines, false);
        int16_t previous_line = take_token_bytes(pos, run, line, column);
        fast_commit(pos, fast_char(pos));
        size_t length = rest + 1;
        int name = length < 8 ? stored_short_text(static_cast<int>(length + 1),
                                                  token_word(c, from, length))
                              : -1;
        if (name < 0)
            return new_text_token(TOKEN_INTLIT, c, from, rest, newlines, previous_line);
        token_leaf = make_node1(NK_INT, line, column, static_cast<uint16_t>(name));
        return end_token(TOKEN_INTLIT, LITERAL_FLAGS, newlines, previous_line);
    }
    if (c == '"' || c == '\'') {
        // A literal closed on its line without escapes, tabs or other
        // control characters, and without "_" (which may continue it).
        const unsigned char *from = pos.next;
        const unsigned char *run = plain_literal_end(from, c);
        size_t n = static_cast<size_t>(run - from);
        if (run == input_end || *run != c || !text_fits(n))
            return leave_fast_path(pos.next, line, column, c, newlines, false);
        int16_t previous_line = take_token_bytes(pos, run + 1, line, column);
        fast_commit(pos, ' ');
        int code = c == '"' ? TOKEN_STRINGLIT : TOKEN_CSETLIT;
        int length = static_cast<int>(n + 1);
        int name =
            length <= 8
                ? stored_short_text(length, text_word(reinterpret_cast<const char *>(from), n))
                : -1;
        if (name < 0)
            return new_text_token(code, c, from, n, newlines, previous_line);
        token_leaf = make_node2(code == TOKEN_STRINGLIT ? NK_STR : NK_CSET, line, column,
                                static_cast<uint16_t>(name), static_cast<uint16_t>(length));
        return end_token(code, LITERAL_FLAGS, newlines, previous_line);
    }
    if (input_end - pos.next < FAST_OPERATOR_ROOM)
        return leave_fast_path(pos.next, line, column, c, newlines, false);
    const OperatorRow *row = &operator_table[operator_start_row[c]];
    if (row->action == OP_INVALID)
        return leave_fast_path(pos.next, line, column, c, newlines, false);
    int16_t previous_line = token_line;
    token_line = line;
    token_column = column;
    while (row->action == OP_NEXT) {
        row = &operator_table[operator_subtable[row->target]];
        c = fast_char(pos);
        while (row->character != 0 && row->character != c)
            row++;
    }
    if (row->action == OP_INVALID) // a longer operator broken off
        return broken_operator(pos.next, pos.line, pos.column, c, newlines);
    fast_commit(pos, row->action == OP_KEEP ? c : ' ');
    int code = row->target;
    token_leaf = make_node1(NK_OP, line, column, static_cast<uint16_t>(code));
    return end_token(code, token_flags_of_token(code), newlines, previous_line);
}

void reset_scanner() {
    source_line = 1;
    source_column = 0;
    token_line = token_column = 0;
    token_leaf = TREE_NULL;
    lookahead_char = '\n';
    pushed_back_char = 0;
    has_pushed_back = false;
    at_end_of_input = false;
    token_held = false;
    held_code = 0;
    held_leaf = TREE_NULL;
    held_ends = false;
    last_was_ender = false;
    eof_returned = false;
    scanner_detour = false;
    input_next = input_end = input_buffer;
    input_buffer[0] = 0; // the zero byte after no bytes
}
