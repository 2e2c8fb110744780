// Handlers not yet written: each raises "not yet built".  A family file that
// is written takes its group out of this file.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

// == setf_builtin.cpp

// == symbol_builtins.cpp

// == list_builtins.cpp
Node *builtin_car(Node *) {
    lisp_error("not yet built");
}
Node *builtin_caar(Node *) {
    lisp_error("not yet built");
}
Node *builtin_cadr(Node *) {
    lisp_error("not yet built");
}
Node *builtin_cdr(Node *) {
    lisp_error("not yet built");
}
Node *builtin_cdar(Node *) {
    lisp_error("not yet built");
}
Node *builtin_cddr(Node *) {
    lisp_error("not yet built");
}
Node *builtin_cons(Node *) {
    lisp_error("not yet built");
}
Node *builtin_list(Node *) {
    lisp_error("not yet built");
}
Node *builtin_append(Node *) {
    lisp_error("not yet built");
}
Node *builtin_reverse(Node *) {
    lisp_error("not yet built");
}
Node *builtin_last(Node *) {
    lisp_error("not yet built");
}
Node *builtin_nth(Node *) {
    lisp_error("not yet built");
}
Node *builtin_nthcdr(Node *) {
    lisp_error("not yet built");
}
Node *builtin_member(Node *) {
    lisp_error("not yet built");
}
Node *builtin_assoc(Node *) {
    lisp_error("not yet built");
}
Node *builtin_subst(Node *) {
    lisp_error("not yet built");
}
Node *builtin_sublis(Node *) {
    lisp_error("not yet built");
}
Node *builtin_remove(Node *) {
    lisp_error("not yet built");
}
Node *builtin_length(Node *) {
    lisp_error("not yet built");
}
Node *builtin_mapc(Node *) {
    lisp_error("not yet built");
}
Node *builtin_mapcar(Node *) {
    lisp_error("not yet built");
}
Node *builtin_mapl(Node *) {
    lisp_error("not yet built");
}
Node *builtin_maplist(Node *) {
    lisp_error("not yet built");
}
Node *builtin_rplaca(Node *) {
    lisp_error("not yet built");
}
Node *builtin_rplacd(Node *) {
    lisp_error("not yet built");
}
Node *builtin_nconc(Node *) {
    lisp_error("not yet built");
}
Node *builtin_delete(Node *) {
    lisp_error("not yet built");
}

// == predicate_builtins.cpp

// == arithmetic_builtins.cpp

// == predicate_builtins.cpp

// == control_builtins.cpp

// == arithmetic_builtins.cpp

// == string_builtins.cpp

// == io_builtins.cpp

} // namespace orvel
