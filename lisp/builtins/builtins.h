// Built-in function table of orvel and the routines through which every built-in takes its
// arguments.
#pragma once

#include "eval/eval.h"
#include "memory/memory.h"

namespace orvel {

// How a built-in's argument list may be built (see builtins.def).
enum BuiltinArgs : std::uint8_t {
    ARGS_HEAP = 0,      // heap conses (FSUBR: the calling form's cdr)
    ARGS_TRANSIENT = 1, // SUBR only: argument cells when they are free
};

// One row of the built-in table; a row with a null name ends it.
struct BuiltinEntry {
    const char *name;  // Lisp name
    std::int16_t kind; // SUBR (arguments evaluated) or FSUBR (unevaluated)
    BuiltinHandler handler;
    BuiltinArgs args;
};

extern const BuiltinEntry builtin_table[];

// Binds name (interned, static text) to a new SUBR/FSUBR node holding handler.
void define_builtin(const char *name, int kind, BuiltinHandler handler,
                    BuiltinArgs args = ARGS_HEAP);
void install_builtins(); // define_builtin for every row, in table order

// The start-up state of gensym: prefix "G", counter 1.
void init_symbol_builtins();

// ---- Argument access: each advances *cursor ----------------------------------
// Errors ("too few arguments", "bad argument type", ...) go through lisp_error.
[[noreturn]] void report_too_few_arguments();
[[noreturn]] void report_too_many_arguments();
[[noreturn]] void report_bad_argument_type();
// The faults of the fixed-arity arithmetic entry points, reported as the
// list's fetches and steps report them: an argument that is not an integer
// (a keyword is a missing argument, anything else of the wrong type) and a
// zero divisor.  Neither returns; each is declared to return a node and
// defined apart from its callers, so that they call it in tail position, as
// a jump, and their paths without a fault need no frame.
[[gnu::cold]] Node *report_not_an_integer(Node *arg);
[[gnu::cold]] Node *report_division_by_zero();

// ---- Integer operations computed in place ------------------------------------
// The code of the integer operation the fixed entry of a built-in's list
// handler computes (a fold of + - * / rem, or a comparison), or 0; kept in
// the SUBR node (see SUBR_INT_OPERATION in memory.h).
int int_operation_of(BuiltinHandler handler);
// The value of form, a LIST, when evaluating it would run nothing but the
// fixed entries of folds: the attention word is clear and form is a call of
// a fold with exactly two or three argument forms, each an integer, a
// symbol whose value is an integer (read as evaluate reads it) or, to a
// small depth, again such a call, and no step divides by zero.
// PURE_INT_NONE, with nothing done, for anything else; evaluating form then
// does what it always did, having read nothing that changed.
constexpr int PURE_INT_NONE = -65536; // no 16-bit value
int pure_int_value(Node *form);
// A call of fn, a built-in flagged SUBR_FIXED_2 and SUBR_INT_OPERATION,
// whose argument forms are forms, the first a cons: its first form
// computed as pure_int_value computes it and, when that succeeds and the
// call has exactly one more form, that form too (an integer, a symbol whose
// value is one, or such a call); then the call itself, which for two
// integers runs nothing but the fixed entry's step: value is the call's
// value and first INT_IN_PLACE_DONE.  Otherwise, with nothing done that
// anyone could see, first is the first form's value or PURE_INT_NONE, and
// the call goes on as usual from there.  Returned in two registers.
struct IntInPlace {
    Node *value;
    int first;
};
constexpr int INT_IN_PLACE_DONE = 65536; // no 16-bit value either
IntInPlace int_operation_in_place(Node *fn, Node *forms);

// evaluate for a LIST form: evaluate_form takes it straight unless the
// attention word asks for the hook or an interrupt (a method's variables
// change nothing for such a form).  (The fuzz build counts every evaluation
// in evaluate, so there it goes there.)
[[gnu::always_inline]] inline Node *evaluate_list_form(Node *form) {
#ifndef ORVEL_FUZZ
    if (evaluation_attention != ATTENTION_FULL) [[likely]]
        return evaluate_form(form);
#endif
    return evaluate(form);
}

// A keyword is never positional: it marks where the keyword part of the
// argument list begins.
inline Node *next_arg(Node **cursor) {
    Node *rest = *cursor;
    if (!is_cons(rest))
        report_too_few_arguments();
    Node *arg = rest->car;
    if (is_keyword(arg))
        report_too_few_arguments();
    *cursor = rest->cdr;
    return arg;
}
// The typed fetches' test; LIST accepts NIL.
inline void check_arg_type(NodeType type, Node *arg) {
    if (type == LIST ? arg && arg->tag != LIST : !arg || arg->tag != type)
        report_bad_argument_type();
}
// The same checks of a value a fixed-arity call has already evaluated, made
// in the order the list's fetches make them.
inline Node *positional(Node *arg) {
    if (is_keyword(arg))
        report_too_few_arguments();
    return arg;
}
inline Node *positional_of_type(NodeType type, Node *arg) {
    positional(arg);
    check_arg_type(type, arg);
    return arg;
}
inline Node *next_arg_of_type(NodeType type, Node **cursor) {
    Node *arg = next_arg(cursor);
    check_arg_type(type, arg);
    return arg;
}
// Evaluates the next form.  The evaluation may change the list the form came
// from; evaluate keeps the form alive while it runs.
inline Node *eval_next_arg(Node **cursor) {
    return evaluate(next_arg(cursor));
}
Node *eval_next_arg_of_type(NodeType type, Node **cursor);
inline void no_more_args(Node *rest) {
    if (rest)
        report_too_many_arguments();
}

// The :test / :test-not keyword pair.  *test gets the test function and
// *polarity whether a match means a non-nil result.
void test_keyword_args(Node **cursor, Node **test, bool *polarity);
bool apply_test(Node *item, Node *element, Node *test);

// The one way built-ins assign a variable (instance variables first).  While
// the attention word is clear no method is running and no variable hook
// stands without a self symbol, so no instance variable could take the
// store: the value cell takes it straight.
void assign_symbol_through_hook(Node *symbol, Node *value);
inline void assign_symbol(Node *symbol, Node *value) {
    if (evaluation_attention == ATTENTION_NONE) [[likely]]
        set_symbol_value(symbol, value);
    else
        assign_symbol_through_hook(symbol, value);
}

// ---- The handlers, one per row of builtins.def --------------------------------
#define BUILTIN(name, kind, handler, args) Node *handler(Node *args);
#include "builtins/builtins.def"
#undef BUILTIN

// Whether a form whose head is the symbol head and whose argument forms are
// rest reads as the built-in quote reads it, without a fault: the head's
// value is that built-in and rest is one form, no keyword.  Its value is
// then rest->car.  The _inline form is compiled into its caller (setf's get
// place, where it runs once per argument form); the other is left to the
// compiler.
[[gnu::always_inline]] inline bool reads_as_quote_inline(const Node *head, const Node *rest) {
    if (!is_cons(rest) || rest->cdr)
        return false;
    const Node *function = head->value;
    return function && function->tag == FSUBR && function->handler == builtin_quote &&
           !is_keyword(rest->car);
}
inline bool reads_as_quote(const Node *head, const Node *rest) {
    return reads_as_quote_inline(head, rest);
}

// ---- Fixed-arity entry points ----------------------------------------------------
// A built-in of the fixed table takes a call of exactly one or two arguments
// as the values (see SUBR_FIXED_1 in memory.h).  Each makes the checks its
// list handler makes, in the same order, and gives the same result.  The
// values are not protected: a fixed handler that allocates while it still
// needs one protects it itself.
struct FixedEntry {
    BuiltinHandler handler; // the list handler of the row(s) it serves
    FixedHandler1 one;      // exactly one argument, or NULL
    FixedHandler2 two;      // exactly two arguments, or NULL
};
extern const FixedEntry fixed_table[]; // a row with a null handler ends it

// The built-ins that also take a call of exactly three arguments as the
// values (see SUBR_FIXED_3_SHIFT), under the same rules.
struct FixedEntry3 {
    BuiltinHandler handler; // the list handler it serves
    FixedHandler3 three;
};
extern const FixedEntry3 fixed_table_3[]; // a row with a null handler ends it

Node *fixed_car(Node *a);
Node *fixed_cdr(Node *a);
Node *fixed_cons(Node *a, Node *b);
Node *fixed_null(Node *a);
Node *fixed_atom(Node *a);
Node *fixed_consp(Node *a);
Node *fixed_eq(Node *a, Node *b);
Node *fixed_eql(Node *a, Node *b);
Node *fixed_equal(Node *a, Node *b);
Node *fixed_get(Node *a, Node *b);
Node *fixed_zerop(Node *a);
Node *fixed_minusp(Node *a);
Node *fixed_plusp(Node *a);
Node *fixed_add(Node *a, Node *b);
Node *fixed_subtract(Node *a, Node *b);
Node *fixed_multiply(Node *a, Node *b);
Node *fixed_divide(Node *a, Node *b);
Node *fixed_rem(Node *a, Node *b);
Node *fixed_add_3(Node *a, Node *b, Node *c);
Node *fixed_subtract_3(Node *a, Node *b, Node *c);
Node *fixed_multiply_3(Node *a, Node *b, Node *c);
Node *fixed_divide_3(Node *a, Node *b, Node *c);
Node *fixed_rem_3(Node *a, Node *b, Node *c);
Node *fixed_one_plus(Node *a);
Node *fixed_one_minus(Node *a);
Node *fixed_abs(Node *a);
Node *fixed_less(Node *a, Node *b);
Node *fixed_less_equal(Node *a, Node *b);
Node *fixed_equal_to(Node *a, Node *b);
Node *fixed_not_equal(Node *a, Node *b);
Node *fixed_greater_equal(Node *a, Node *b);
Node *fixed_greater(Node *a, Node *b);

} // namespace orvel
