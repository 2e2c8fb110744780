// Token codes, the token table and the operator matcher of the scanner.
#pragma once
#include <cstddef>
#include <cstdint>

// Token codes.  0 ends the token stream after end-of-file; 256 is the
// parser's error token; real tokens run from 257 to 367 without gaps.
enum TokenCode : uint16_t {
    TOKEN_ENDMARK = 0,
    TOKEN_ERROR = 256,
    TOKEN_CSETLIT = 257,
    TOKEN_EOF = 258,
    TOKEN_IDENT = 259,
    TOKEN_INTLIT = 260,
    TOKEN_REALLIT = 261,
    TOKEN_STRINGLIT = 262,
    // reserved words, in alphabetical order
    TOKEN_BREAK = 263,
    TOKEN_BY,
    TOKEN_CASE,
    TOKEN_CREATE,
    TOKEN_DEFAULT,
    TOKEN_DO,
    TOKEN_DYNAMIC,
    TOKEN_ELSE,
    TOKEN_END,
    TOKEN_EVERY,
    TOKEN_FAIL,
    TOKEN_GLOBAL,
    TOKEN_IF,
    TOKEN_INITIAL,
    TOKEN_LINK,
    TOKEN_LOCAL,
    TOKEN_NEXT,
    TOKEN_NOT,
    TOKEN_OF,
    TOKEN_PROCEDURE,
    TOKEN_RECORD,
    TOKEN_REPEAT,
    TOKEN_RETURN,
    TOKEN_STATIC,
    TOKEN_SUSPEND,
    TOKEN_THEN,
    TOKEN_TO,
    TOKEN_UNTIL,
    TOKEN_WHILE = 291,
    // operators
    TOKEN_ASSIGN = 292,   // :=
    TOKEN_AT,             // @
    TOKEN_AUGAT,          // @:=
    TOKEN_AUGAND,         // &:=
    TOKEN_AUGEQ,          // =:=
    TOKEN_AUGEQUIV,       // ===:=
    TOKEN_AUGGE,          // >=:=
    TOKEN_AUGGT,          // >:=
    TOKEN_AUGLE,          // <=:=
    TOKEN_AUGLT,          // <:=
    TOKEN_AUGNE,          // ~=:=
    TOKEN_AUGNEQUIV,      // ~===:=
    TOKEN_AUGSEQ,         // ==:=
    TOKEN_AUGSGE,         // >>=:=
    TOKEN_AUGSGT,         // >>:=
    TOKEN_AUGSLE,         // <<=:=
    TOKEN_AUGSLT,         // <<:=
    TOKEN_AUGSNE,         // ~==:=
    TOKEN_BACKSLASH,      // the backslash
    TOKEN_BANG,           // !
    TOKEN_BAR,            // |
    TOKEN_CARET,          // ^
    TOKEN_AUGCARET,       // ^:=
    TOKEN_COLON,          // :
    TOKEN_COMMA,          // ,
    TOKEN_CONCAT,         // ||
    TOKEN_AUGCONCAT,      // ||:=
    TOKEN_CONJUNC,        // &
    TOKEN_DIFF,           // --
    TOKEN_AUGDIFF,        // --:=
    TOKEN_DOT,            // .
    TOKEN_EQUIV,          // ===
    TOKEN_INTER,          // **
    TOKEN_AUGINTER,       // **:=
    TOKEN_LBRACE,         // {
    TOKEN_LBRACK,         // [
    TOKEN_LCONCAT,        // |||
    TOKEN_AUGLCONCAT,     // |||:=
    TOKEN_SEQ,            // ==
    TOKEN_SGE,            // >>=
    TOKEN_SGT,            // >>
    TOKEN_SLE,            // <<=
    TOKEN_SLT,            // <<
    TOKEN_SNE,            // ~==
    TOKEN_LPAREN,         // (
    TOKEN_MCOLON,         // -:
    TOKEN_MINUS,          // -
    TOKEN_AUGMINUS,       // -:=
    TOKEN_MOD,            // %
    TOKEN_AUGMOD,         // %:=
    TOKEN_NEQUIV,         // ~===
    TOKEN_NMEQ,           // =
    TOKEN_NMGE,           // >=
    TOKEN_NMGT,           // >
    TOKEN_NMLE,           // <=
    TOKEN_NMLT,           // <
    TOKEN_NMNE,           // ~=
    TOKEN_PCOLON,         // +:
    TOKEN_PLUS,           // +
    TOKEN_AUGPLUS,        // +:=
    TOKEN_QMARK,          // ?
    TOKEN_RBRACE,         // }
    TOKEN_RBRACK,         // ]
    TOKEN_REVASSIGN,      // <-
    TOKEN_REVSWAP,        // <->
    TOKEN_RPAREN,         // )
    TOKEN_AUGQMARK,       // ?:=
    TOKEN_SEMICOL,        // ;
    TOKEN_SLASH,          // /
    TOKEN_AUGSLASH,       // /:=
    TOKEN_STAR,           // *
    TOKEN_AUGSTAR,        // *:=
    TOKEN_SWAP,           // :=:
    TOKEN_TILDE,          // ~
    TOKEN_UNION,          // ++
    TOKEN_AUGUNION = 367, // ++:=
};
static_assert(TOKEN_WHILE == 291 && TOKEN_AUGUNION == 367, "token codes out of order");

constexpr int TOKEN_FIRST = 257; // lowest real token code
constexpr int TOKEN_LAST = 367;  // highest real token code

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
