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
Node *builtin_defun(Node *) {
    lisp_error("not yet built");
}
Node *builtin_defmacro(Node *) {
    lisp_error("not yet built");
}
Node *builtin_gensym(Node *) {
    lisp_error("not yet built");
}
Node *builtin_make_symbol(Node *) {
    lisp_error("not yet built");
}
Node *builtin_intern(Node *) {
    lisp_error("not yet built");
}
Node *builtin_symbol_name(Node *) {
    lisp_error("not yet built");
}
Node *builtin_symbol_value(Node *) {
    lisp_error("not yet built");
}
Node *builtin_symbol_plist(Node *) {
    lisp_error("not yet built");
}
Node *builtin_get(Node *) {
    lisp_error("not yet built");
}
Node *builtin_remprop(Node *) {
    lisp_error("not yet built");
}

// == list_builtins.cpp

// == predicate_builtins.cpp
Node *builtin_atom(Node *) {
    lisp_error("not yet built");
}
Node *builtin_symbolp(Node *) {
    lisp_error("not yet built");
}
Node *builtin_numberp(Node *) {
    lisp_error("not yet built");
}
Node *builtin_boundp(Node *) {
    lisp_error("not yet built");
}
Node *builtin_null(Node *) {
    lisp_error("not yet built");
}
Node *builtin_listp(Node *) {
    lisp_error("not yet built");
}
Node *builtin_consp(Node *) {
    lisp_error("not yet built");
}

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
Node *builtin_eq(Node *) {
    lisp_error("not yet built");
}
Node *builtin_eql(Node *) {
    lisp_error("not yet built");
}
Node *builtin_equal(Node *) {
    lisp_error("not yet built");
}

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
