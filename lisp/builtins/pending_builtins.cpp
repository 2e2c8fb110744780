// Handlers not yet written: each raises "not yet built".  A family file that
// is written takes its group out of this file.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

// == setf_builtin.cpp
Node *builtin_setf(Node *) {
    lisp_error("not yet built");
}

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
Node *builtin_minusp(Node *) {
    lisp_error("not yet built");
}
Node *builtin_zerop(Node *) {
    lisp_error("not yet built");
}
Node *builtin_plusp(Node *) {
    lisp_error("not yet built");
}
Node *builtin_evenp(Node *) {
    lisp_error("not yet built");
}
Node *builtin_oddp(Node *) {
    lisp_error("not yet built");
}

// == predicate_builtins.cpp

// == control_builtins.cpp
Node *builtin_cond(Node *) {
    lisp_error("not yet built");
}
Node *builtin_and(Node *) {
    lisp_error("not yet built");
}
Node *builtin_or(Node *) {
    lisp_error("not yet built");
}
Node *builtin_let(Node *) {
    lisp_error("not yet built");
}
Node *builtin_let_star(Node *) {
    lisp_error("not yet built");
}
Node *builtin_if(Node *) {
    lisp_error("not yet built");
}
Node *builtin_prog(Node *) {
    lisp_error("not yet built");
}
Node *builtin_prog_star(Node *) {
    lisp_error("not yet built");
}
Node *builtin_prog1(Node *) {
    lisp_error("not yet built");
}
Node *builtin_prog2(Node *) {
    lisp_error("not yet built");
}
Node *builtin_progn(Node *) {
    lisp_error("not yet built");
}
Node *builtin_go(Node *) {
    lisp_error("not yet built");
}
Node *builtin_return(Node *) {
    lisp_error("not yet built");
}
Node *builtin_do(Node *) {
    lisp_error("not yet built");
}
Node *builtin_do_star(Node *) {
    lisp_error("not yet built");
}
Node *builtin_dolist(Node *) {
    lisp_error("not yet built");
}
Node *builtin_dotimes(Node *) {
    lisp_error("not yet built");
}
Node *builtin_catch(Node *) {
    lisp_error("not yet built");
}
Node *builtin_throw(Node *) {
    lisp_error("not yet built");
}
Node *builtin_error(Node *) {
    lisp_error("not yet built");
}
Node *builtin_cerror(Node *) {
    lisp_error("not yet built");
}
Node *builtin_break(Node *) {
    lisp_error("not yet built");
}
Node *builtin_errset(Node *) {
    lisp_error("not yet built");
}
Node *builtin_evalhook(Node *) {
    lisp_error("not yet built");
}

// == arithmetic_builtins.cpp
Node *builtin_add(Node *) {
    lisp_error("not yet built");
}
Node *builtin_subtract(Node *) {
    lisp_error("not yet built");
}
Node *builtin_multiply(Node *) {
    lisp_error("not yet built");
}
Node *builtin_divide(Node *) {
    lisp_error("not yet built");
}
Node *builtin_one_plus(Node *) {
    lisp_error("not yet built");
}
Node *builtin_one_minus(Node *) {
    lisp_error("not yet built");
}
Node *builtin_rem(Node *) {
    lisp_error("not yet built");
}
Node *builtin_min(Node *) {
    lisp_error("not yet built");
}
Node *builtin_max(Node *) {
    lisp_error("not yet built");
}
Node *builtin_abs(Node *) {
    lisp_error("not yet built");
}
Node *builtin_bit_and(Node *) {
    lisp_error("not yet built");
}
Node *builtin_bit_ior(Node *) {
    lisp_error("not yet built");
}
Node *builtin_bit_xor(Node *) {
    lisp_error("not yet built");
}
Node *builtin_bit_not(Node *) {
    lisp_error("not yet built");
}
Node *builtin_less(Node *) {
    lisp_error("not yet built");
}
Node *builtin_less_equal(Node *) {
    lisp_error("not yet built");
}
Node *builtin_equal_to(Node *) {
    lisp_error("not yet built");
}
Node *builtin_not_equal(Node *) {
    lisp_error("not yet built");
}
Node *builtin_greater_equal(Node *) {
    lisp_error("not yet built");
}
Node *builtin_greater(Node *) {
    lisp_error("not yet built");
}

// == string_builtins.cpp
Node *builtin_strlen(Node *) {
    lisp_error("not yet built");
}
Node *builtin_strcat(Node *) {
    lisp_error("not yet built");
}
Node *builtin_substr(Node *) {
    lisp_error("not yet built");
}
Node *builtin_ascii(Node *) {
    lisp_error("not yet built");
}
Node *builtin_chr(Node *) {
    lisp_error("not yet built");
}
Node *builtin_atoi(Node *) {
    lisp_error("not yet built");
}
Node *builtin_itoa(Node *) {
    lisp_error("not yet built");
}

// == io_builtins.cpp
Node *builtin_read(Node *) {
    lisp_error("not yet built");
}
Node *builtin_print(Node *) {
    lisp_error("not yet built");
}
Node *builtin_prin1(Node *) {
    lisp_error("not yet built");
}
Node *builtin_princ(Node *) {
    lisp_error("not yet built");
}
Node *builtin_terpri(Node *) {
    lisp_error("not yet built");
}
Node *builtin_flatsize(Node *) {
    lisp_error("not yet built");
}
Node *builtin_flatc(Node *) {
    lisp_error("not yet built");
}
Node *builtin_explode(Node *) {
    lisp_error("not yet built");
}
Node *builtin_explodec(Node *) {
    lisp_error("not yet built");
}
Node *builtin_implode(Node *) {
    lisp_error("not yet built");
}
Node *builtin_maknam(Node *) {
    lisp_error("not yet built");
}
Node *builtin_openi(Node *) {
    lisp_error("not yet built");
}
Node *builtin_openo(Node *) {
    lisp_error("not yet built");
}
Node *builtin_close(Node *) {
    lisp_error("not yet built");
}
Node *builtin_read_char(Node *) {
    lisp_error("not yet built");
}
Node *builtin_peek_char(Node *) {
    lisp_error("not yet built");
}
Node *builtin_write_char(Node *) {
    lisp_error("not yet built");
}
Node *builtin_readline(Node *) {
    lisp_error("not yet built");
}
Node *builtin_load(Node *) {
    lisp_error("not yet built");
}

} // namespace orvel
