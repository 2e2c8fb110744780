// Backquote templates: copying a template with its comma and comma-at parts filled in.
#include "eval/eval.h"

namespace orvel {

// Walks the template's car direction by recursion and its cdr direction by a
// loop, so a long template costs no native depth.  The template's own conses
// are never changed; every cons of the result is new, built in template
// order, and comma forms are evaluated left to right.
Node *expand_backquote(Node *x) {
    if (!is_cons(x))
        return x;
    check_native_stack();
    if (x->car == comma_symbol) {
        if (!is_cons(x->cdr))
            lisp_error("bad comma expression");
        return evaluate(x->cdr->car);
    }
    ProtectCell head, spliced;
    ProtectScope scope(head, spliced);
    Node *tail = nullptr; // last cons of the result, reachable from head
    // x is a cons whose car is not the symbol comma on every pass.
    while (is_cons(x) && x->car != comma_symbol) {
        Node *element = x->car;
        if (is_cons(element) && element->car == comma_at_symbol) {
            if (!is_cons(element->cdr))
                lisp_error("bad comma-at expression");
            spliced.value = evaluate(element->cdr->car);
            for (Node *p = spliced.value; is_cons(p); p = p->cdr)
                append_new_cell(head, &tail, p->car);
        } else {
            Node *cell = append_new_cell(head, &tail, nullptr);
            Node *expanded = expand_backquote(element);
            cell->car = expanded;
        }
        x = x->cdr;
    }
    // The final cdr: an atom stays as it is; a comma form gives its value.
    Node *last = x;
    if (is_cons(x)) {
        if (!is_cons(x->cdr))
            lisp_error("bad comma expression");
        last = evaluate(x->cdr->car);
    }
    Node *result;
    if (tail) {
        tail->cdr = last;
        result = head.value;
    } else {
        result = last;
    }
    return result;
}

} // namespace orvel
