// Built-ins that test their arguments: the type predicates and the equalities eq, eql, equal.
#include "builtins/builtins.h"

namespace orvel {

namespace {

inline Node *truth(bool holds) {
    return holds ? true_symbol : nullptr;
}

// The one argument of a one-argument predicate.
inline Node *sole_arg(Node *args) {
    Node *arg = next_arg(&args);
    no_more_args(args);
    return arg;
}

} // namespace

// (atom x): t for anything but a cons, nil included
Node *builtin_atom(Node *args) {
    return truth(!is_cons(sole_arg(args)));
}
Node *fixed_atom(Node *a) {
    return truth(!is_cons(positional(a)));
}

// (symbolp x): t for nil or a symbol
Node *builtin_symbolp(Node *args) {
    Node *arg = sole_arg(args);
    return truth(!arg || arg->tag == SYM);
}

// (numberp x): t for an integer
Node *builtin_numberp(Node *args) {
    return truth(is_int(sole_arg(args)));
}

// (boundp symbol): t when the symbol's own value cell holds a value;
// instance variables are not consulted
Node *builtin_boundp(Node *args) {
    Node *symbol = next_arg_of_type(SYM, &args);
    no_more_args(args);
    return truth(symbol->value != unbound_marker);
}

// (null x) and (not x): t for nil
Node *builtin_null(Node *args) {
    return truth(!sole_arg(args));
}
Node *fixed_null(Node *a) {
    return truth(!positional(a));
}

// (listp x): t for nil or a cons
Node *builtin_listp(Node *args) {
    Node *arg = sole_arg(args);
    return truth(!arg || arg->tag == LIST);
}

// (consp x): t for a cons
Node *builtin_consp(Node *args) {
    return truth(is_cons(sole_arg(args)));
}
Node *fixed_consp(Node *a) {
    return truth(is_cons(positional(a)));
}

namespace {

// The two arguments of an equality, both fetched before it is tested.
inline void two_args(Node *args, Node **a, Node **b) {
    *a = next_arg(&args);
    *b = next_arg(&args);
    no_more_args(args);
}

} // namespace

// (eq a b): t when a and b are the same node
Node *builtin_eq(Node *args) {
    Node *a, *b;
    two_args(args, &a, &b);
    return truth(is_eq(a, b));
}
Node *fixed_eq(Node *a, Node *b) {
    positional(a);
    positional(b);
    return truth(is_eq(a, b));
}

// (eql a b): eq, or integers of one value, or strings of one text
Node *builtin_eql(Node *args) {
    Node *a, *b;
    two_args(args, &a, &b);
    return truth(is_eql(a, b));
}
Node *fixed_eql(Node *a, Node *b) {
    positional(a);
    positional(b);
    return truth(is_eql(a, b));
}

// (equal a b): eql, or conses whose cars and cdrs are equal
Node *builtin_equal(Node *args) {
    Node *a, *b;
    two_args(args, &a, &b);
    return truth(is_equal(a, b));
}
Node *fixed_equal(Node *a, Node *b) {
    positional(a);
    positional(b);
    return truth(is_equal(a, b));
}

} // namespace orvel
