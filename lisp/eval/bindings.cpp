// Dynamic shallow binding: the binding list, pending binding groups and unbinding.
#include "eval/eval.h"

namespace orvel {

// binding_list elements are conses whose car is (symbol . saved value);
// pending_bindings elements have the same shape with the new value in the
// pair, and binding_list is a tail of pending_bindings while a group is
// prepared.

void bind_value(Node *symbol, Node *value) {
    ProtectCell keep;
    ProtectScope scope(keep);
    keep.value = value;
    Node *pair = new_cons(symbol, symbol->value);
    binding_list = new_cons(pair, binding_list);
    symbol->value = value;
}

void bind_pending(Node *symbol, Node *value) {
    Node *pair = new_cons(symbol, value);
    pending_bindings = new_cons(pair, pending_bindings);
}

void commit_pending() {
    for (Node *p = pending_bindings; p && p != binding_list; p = p->cdr) {
        Node *pair = p->car;
        if (!pair)
            continue;
        Node *symbol = pair->car;
        Node *new_value = pair->cdr;
        pair->cdr = symbol->value;
        symbol->value = new_value;
    }
    binding_list = pending_bindings;
}

void unbind_to(Node *mark) {
    while (binding_list && binding_list != mark) {
        Node *pair = binding_list->car;
        if (pair)
            pair->car->value = pair->cdr;
        binding_list = binding_list->cdr;
    }
}

Node *open_binding_group(ProtectCell &keep) {
    keep.value = pending_bindings;
    pending_bindings = binding_list;
    return binding_list;
}

void close_binding_group(ProtectCell &keep, Node *mark) {
    unbind_to(mark);
    pending_bindings = keep.value;
}

} // namespace orvel
