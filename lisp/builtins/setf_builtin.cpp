// The generalised assignment setf and its fixed set of place forms.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

namespace {

// The value of an argument form of a place.  A quote form of the usual shape
// (a symbol whose value is quote's handler, one argument that is no keyword)
// is taken in place when nothing could see its evaluation, as the clear
// attention word tells: no evaluation hook, no pending interrupt and no
// running method (whose variables could give the head another value).  Its
// evaluation could neither fail nor run anything else, so only the cost
// differs; every other form is evaluated.
// (The fuzz build counts every evaluation, so there each one is made.)
inline Node *evaluate_place_argument(Node *form) {
#ifndef ORVEL_FUZZ
    if (is_cons(form) && evaluation_attention == ATTENTION_NONE) {
        Node *head = form->car;
        Node *rest = form->cdr;
        if (is_symbol(head) && reads_as_quote(head, rest))
            return rest->car;
    }
#endif
    return evaluate(form);
}

inline Node *eval_place_argument_of_type(NodeType type, Node **cursor) {
    Node *value = evaluate_place_argument(next_arg(cursor));
    check_arg_type(type, value);
    return value;
}

// Stores value into the place headed by an accessor symbol.  The accessor's
// argument forms are evaluated here, after the value; the caller keeps value
// and place protected meanwhile.  The caller's cells, both NIL on entry and
// on return: cursor keeps what is left of the place form (the forms
// evaluated may change the place's list), symbol the symbol of get, which
// may be reachable from nothing else (an uninterned symbol made on the spot).
[[gnu::always_inline]] inline void store_into_place(Node *place, Node *value, ProtectCell &cursor,
                                                    ProtectCell &symbol) {
    cursor.value = place;
    Node *accessor = next_arg_of_type(SYM, &cursor.value);
    if (accessor == get_symbol) {
        symbol.value = eval_place_argument_of_type(SYM, &cursor.value);
        Node *indicator = eval_place_argument_of_type(SYM, &cursor.value);
        no_more_args(cursor.value);
        put_property(symbol.value, value, indicator);
        symbol.value = nullptr;
    } else if (accessor == symbol_value_symbol || accessor == symbol_plist_symbol) {
        Node *target = eval_next_arg_of_type(SYM, &cursor.value);
        no_more_args(cursor.value);
        if (accessor == symbol_value_symbol)
            set_symbol_value(target, value); // the value cell itself, never an instance variable
        else
            target->sym_info->cdr = value;
    } else if (accessor == car_symbol || accessor == cdr_symbol) {
        Node *cell = eval_next_arg_of_type(LIST, &cursor.value);
        no_more_args(cursor.value);
        // The car or cdr of nil is no place: nothing is stored.
        if (cell) {
            if (accessor == car_symbol)
                set_car(cell, value);
            else
                set_cdr(cell, value);
        }
    } else {
        lisp_error("bad place form");
    }
    cursor.value = nullptr;
}

// One place given its value: a symbol is assigned, a place form stored
// into (cursor and symbol are the caller's cells for store_into_place), any
// other place is a fault.
[[gnu::always_inline]] inline void assign_place(Node *place, Node *value, ProtectCell &cursor,
                                                ProtectCell &symbol) {
    if (is_symbol(place))
        assign_symbol(place, value);
    else if (is_cons(place))
        store_into_place(place, value, cursor, symbol);
    else
        lisp_error("bad place form");
}

// A setf of exactly one pair, the usual form: as the loop below takes it, with
// the place's cell serving as the cursor through the place form once the
// value is computed.  A value form that lengthens the setf form adds nothing:
// the loop, too, has moved past the value form's cons before evaluating it.
[[gnu::always_inline]] inline Node *setf_one_pair(Node *args) {
    ProtectCell place, value, symbol;
    ProtectScope scope(place, value, symbol);
    place.value = next_arg(&args);
    Node *value_form = next_arg(&args);
    // The value is computed before any form of the place.
    value.value = evaluate(value_form);
    assign_place(place.value, value.value, place, symbol);
    return value.value;
}

} // namespace

// (setf place value ...): assigns each value to its place, pairs left to
// right; the last value, nil without pairs
Node *builtin_setf(Node *args) {
    // The rest of the form is kept too: a value form may change the list
    // that holds the setf form.  cursor and symbol serve store_into_place.
    if (is_cons(args) && is_cons(args->cdr) && !args->cdr->cdr)
        return setf_one_pair(args);
    ProtectCell rest, place, value, cursor, symbol;
    ProtectScope scope(rest, place, value, cursor, symbol);
    rest.value = args;
    while (rest.value) {
        place.value = next_arg(&rest.value);
        // The value is computed before any form of the place.
        value.value = eval_next_arg(&rest.value);
        assign_place(place.value, value.value, cursor, symbol);
    }
    return value.value;
}

} // namespace orvel
