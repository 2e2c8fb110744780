// Argument access for built-ins: positional fetches, type checks, the :test keyword pair,
// assignment.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

// The error reports of the argument fetches, kept out of their inline paths.
void report_too_few_arguments() {
    lisp_error("too few arguments");
}

void report_too_many_arguments() {
    lisp_error("too many arguments");
}

void report_bad_argument_type() {
    lisp_error("bad argument type");
}

Node *report_not_an_integer(Node *arg) {
    positional(arg);
    report_bad_argument_type();
}

Node *report_division_by_zero() {
    lisp_error("division by zero");
}

Node *eval_next_arg_of_type(NodeType type, Node **cursor) {
    Node *value = eval_next_arg(cursor);
    check_arg_type(type, value);
    return value;
}

void test_keyword_args(Node **cursor, Node **test, bool *polarity) {
    Node *rest = *cursor;
    if (!is_cons(rest)) {
        // The default test is looked up at each call: eql may have been rebound.
        *test = eql_symbol->value;
        *polarity = true;
        return;
    }
    if (rest->car == test_keyword)
        *polarity = true;
    else if (rest->car == test_not_keyword)
        *polarity = false;
    else
        lisp_error("expecting :test or :test-not");
    rest = rest->cdr;
    if (!is_cons(rest))
        lisp_error("no value for keyword argument");
    Node *given = rest->car;
    *test = is_symbol(given) ? evaluate(given) : given;
    *cursor = rest->cdr;
}

bool apply_test(Node *item, Node *element, Node *test) {
    ProtectCell arg_list;
    ProtectScope scope(arg_list);
    arg_list.value = new_cons(element, nullptr);
    arg_list.value = new_cons(item, arg_list.value);
    bool matched = apply_function(test, arg_list.value) != nullptr;
    return matched;
}

void assign_symbol_through_hook(Node *symbol, Node *value) {
    if (find_object_variable_hook && object_variables_visible()) {
        if (Node *cell = find_object_variable_hook(symbol)) {
            set_car(cell, value);
            return;
        }
    }
    set_symbol_value(symbol, value);
}

} // namespace orvel
