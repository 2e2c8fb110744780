// Built-in function table of orvel and the routines through which every built-in takes its
// arguments.
#pragma once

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
inline Node *next_arg_of_type(NodeType type, Node **cursor) {
    Node *arg = next_arg(cursor);
    check_arg_type(type, arg);
    return arg;
}
Node *eval_next_arg(Node **cursor); // evaluates the next form
Node *eval_next_arg_of_type(NodeType type, Node **cursor);
inline void no_more_args(Node *rest) {
    if (rest)
        report_too_many_arguments();
}

// The :test / :test-not keyword pair.  *test gets the test function and
// *polarity whether a match means a non-nil result.
void test_keyword_args(Node **cursor, Node **test, bool *polarity);
bool apply_test(Node *item, Node *element, Node *test);

// The one way built-ins assign a variable (instance variables first).
void assign_symbol(Node *symbol, Node *value);

// ---- The handlers, one per row of builtins.def --------------------------------
#define BUILTIN(name, kind, handler, args) Node *handler(Node *args);
#include "builtins/builtins.def"
#undef BUILTIN

} // namespace orvel
