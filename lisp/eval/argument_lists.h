// Building the value list of a call's argument forms, and binding the usual
// formals at once: shared by function calls (evaluator.cpp) and message
// sends (objects/messages.cpp), which evaluate each form in their own way.
#pragma once

#include "eval/eval.h"

namespace orvel {

// The values of forms, left to right, in a fresh heap list; a form list that
// is no proper list is "bad argument list" when its end is reached.
// evaluate_one gives one form's value.  The cons whose form runs is kept in
// cursor: the form may cut it from the list, and the forms after it are those
// its cdr holds once it has run.
template <typename EvaluateOne>
inline Node *build_heap_arguments(Node *forms, EvaluateOne evaluate_one) {
    if (!forms)
        return nullptr;
    ProtectCell head, cursor;
    ProtectScope scope(head, cursor);
    Node *tail = nullptr;
    for (cursor.value = forms; cursor.value; cursor.value = cursor.value->cdr) {
        Node *p = cursor.value;
        if (p->tag != LIST)
            lisp_error("bad argument list");
        // The cons is linked in before its element is evaluated, so the values
        // computed so far stay reachable from head.
        Node *cell = append_new_cell(head, &tail, nullptr);
        Node *value = evaluate_one(p->car);
        cell->car = value;
    }
    return head.value;
}

// The same list, built of argument cells while they last; the caller gives
// the cells back by restoring argument_top once the list is no longer used.
// Without cells the list is heap_list's (the caller's build_heap_arguments,
// kept out of line).
template <typename EvaluateOne>
inline Node *build_arguments_in_cells(Node *forms, EvaluateOne evaluate_one,
                                      Node *(*heap_list)(Node *forms)) {
    if (!forms)
        return nullptr;
    if (!argument_cells || argument_top >= ARGUMENT_CELL_COUNT)
        return heap_list(forms);
    Node *head = nullptr;
    Node *tail = nullptr;
    Node *p = forms;
    // Each cell is linked in before its element is evaluated, as a heap list
    // is.  A nested call's cells lie above it and are given back by the time
    // the evaluation returns, so the cells of one list are contiguous.  Until
    // the value takes its place, the cell holds the cons whose form runs: the
    // form may cut it from the list, and the forms after it are those its cdr
    // holds once it has run (no node is allocated between two cells).
    for (; p; p = p->cdr) {
        if (p->tag != LIST)
            lisp_error("bad argument list");
        if (argument_top >= ARGUMENT_CELL_COUNT)
            break;
        Node *cell = &argument_cells[argument_top++];
        cell->tag = LIST;
        cell->car = p;
        cell->cdr = nullptr;
        if (tail)
            tail->cdr = cell;
        else
            head = cell;
        tail = cell;
        Node *value = evaluate_one(p->car);
        cell->car = value;
    }
    // Past the end of the area the list goes on in heap conses, which the
    // last cell's cdr keeps alive, and cursor keeps the cons whose form runs.
    if (!p)
        return head;
    ProtectCell cursor;
    ProtectScope scope(cursor);
    for (cursor.value = p; cursor.value; cursor.value = cursor.value->cdr) {
        p = cursor.value;
        if (p->tag != LIST)
            lisp_error("bad argument list");
        Node *cell = new_node(LIST);
        tail->cdr = cell;
        tail = cell;
        Node *value = evaluate_one(p->car);
        cell->car = value;
    }
    return head;
}

// The most formals plain_formal_symbols takes; longer lists go the general
// way.
constexpr int PLAIN_FORMALS_MAX = 8;

// The usual formals: symbols only, no & marker, no symbol twice, neither
// reserved symbol (NIL: none), as many as the values.  Their symbols go to
// symbols and the count is returned; for any other list the result is -1,
// and the general path (bind_formals) binds, or reports the fault, as it
// always has.
[[gnu::always_inline]] inline int plain_formal_symbols(Node *formals, Node *values,
                                                       Node *(&symbols)[PLAIN_FORMALS_MAX],
                                                       Node *reserved_a, Node *reserved_b) {
    int count = 0;
    Node *f = formals;
    Node *a = values;
    for (; is_cons(f); f = f->cdr, a = a->cdr) {
        Node *formal = f->car;
        if (!is_cons(a) || count == PLAIN_FORMALS_MAX || !is_symbol(formal) ||
            formal == optional_marker || formal == rest_marker || formal == aux_marker ||
            (reserved_a && formal == reserved_a) || (reserved_b && formal == reserved_b))
            return -1;
        for (int i = 0; i < count; ++i)
            if (symbols[i] == formal)
                return -1;
        symbols[count++] = formal;
    }
    if (f || a)
        return -1;
    return count;
}

// Binds the symbols to the values in effect at once, leaving the binding
// stack as bind_formals and commit_pending would (one entry per symbol, in
// order, each holding the symbol's previous value).  Room for every entry is
// made first, so the binding cannot stop half way.
[[gnu::always_inline]] inline void bind_plain_symbols(Node *const *symbols, int count,
                                                      Node *values) {
    while (binding_capacity - binding_top < count)
        grow_binding_stack();
    Binding *entry = binding_stack + binding_top;
    for (int i = 0; i < count; ++i, values = values->cdr) {
        Node *symbol = symbols[i];
        entry[i] = Binding{symbol, symbol->value, false};
        set_symbol_value(symbol, values->car);
    }
    binding_top += count;
}

} // namespace orvel
