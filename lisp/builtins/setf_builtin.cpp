// The generalised assignment setf and its fixed set of place forms.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

namespace {

// Stores value into the place headed by an accessor symbol.  The accessor's
// argument forms are evaluated here, after the value; the caller keeps value
// and place protected meanwhile.
void store_into_place(Node *place, Node *value) {
    // The cursor and the symbol of get are kept in cells: the forms evaluated
    // may change the place's list, and the symbol may be reachable from
    // nothing else (an uninterned symbol made on the spot).
    ProtectCell cursor, symbol;
    ProtectScope scope(cursor, symbol);
    cursor.value = place;
    Node *accessor = next_arg_of_type(SYM, &cursor.value);
    if (accessor == get_symbol) {
        symbol.value = eval_next_arg_of_type(SYM, &cursor.value);
        Node *indicator = eval_next_arg_of_type(SYM, &cursor.value);
        no_more_args(cursor.value);
        put_property(symbol.value, value, indicator);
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
}

} // namespace

// (setf place value ...): assigns each value to its place, pairs left to
// right; the last value, nil without pairs
Node *builtin_setf(Node *args) {
    // The rest of the form is kept too: a value form may change the list
    // that holds the setf form.
    ProtectCell rest, place, value;
    ProtectScope scope(rest, place, value);
    rest.value = args;
    while (rest.value) {
        place.value = next_arg(&rest.value);
        // The value is computed before any form of the place.
        value.value = eval_next_arg(&rest.value);
        if (is_symbol(place.value))
            assign_symbol(place.value, value.value);
        else if (is_cons(place.value))
            store_into_place(place.value, value.value);
        else
            lisp_error("bad place form");
    }
    return value.value;
}

} // namespace orvel
