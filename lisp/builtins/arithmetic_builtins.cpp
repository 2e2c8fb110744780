// Built-ins of integer arithmetic, bit operations, sign and parity tests and comparisons.
//
// Integers are signed 16-bit and wrap.  Every step is computed in int from
// operands in the 16-bit range (no sum, difference or product of two such
// values can overflow an int) and the result is brought back into the range
// at once, so a chain of operations never leaves it.
#include <cstdint>
#include <cstring>

#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

namespace {

// The low 16 bits of v as a signed value (conversion to a narrower signed
// type is modulo 2^16).
inline int wrap_int16(int v) {
    return static_cast<std::int16_t>(v);
}

// a / c (remainder false) or a % c for a divisor c that is not zero: a
// divisor of -1 is taken apart from the native division, so the quotient
// is the negation (-32768 stays -32768) and the remainder 0; otherwise
// truncated toward zero, the remainder with the sign of the dividend.
inline int divide_nonzero(bool remainder, int a, int c) {
    if (c == -1)
        return remainder ? 0 : wrap_int16(-a);
    return remainder ? a % c : a / c;
}

// One combining step of arith_fold; a and c lie in the 16-bit range.
inline int combine(char op, int a, int c) {
    switch (op) {
    case '+': return wrap_int16(a + c);
    case '-': return wrap_int16(a - c);
    case '*': return wrap_int16(a * c);
    case '/':
    case '%':
        // A zero divisor is an ordinary error (the break loop may open).
        if (c == 0)
            lisp_error("division by zero");
        return divide_nonzero(op == '%', a, c);
    case 'm': return c < a ? c : a;
    case 'M': return c > a ? c : a;
    case '&': return a & c;
    case '|': return a | c;
    case '^': return a ^ c;
    default: return a;
    }
}

// Folds the integer arguments left to right with op; (- n) negates and a
// single argument is otherwise returned unchanged.  Works as it fetches.
Node *arith_fold(Node *args, char op) {
    int value = next_arg_of_type(INT, &args)->int_value;
    if (op == '-' && !args)
        value = wrap_int16(-value);
    while (args)
        value = combine(op, value, next_arg_of_type(INT, &args)->int_value);
    return new_int(value);
}

// Whether op divides, and so meets a zero divisor as a fault.
constexpr bool divides(char op) {
    return op == '/' || op == '%';
}

// The last step of a fixed call of a fold: the partial result value
// combined with the operand b, checked first (an integer, and no zero
// divisor), as the list's fetch checks it.
inline Node *arith_last_step(int value, Node *b, char op) {
    if (!is_int(b)) [[unlikely]]
        return report_not_an_integer(b);
    int y = b->int_value;
    if (divides(op) && y == 0) [[unlikely]]
        return report_division_by_zero();
    return new_int(combine(op, value, y));
}

// A fixed call of a fold: two integers, checked in turn, combined once.
inline Node *arith_pair(Node *a, Node *b, char op) {
    if (!is_int(a)) [[unlikely]]
        return report_not_an_integer(a);
    return arith_last_step(a->int_value, b, op);
}

// A fixed call of a fold of three integers: each is checked as the list's
// fetch meets it, so a division fault of the first step comes before a type
// fault of the third argument, as in arith_fold.  The partial result stays
// an int; only the result becomes a node.
inline Node *arith_triple(Node *a, Node *b, Node *c, char op) {
    if (!is_int(a)) [[unlikely]]
        return report_not_an_integer(a);
    if (!is_int(b)) [[unlikely]]
        return report_not_an_integer(b);
    int y = b->int_value;
    if (divides(op) && y == 0) [[unlikely]]
        return report_division_by_zero();
    return arith_last_step(combine(op, a->int_value, y), c, op);
}

// One integer argument: + and - add and subtract one, A is the absolute
// value (-32768 stays -32768), ~ the bitwise complement.
inline Node *arith_unary_of(int value, char op) {
    switch (op) {
    case '+': value = wrap_int16(value + 1); break;
    case '-': value = wrap_int16(value - 1); break;
    case 'A': value = wrap_int16(value < 0 ? -value : value); break;
    case '~': value = wrap_int16(~value); break;
    default: break;
    }
    return new_int(value);
}

// A fixed call of one integer argument.
inline Node *arith_unary_fixed(Node *a, char op) {
    if (!is_int(a)) [[unlikely]]
        return report_not_an_integer(a);
    return arith_unary_of(a->int_value, op);
}

Node *arith_unary(Node *args, char op) {
    int value = next_arg_of_type(INT, &args)->int_value;
    no_more_args(args);
    return arith_unary_of(value, op);
}

// One integer argument; t when the sign or parity condition of op holds.
inline Node *arith_test_of(int value, char op) {
    bool holds = false;
    switch (op) {
    case '-': holds = value < 0; break;
    case 'Z': holds = value == 0; break;
    case '+': holds = value > 0; break;
    case 'E': holds = (value & 1) == 0; break; // the lowest bit, so -3 is odd
    case 'O': holds = (value & 1) != 0; break;
    default: break;
    }
    return holds ? true_symbol : nullptr;
}

// A fixed call of a sign or parity test.
inline Node *arith_test_fixed(Node *a, char op) {
    if (!is_int(a)) [[unlikely]]
        return report_not_an_integer(a);
    return arith_test_of(a->int_value, op);
}

Node *arith_test(Node *args, char op) {
    int value = next_arg_of_type(INT, &args)->int_value;
    no_more_args(args);
    return arith_test_of(value, op);
}

// Comparison classes of the total order on nodes: integers by value, then
// strings by text, then every other node (nil first) by its place in node
// memory.  Ranking the classes first keeps the order transitive across
// mixed pairs, which an order by place alone would not be once integers
// are ordered by value.
enum CompareClass : int {
    COMPARE_INT = 0,
    COMPARE_STR = 1,
    COMPARE_OTHER = 2,
};

inline int compare_class(const Node *n) {
    if (is_int(n))
        return COMPARE_INT;
    if (is_string(n))
        return COMPARE_STR;
    return COMPARE_OTHER;
}

// Negative, zero or positive as a comes before, with or after b.  Only
// integers of one value, strings of one text and identical nodes compare
// equal.
int compare_nodes(const Node *a, const Node *b) {
    int class_a = compare_class(a);
    int class_b = compare_class(b);
    if (class_a != class_b)
        return class_a - class_b;
    switch (class_a) {
    case COMPARE_INT: return a->int_value - b->int_value;
    case COMPARE_STR: {
        const char *x = a->string_text ? a->string_text : "";
        const char *y = b->string_text ? b->string_text : "";
        return std::strcmp(x, y); // byte by byte, as unsigned bytes
    }
    default: {
        // Nodes never move, so a node keeps its place for its whole life.
        auto x = reinterpret_cast<std::uintptr_t>(a);
        auto y = reinterpret_cast<std::uintptr_t>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}

// Whether an order (negative, zero or positive) satisfies op (see compare_pair).
inline bool order_holds(int order, char op) {
    switch (op) {
    case '<': return order < 0;
    case 'L': return order <= 0;
    case '=': return order == 0;
    case '#': return order != 0;
    case 'G': return order >= 0;
    case '>': return order > 0;
    default: return false;
    }
}

// Exactly two arguments of any type; t when their order satisfies op:
// < less, L less or equal, = equal, # not equal, G greater or equal, > greater.
[[gnu::noinline]] Node *compare_pair(Node *a, Node *b, char op) {
    return order_holds(compare_nodes(a, b), op) ? true_symbol : nullptr;
}

Node *compare_values(Node *args, char op) {
    Node *a = next_arg(&args);
    Node *b = next_arg(&args);
    no_more_args(args);
    return compare_pair(a, b, op);
}

// A pair that is not two integers, checked and compared as the list path
// does.
[[gnu::noinline]] Node *compare_checked(Node *a, Node *b, char op) {
    positional(a);
    positional(b);
    return compare_pair(a, b, op);
}

// Two integers, neither of which can be a keyword, are ordered by value at
// once; any other pair goes to compare_checked, in tail position.
inline Node *compare_fixed(Node *a, Node *b, char op) {
    if (is_int(a) && is_int(b)) [[likely]]
        return order_holds(a->int_value - b->int_value, op) ? true_symbol : nullptr;
    return compare_checked(a, b, op);
}

// ---- Integer operations computed in place (see int_operation_in_place) --

// The codes of the integer operations (see SUBR_INT_OPERATION): the folds
// first, up to INT_OPERATION_LAST_FOLD, then the comparisons.
enum IntOperation : int {
    INT_OPERATION_ADD = 1,
    INT_OPERATION_SUBTRACT,
    INT_OPERATION_MULTIPLY,
    INT_OPERATION_DIVIDE,
    INT_OPERATION_REM,
    INT_OPERATION_LAST_FOLD = INT_OPERATION_REM,
    // The comparisons, which give no integer, in the order of
    // int_operation_compare_op.
    INT_OPERATION_LESS,
    INT_OPERATION_LESS_EQUAL,
    INT_OPERATION_EQUAL_TO,
    INT_OPERATION_NOT_EQUAL,
    INT_OPERATION_GREATER_EQUAL,
    INT_OPERATION_GREATER,
};

// The order_holds letter of each comparison, from INT_OPERATION_LESS on.
constexpr char int_operation_compare_op[] = "<L=#G>";

// How deep calls of folds nested in an argument form are computed in place.
constexpr int INT_OPERATION_DEPTH = 3;

struct IntOperationEntry {
    BuiltinHandler handler; // the list handler of the built-in
    int code;
};

// clang-format off
const IntOperationEntry int_operation_table[] = {
    {builtin_add,           INT_OPERATION_ADD},
    {builtin_subtract,      INT_OPERATION_SUBTRACT},
    {builtin_multiply,      INT_OPERATION_MULTIPLY},
    {builtin_divide,        INT_OPERATION_DIVIDE},
    {builtin_rem,           INT_OPERATION_REM},
    {builtin_less,          INT_OPERATION_LESS},
    {builtin_less_equal,    INT_OPERATION_LESS_EQUAL},
    {builtin_equal_to,      INT_OPERATION_EQUAL_TO},
    {builtin_not_equal,     INT_OPERATION_NOT_EQUAL},
    {builtin_greater_equal, INT_OPERATION_GREATER_EQUAL},
    {builtin_greater,       INT_OPERATION_GREATER},
    {nullptr,               0},
};
// clang-format on

// One step of the fold of code op, as combine makes it; false, with
// nothing computed, for a zero divisor (the usual path reports it).
[[gnu::always_inline]] inline bool int_operation_step(int op, int a, int b, int &out) {
    switch (op) {
    case INT_OPERATION_ADD: out = wrap_int16(a + b); return true;
    case INT_OPERATION_SUBTRACT: out = wrap_int16(a - b); return true;
    case INT_OPERATION_MULTIPLY: out = wrap_int16(a * b); return true;
    case INT_OPERATION_DIVIDE:
    case INT_OPERATION_REM:
        if (b == 0)
            return false;
        out = divide_nonzero(op == INT_OPERATION_REM, a, b);
        return true;
    default: return false;
    }
}

template <int Depth>
bool pure_int_call(Node *form, int &out);

// The value of an argument form, when it is an integer that evaluating the
// form gives without running anything while the attention word is clear:
// an integer, a symbol whose value is one (evaluate reads a bound symbol's
// value cell then, and an unbound one holds a symbol), or, while Depth
// lasts, a call of a fold computed in place.
template <int Depth>
[[gnu::always_inline]] inline bool pure_int_operand(Node *form, int &out) {
    if (!form)
        return false;
    if (form->tag == INT) {
        out = form->int_value;
        return true;
    }
    if (form->tag == SYM) {
        Node *value = form->value;
        if (!value || value->tag != INT)
            return false;
        out = value->int_value;
        return true;
    }
    if constexpr (Depth > 0)
        return form->tag == LIST && pure_int_call<Depth - 1>(form, out);
    return false;
}

// A call of a fold with exactly two or three argument forms, all of them
// pure operands, whose function position evaluate would read as a bound
// symbol's value: its value without a node.  Its forms are read as the
// usual path reads them, a cons at a time.
template <int Depth>
[[gnu::always_inline]] inline bool pure_int_call_here(Node *form, int &out) {
    Node *head = form->car;
    if (!head || head->tag != SYM)
        return false;
    Node *fn = head->value;
    if (!fn || fn->tag != SUBR || !(fn->subr_flags & SUBR_INT_OPERATION))
        return false;
    int op = static_cast<int>(fn->name_prefix);
    if (op > INT_OPERATION_LAST_FOLD)
        return false;
    Node *forms = form->cdr;
    int a, b;
    if (!is_cons(forms) || !pure_int_operand<Depth>(forms->car, a))
        return false;
    Node *rest = forms->cdr;
    if (!is_cons(rest) || !pure_int_operand<Depth>(rest->car, b) ||
        !int_operation_step(op, a, b, a))
        return false;
    rest = rest->cdr;
    if (rest && (!is_cons(rest) || rest->cdr || !pure_int_operand<Depth>(rest->car, b) ||
                 !int_operation_step(op, a, b, a)))
        return false;
    out = a;
    return true;
}

// The same out of line, for a call nested in another.
template <int Depth>
[[gnu::noinline]] bool pure_int_call(Node *form, int &out) {
    return pure_int_call_here<Depth>(form, out);
}

// The second argument form of an integer operation as a pure operand (see
// pure_int_operand), to the depth the first form has; a cons already found
// not worth computing in place is not tried again.
[[gnu::always_inline]] inline bool pure_int_second_operand(Node *form, int &out) {
    if (form && form->tag == LIST && (form->list_flags & LIST_NOT_IN_PLACE))
        return false;
    return pure_int_operand<INT_OPERATION_DEPTH>(form, out);
}

} // namespace

// (minusp n): t when n < 0
Node *builtin_minusp(Node *args) {
    return arith_test(args, '-');
}
Node *fixed_minusp(Node *a) {
    return arith_test_fixed(a, '-');
}
// (zerop n): t when n = 0
Node *builtin_zerop(Node *args) {
    return arith_test(args, 'Z');
}
Node *fixed_zerop(Node *a) {
    return arith_test_fixed(a, 'Z');
}
// (plusp n): t when n > 0
Node *builtin_plusp(Node *args) {
    return arith_test(args, '+');
}
Node *fixed_plusp(Node *a) {
    return arith_test_fixed(a, '+');
}
// (evenp n): t when the lowest bit of n is clear
Node *builtin_evenp(Node *args) {
    return arith_test(args, 'E');
}
// (oddp n): t when the lowest bit of n is set
Node *builtin_oddp(Node *args) {
    return arith_test(args, 'O');
}

// (+ n ...): the sum, wrapping
Node *builtin_add(Node *args) {
    return arith_fold(args, '+');
}
Node *fixed_add(Node *a, Node *b) {
    return arith_pair(a, b, '+');
}
Node *fixed_add_3(Node *a, Node *b, Node *c) {
    return arith_triple(a, b, c, '+');
}
// (- n ...): the difference left to right; (- n) is the negation
Node *builtin_subtract(Node *args) {
    return arith_fold(args, '-');
}
Node *fixed_subtract(Node *a, Node *b) {
    return arith_pair(a, b, '-');
}
Node *fixed_subtract_3(Node *a, Node *b, Node *c) {
    return arith_triple(a, b, c, '-');
}
// (* n ...): the product, low 16 bits kept
Node *builtin_multiply(Node *args) {
    return arith_fold(args, '*');
}
Node *fixed_multiply(Node *a, Node *b) {
    return arith_pair(a, b, '*');
}
Node *fixed_multiply_3(Node *a, Node *b, Node *c) {
    return arith_triple(a, b, c, '*');
}
// (/ n ...): the quotient left to right, truncated toward zero; "division by zero"
Node *builtin_divide(Node *args) {
    return arith_fold(args, '/');
}
Node *fixed_divide(Node *a, Node *b) {
    return arith_pair(a, b, '/');
}
Node *fixed_divide_3(Node *a, Node *b, Node *c) {
    return arith_triple(a, b, c, '/');
}
// (1+ n): n plus one, wrapping
Node *builtin_one_plus(Node *args) {
    return arith_unary(args, '+');
}
Node *fixed_one_plus(Node *a) {
    return arith_unary_fixed(a, '+');
}
// (1- n): n minus one, wrapping
Node *builtin_one_minus(Node *args) {
    return arith_unary(args, '-');
}
Node *fixed_one_minus(Node *a) {
    return arith_unary_fixed(a, '-');
}
// (rem n ...): the remainder left to right, with the sign of the dividend; "division by zero"
Node *builtin_rem(Node *args) {
    return arith_fold(args, '%');
}
Node *fixed_rem(Node *a, Node *b) {
    return arith_pair(a, b, '%');
}
Node *fixed_rem_3(Node *a, Node *b, Node *c) {
    return arith_triple(a, b, c, '%');
}
// (min n ...): the smallest
Node *builtin_min(Node *args) {
    return arith_fold(args, 'm');
}
// (max n ...): the largest
Node *builtin_max(Node *args) {
    return arith_fold(args, 'M');
}
// (abs n): the absolute value; (abs -32768) is -32768
Node *builtin_abs(Node *args) {
    return arith_unary(args, 'A');
}
Node *fixed_abs(Node *a) {
    return arith_unary_fixed(a, 'A');
}
// (bit-and n ...): bitwise and
Node *builtin_bit_and(Node *args) {
    return arith_fold(args, '&');
}
// (bit-ior n ...): bitwise inclusive or
Node *builtin_bit_ior(Node *args) {
    return arith_fold(args, '|');
}
// (bit-xor n ...): bitwise exclusive or
Node *builtin_bit_xor(Node *args) {
    return arith_fold(args, '^');
}
// (bit-not n): bitwise complement
Node *builtin_bit_not(Node *args) {
    return arith_unary(args, '~');
}

// (< a b): t when a comes before b
Node *builtin_less(Node *args) {
    return compare_values(args, '<');
}
Node *fixed_less(Node *a, Node *b) {
    return compare_fixed(a, b, '<');
}
// (<= a b): t when a does not come after b
Node *builtin_less_equal(Node *args) {
    return compare_values(args, 'L');
}
Node *fixed_less_equal(Node *a, Node *b) {
    return compare_fixed(a, b, 'L');
}
// (= a b): t for integers of one value, strings of one text, or the same node
Node *builtin_equal_to(Node *args) {
    return compare_values(args, '=');
}
Node *fixed_equal_to(Node *a, Node *b) {
    return compare_fixed(a, b, '=');
}
// (/= a b): the negation of =
Node *builtin_not_equal(Node *args) {
    return compare_values(args, '#');
}
Node *fixed_not_equal(Node *a, Node *b) {
    return compare_fixed(a, b, '#');
}
// (>= a b): t when a does not come before b
Node *builtin_greater_equal(Node *args) {
    return compare_values(args, 'G');
}
Node *fixed_greater_equal(Node *a, Node *b) {
    return compare_fixed(a, b, 'G');
}
// (> a b): t when a comes after b
Node *builtin_greater(Node *args) {
    return compare_values(args, '>');
}
Node *fixed_greater(Node *a, Node *b) {
    return compare_fixed(a, b, '>');
}

int int_operation_of(BuiltinHandler handler) {
    for (const IntOperationEntry *row = int_operation_table; row->handler; ++row)
        if (row->handler == handler)
            return row->code;
    return 0;
}

namespace {

// The call of fn on the integers a and b as its fixed entry computes it:
// its value, with INT_IN_PLACE_DONE; a zero divisor is left to the usual
// path (first a), which reports it with the call's form.
[[gnu::always_inline]] inline IntInPlace finish_int_operation(Node *fn, int a, int b) {
    int op = static_cast<int>(fn->name_prefix);
    if (op > INT_OPERATION_LAST_FOLD)
        return {order_holds(a - b, int_operation_compare_op[op - INT_OPERATION_LESS]) ? true_symbol
                                                                                      : nullptr,
                INT_IN_PLACE_DONE};
    int value;
    if (!int_operation_step(op, a, b, value)) [[unlikely]]
        return {nullptr, a};
    return {new_int(value), INT_IN_PLACE_DONE};
}

// int_operation_in_place for any depth of nested calls, in either form.
[[gnu::noinline]] IntInPlace int_operation_in_place_nested(Node *fn, Node *forms) {
    int a;
    if (!pure_int_call_here<INT_OPERATION_DEPTH - 1>(forms->car, a))
        return {nullptr, PURE_INT_NONE};
    Node *rest = forms->cdr;
    int b;
    if (!is_cons(rest) || rest->cdr || !pure_int_second_operand(rest->car, b))
        return {nullptr, a};
    return finish_int_operation(fn, a, b);
}

} // namespace

// The usual case first: a first form whose operands are integers or
// symbols, and a second form that is one.  It calls nothing but the
// allocation of the result, so that it needs no frame of its own; any
// other shape goes to int_operation_in_place_nested, which reads the forms
// again from the start.
IntInPlace int_operation_in_place(Node *fn, Node *forms) {
    if (evaluation_attention) [[unlikely]]
        return {nullptr, PURE_INT_NONE};
    int a;
    if (!pure_int_call_here<0>(forms->car, a)) [[unlikely]]
        return int_operation_in_place_nested(fn, forms);
    Node *rest = forms->cdr;
    int b;
    if (!is_cons(rest) || rest->cdr || !pure_int_operand<0>(rest->car, b)) [[unlikely]] {
        Node *second = is_cons(rest) ? rest->car : nullptr;
        if (second && second->tag == LIST && (second->list_flags & LIST_NOT_IN_PLACE))
            return {nullptr, a}; // evaluated as usual
        return int_operation_in_place_nested(fn, forms);
    }
    return finish_int_operation(fn, a, b);
}

} // namespace orvel
