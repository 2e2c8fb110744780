// Operator tables: the instructions written for binary, augmented and prefix
// operators, looked up by the operator's token code.
#include "codegen/codegen.h"

#include "driver/diagnostics.h"
#include "lexer/tokens.h"

namespace {

constexpr int FIRST_OPERATOR = TOKEN_ASSIGN;  // the first operator token
constexpr int LAST_OPERATOR = TOKEN_AUGUNION; // the last one

// One row per operator token, in code order.  `binary` is the instruction of the
// operator used between two operands (for an augmented token, the instruction of
// its operator, followed by asgn); `prefix` is set for the tokens that may stand
// before an operand: a one-character prefix operator or a run of them.
struct InstructionRow {
    int code;
    const char *text;   // printed name of the token
    const char *binary; // instruction, or nullptr when not a binary operator
    bool augmented;     // the binary instruction is followed by asgn
    bool prefix;        // each character of `text` is a prefix operator
};

constexpr InstructionRow instruction_rows[] = {
    {TOKEN_ASSIGN,     ":=",     "asgn",    false, false},
    {TOKEN_AT,         "@",      nullptr,   false, false},
    {TOKEN_AUGAT,      "@:=",    nullptr,   false, false},
    {TOKEN_AUGAND,     "&:=",    nullptr,   false, false},
    {TOKEN_AUGEQ,      "=:=",    "numeq",   true,  false},
    {TOKEN_AUGEQUIV,   "===:=",  "eqv",     true,  false},
    {TOKEN_AUGGE,      ">=:=",   "numge",   true,  false},
    {TOKEN_AUGGT,      ">:=",    "numgt",   true,  false},
    {TOKEN_AUGLE,      "<=:=",   "numle",   true,  false},
    {TOKEN_AUGLT,      "<:=",    "numlt",   true,  false},
    {TOKEN_AUGNE,      "~=:=",   "numne",   true,  false},
    {TOKEN_AUGNEQUIV,  "~===:=", "neqv",    true,  false},
    {TOKEN_AUGSEQ,     "==:=",   "lexeq",   true,  false},
    {TOKEN_AUGSGE,     ">>=:=",  "lexge",   true,  false},
    {TOKEN_AUGSGT,     ">>:=",   "lexgt",   true,  false},
    {TOKEN_AUGSLE,     "<<=:=",  "lexle",   true,  false},
    {TOKEN_AUGSLT,     "<<:=",   "lexlt",   true,  false},
    {TOKEN_AUGSNE,     "~==:=",  "lexne",   true,  false},
    {TOKEN_BACKSLASH,  "\\",     nullptr,   false, true },
    {TOKEN_BANG,       "!",      nullptr,   false, true },
    {TOKEN_BAR,        "|",      nullptr,   false, false},
    {TOKEN_CARET,      "^",      "power",   false, true },
    {TOKEN_AUGCARET,   "^:=",    "power",   true,  false},
    {TOKEN_COLON,      ":",      nullptr,   false, false},
    {TOKEN_COMMA,      ",",      nullptr,   false, false},
    {TOKEN_CONCAT,     "||",     "cat",     false, false},
    {TOKEN_AUGCONCAT,  "||:=",   "cat",     true,  false},
    {TOKEN_CONJUNC,    "&",      nullptr,   false, false},
    {TOKEN_DIFF,       "--",     "diff",    false, true },
    {TOKEN_AUGDIFF,    "--:=",   "diff",    true,  false},
    {TOKEN_DOT,        ".",      nullptr,   false, true },
    {TOKEN_EQUIV,      "===",    "eqv",     false, true },
    {TOKEN_INTER,      "**",     "inter",   false, true },
    {TOKEN_AUGINTER,   "**:=",   "inter",   true,  false},
    {TOKEN_LBRACE,     "{",      nullptr,   false, false},
    {TOKEN_LBRACK,     "[",      "subsc",   false, false},
    {TOKEN_LCONCAT,    "|||",    "lconcat", false, false},
    {TOKEN_AUGLCONCAT, "|||:=",  "lconcat", true,  false},
    {TOKEN_SEQ,        "==",     "lexeq",   false, true },
    {TOKEN_SGE,        ">>=",    "lexge",   false, false},
    {TOKEN_SGT,        ">>",     "lexgt",   false, false},
    {TOKEN_SLE,        "<<=",    "lexle",   false, false},
    {TOKEN_SLT,        "<<",     "lexlt",   false, false},
    {TOKEN_SNE,        "~==",    "lexne",   false, true },
    {TOKEN_LPAREN,     "(",      nullptr,   false, false},
    {TOKEN_MCOLON,     "-:",     nullptr,   false, false},
    {TOKEN_MINUS,      "-",      "minus",   false, true },
    {TOKEN_AUGMINUS,   "-:=",    "minus",   true,  false},
    {TOKEN_MOD,        "%",      "mod",     false, false},
    {TOKEN_AUGMOD,     "%:=",    "mod",     true,  false},
    {TOKEN_NEQUIV,     "~===",   "neqv",    false, true },
    {TOKEN_NMEQ,       "=",      "numeq",   false, true },
    {TOKEN_NMGE,       ">=",     "numge",   false, false},
    {TOKEN_NMGT,       ">",      "numgt",   false, false},
    {TOKEN_NMLE,       "<=",     "numle",   false, false},
    {TOKEN_NMLT,       "<",      "numlt",   false, false},
    {TOKEN_NMNE,       "~=",     "numne",   false, true },
    {TOKEN_PCOLON,     "+:",     nullptr,   false, false},
    {TOKEN_PLUS,       "+",      "plus",    false, true },
    {TOKEN_AUGPLUS,    "+:=",    "plus",    true,  false},
    {TOKEN_QMARK,      "?",      nullptr,   false, true },
    {TOKEN_RBRACE,     "}",      nullptr,   false, false},
    {TOKEN_RBRACK,     "]",      nullptr,   false, false},
    {TOKEN_REVASSIGN,  "<-",     "rasgn",   false, false},
    {TOKEN_REVSWAP,    "<->",    "rswap",   false, false},
    {TOKEN_RPAREN,     ")",      nullptr,   false, false},
    {TOKEN_AUGQMARK,   "?:=",    nullptr,   false, false},
    {TOKEN_SEMICOL,    ";",      nullptr,   false, false},
    {TOKEN_SLASH,      "/",      "div",     false, true },
    {TOKEN_AUGSLASH,   "/:=",    "div",     true,  false},
    {TOKEN_STAR,       "*",      "mult",    false, true },
    {TOKEN_AUGSTAR,    "*:=",    "mult",    true,  false},
    {TOKEN_SWAP,       ":=:",    "swap",    false, false},
    {TOKEN_TILDE,      "~",      nullptr,   false, true },
    {TOKEN_UNION,      "++",     "unioncs", false, true },
    {TOKEN_AUGUNION,   "++:=",   "unioncs", true,  false},
};

constexpr bool rows_in_code_order() {
    int expected = FIRST_OPERATOR;
    for (const InstructionRow &row : instruction_rows)
        if (row.code != expected++)
            return false;
    return expected == LAST_OPERATOR + 1;
}
static_assert(rows_in_code_order(), "instruction_rows must hold codes 292..367 in order");

// The instruction of each one-character prefix operator.
constexpr const char *prefix_instruction(char c) {
    switch (c) {
    case '\\': return "nonnull";
    case '!': return "bang";
    case '^': return "refresh";
    case '.': return "value";
    case '-': return "neg";
    case '=': return "tabmat";
    case '+': return "number";
    case '?': return "random";
    case '/': return "null";
    case '*': return "size";
    case '~': return "compl";
    default: return nullptr;
    }
}

const InstructionRow *find_row(int token) {
    if (token < FIRST_OPERATOR || token > LAST_OPERATOR)
        return nullptr;
    return &instruction_rows[token - FIRST_OPERATOR];
}

constexpr bool prefix_rows_are_operator_runs() {
    for (const InstructionRow &row : instruction_rows) {
        if (!row.prefix)
            continue;
        for (const char *p = row.text; *p != '\0'; ++p)
            if (prefix_instruction(*p) == nullptr)
                return false;
    }
    return true;
}
static_assert(prefix_rows_are_operator_runs(),
              "every character of a prefix token has an instruction");

} // namespace

void binop(int token) {
    const InstructionRow *row = find_row(token);
    if (row == nullptr || row->binary == nullptr) {
        out_op_int("?binop", token);
        codegen_fatal("binop: undefined binary operator");
    }
    out_op(row->binary);
    if (row->augmented)
        out_op("asgn");
}

void unopa(int token) {
    const InstructionRow *row = find_row(token);
    if (row == nullptr || !row->prefix)
        codegen_fatal("unopa: undefined unary operator");
    for (const char *p = row->text; *p != '\0'; ++p)
        out_op("pnull");
}

// A run of prefix characters applies its last character first: ~== e is ~(=(=e)).
void unopb(int token) {
    const InstructionRow *row = find_row(token);
    if (row == nullptr || !row->prefix) {
        out_op_int("?unop", token);
        codegen_fatal("unopb: undefined unary operator");
    }
    const char *first = row->text;
    const char *p = first;
    while (p[1] != '\0')
        ++p;
    for (;; --p) {
        out_op(prefix_instruction(*p));
        if (p == first)
            break;
    }
}
