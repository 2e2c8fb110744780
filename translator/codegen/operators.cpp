// Operator tables: the instructions written for binary, augmented and prefix
// operators, looked up by the operator's token code.
#include "codegen/codegen.h"

#include "driver/diagnostics.h"
#include "lexer/tokens.h"

namespace {

constexpr int FIRST_OPERATOR = TOKEN_ASSIGN;  // the first operator token
constexpr int LAST_OPERATOR = TOKEN_AUGUNION; // the last one

// The part an operator token plays here (the kind column of tokens.def).
enum OperatorKind : uint8_t { OPK_PLAIN, OPK_BINARY, OPK_AUGMENTED, OPK_PREFIX, OPK_BOTH };

// One row per operator token, in code order, from tokens.def.  `binary` is
// the instruction of the operator used between two operands (for an augmented
// token, the instruction of its operator, followed by asgn); `prefix` is set
// for the tokens that may stand before an operand: a one-character prefix
// operator or a run of them, whose characters are the token's spelling.
struct InstructionRow {
    int code;
    const char *text;   // the token's spelling
    Instruction binary; // INSTR_NONE when not a binary operator
    bool augmented;     // the binary instruction is followed by asgn
    bool prefix;        // each character of `text` is a prefix operator
};

// clang-format off
constexpr InstructionRow instruction_rows[] = {
#define TOKEN_SPECIAL(id, code, name, flags)
#define TOKEN_RESERVED(id, spelling, flags)
#define TOKEN_OPERATOR(id, spelling, flags, binary, kind)                        \
    {TOKEN_##id, spelling, INSTR_##binary, OPK_##kind == OPK_AUGMENTED,         \
     OPK_##kind == OPK_PREFIX || OPK_##kind == OPK_BOTH},
#include "lexer/tokens.def"
#undef TOKEN_SPECIAL
#undef TOKEN_RESERVED
#undef TOKEN_OPERATOR
};
// clang-format on

constexpr bool rows_in_code_order() {
    int expected = FIRST_OPERATOR;
    for (const InstructionRow &row : instruction_rows)
        if (row.code != expected++)
            return false;
    return expected == LAST_OPERATOR + 1;
}
static_assert(rows_in_code_order(), "instruction_rows must hold codes 292..367 in order");

// A row's kind and its instruction agree: exactly the binary, augmented and
// both-ways operators name an instruction.
constexpr bool kinds_match_instructions() {
#define TOKEN_SPECIAL(id, code, name, flags)
#define TOKEN_RESERVED(id, spelling, flags)
#define TOKEN_OPERATOR(id, spelling, flags, binary, kind)                                          \
    if ((INSTR_##binary == INSTR_NONE) != (OPK_##kind == OPK_PLAIN || OPK_##kind == OPK_PREFIX))   \
        return false;
#include "lexer/tokens.def"
#undef TOKEN_SPECIAL
#undef TOKEN_RESERVED
#undef TOKEN_OPERATOR
    return true;
}
static_assert(kinds_match_instructions(),
              "tokens.def: an operator's kind and instruction disagree");

// The instruction of each one-character prefix operator.
constexpr Instruction prefix_instruction(char c) {
    switch (c) {
    case '\\': return INSTR_NONNULL;
    case '!': return INSTR_BANG;
    case '^': return INSTR_REFRESH;
    case '.': return INSTR_VALUE;
    case '-': return INSTR_NEG;
    case '=': return INSTR_TABMAT;
    case '+': return INSTR_NUMBER;
    case '?': return INSTR_RANDOM;
    case '/': return INSTR_IS_NULL;
    case '*': return INSTR_SIZE;
    case '~': return INSTR_COMPL;
    default: return INSTR_NONE;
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
            if (prefix_instruction(*p) == INSTR_NONE)
                return false;
    }
    return true;
}
static_assert(prefix_rows_are_operator_runs(),
              "every character of a prefix token has an instruction");

} // namespace

void binop(int token) {
    const InstructionRow *row = find_row(token);
    if (row == nullptr || row->binary == INSTR_NONE) {
        out_op_int(INSTR_UNDEFINED_BINOP, token);
        codegen_fatal("binop: undefined binary operator");
    }
    out_op(row->binary);
    if (row->augmented)
        out_op(INSTR_ASGN);
}

void unopa(int token) {
    const InstructionRow *row = find_row(token);
    if (row == nullptr || !row->prefix)
        codegen_fatal("unopa: undefined unary operator");
    for (const char *p = row->text; *p != '\0'; ++p)
        out_op(INSTR_PNULL);
}

// A run of prefix characters applies its last character first: ~== e is ~(=(=e)).
void unopb(int token) {
    const InstructionRow *row = find_row(token);
    if (row == nullptr || !row->prefix) {
        out_op_int(INSTR_UNDEFINED_UNOP, token);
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
