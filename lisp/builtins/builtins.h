// Built-in function table of orvel and the routines through which every built-in takes its
// arguments.
#pragma once

#include "memory/memory.h"

namespace orvel {

// One row of the built-in table; a row with a null name ends it.
struct BuiltinEntry {
    const char *name;  // Lisp name
    std::int16_t kind; // SUBR (arguments evaluated) or FSUBR (unevaluated)
    BuiltinHandler handler;
};

extern const BuiltinEntry builtin_table[];

// Binds name (interned, static text) to a new SUBR/FSUBR node holding handler.
void define_builtin(const char *name, int kind, BuiltinHandler handler);
void install_builtins(); // define_builtin for every row, in table order

// The start-up state of gensym: prefix "G", counter 1.
void init_symbol_builtins();

// ---- Argument access: each advances *cursor ----------------------------------
// Errors ("too few arguments", "bad argument type", ...) go through lisp_error.
Node *next_arg(Node **cursor);                        // a keyword is never positional
Node *next_arg_of_type(NodeType type, Node **cursor); // LIST accepts NIL
Node *eval_next_arg(Node **cursor);                   // evaluates the next form
Node *eval_next_arg_of_type(NodeType type, Node **cursor);
void no_more_args(Node *rest);                 // "too many arguments"
void check_arg_type(NodeType type, Node *arg); // the typed fetches' test

// The :test / :test-not keyword pair.  *test gets the test function and
// *polarity whether a match means a non-nil result.
void test_keyword_args(Node **cursor, Node **test, bool *polarity);
bool apply_test(Node *item, Node *element, Node *test);

// The one way built-ins assign a variable (instance variables first).
void assign_symbol(Node *symbol, Node *value);

// ---- The handlers, one per row of builtins.def --------------------------------
#define BUILTIN(name, kind, handler) Node *handler(Node *args);
#include "builtins/builtins.def"
#undef BUILTIN

} // namespace orvel
