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

#ifndef ORVEL_FUZZ
// The value of a form whose evaluation could run nothing, fail in no way and
// be seen by no one, in *value: nil, a symbol with a value, any other atom
// that is no keyword, or a quote form of the usual shape, while the attention
// word is clear (the caller tests it).  False for every other form (a keyword
// too: its fetch is a fault), which is left to evaluate.
[[gnu::always_inline]] inline bool quiet_place_argument(Node *form, Node **value) {
    if (!form) {
        *value = nullptr;
        return true;
    }
    if (form->tag == LIST) {
        Node *head = form->car;
        Node *rest = form->cdr;
        if (!is_symbol(head) || !reads_as_quote_inline(head, rest))
            return false;
        *value = rest->car;
        return true;
    }
    if (form->tag == SYM) {
        if (form->value == unbound_marker || (form->sym_flags & SYM_KEYWORD))
            return false;
        *value = form->value;
        return true;
    }
    *value = form;
    return true;
}

// The property of symbol under indicator given value where the quiet path
// below found no pair it could store into at once: cell is the cons that
// holds the old value (one an index covers, whose store set_car reports) or
// NIL for a new pair, which add_property puts in front, keeping what it
// stores alive, the value too.  Returns value.
[[gnu::noinline]] Node *store_property_slowly(Node *symbol, Node *cell, Node *value,
                                              Node *indicator) {
    if (cell)
        set_car(cell, value);
    else
        add_property(symbol, value, indicator);
    return value;
}

// Whether a get place has the usual shape, (get symbol-form
// indicator-form), with two quiet forms (see quiet_place_argument) whose
// values are symbols: those values are then in *symbol and *indicator, as
// their evaluation would give them.  The checks that could fail are left to
// the general path (false): the forms it then evaluates again could not
// tell.  The caller has seen the attention word clear since the value to
// store was computed.
[[gnu::always_inline]] inline bool quiet_get_place(Node *place, Node **symbol, Node **indicator) {
    Node *rest = place->cdr;
    if (!is_cons(rest))
        return false;
    Node *tail = rest->cdr;
    if (!is_cons(tail) || tail->cdr)
        return false;
    return quiet_place_argument(rest->car, symbol) && is_symbol(*symbol) &&
           quiet_place_argument(tail->car, indicator) && is_symbol(*indicator);
}

// The store of a quiet get place (see quiet_get_place) into symbol's
// property list.  A pair's cons no index covers takes the value in place,
// without a frame; any other store goes to store_property_slowly.
[[gnu::always_inline]] inline Node *store_quiet_property(Node *symbol, Node *value,
                                                         Node *indicator) {
    Node *cell = find_property(symbol, indicator);
    if (cell && !cell->list_flags) {
        set_car(cell, value); // its index test is known clear here
        return value;
    }
    return store_property_slowly(symbol, cell, value, indicator);
}

// A quiet get place (see quiet_get_place) given value, stored in one walk
// of the property list; false, with nothing stored, for any other place.
[[gnu::always_inline]] inline bool store_quiet_get_place(Node *place, Node *value) {
    Node *symbol;
    Node *indicator;
    if (!quiet_get_place(place, &symbol, &indicator))
        return false;
    store_quiet_property(symbol, value, indicator);
    return true;
}
#endif

// store_quiet_get_place once a value has been computed, which may have
// changed the attention word.  (The fuzz build counts every evaluation, so
// there the general path takes every place.)
[[gnu::always_inline]] inline bool store_property_quietly(Node *place, Node *value) {
#ifdef ORVEL_FUZZ
    (void)place;
    (void)value;
    return false;
#else
    return evaluation_attention == ATTENTION_NONE && store_quiet_get_place(place, value);
#endif
}

// The general way for the one pair of setf_one_pair, the value known: the
// value is kept while the place's forms run, and the place's cell serves as
// the cursor through the place form.
[[gnu::noinline]] Node *assign_one_place(Node *place_form, Node *value_node) {
    ProtectCell place, value, symbol;
    ProtectScope scope(place, value, symbol);
    place.value = place_form;
    value.value = value_node;
    assign_place(place.value, value.value, place, symbol);
    return value.value;
}

// The rest of a setf of exactly one pair, the place read and the value
// computed, as the loop below takes it: a get place of the usual shape goes
// the quick way if it can, any other the general way.
[[gnu::always_inline]] inline Node *store_one_pair(Node *place, Node *value) {
    if (is_cons(place) && place->car == get_symbol && store_property_quietly(place, value))
        return value;
    return assign_one_place(place, value);
}

// A setf of exactly one pair whose value form is a LIST, the setf form's
// forms in place and value_form: as the loop below takes it (the place's
// fetch reports a keyword).  A value form that lengthens the setf form adds
// nothing: the loop, too, has moved past the value form's cons before
// evaluating it.  The place is kept while the value form runs (it may cut
// the place off the setf form).
[[gnu::noinline]] Node *setf_list_value(Node *place_form, Node *value_form) {
    ProtectCell place;
    ProtectScope scope(place);
    place.value = positional(place_form);
    // The value is computed before any form of the place.
    Node *value = evaluate_list_form(value_form);
    return store_one_pair(place.value, value);
}

// The same for any value form, the setf form's forms in args.
[[gnu::noinline]] Node *setf_evaluated_pair(Node *args) {
    ProtectCell place;
    ProtectScope scope(place);
    place.value = next_arg(&args);
    Node *value_form = next_arg(&args);
    Node *value = evaluate(value_form);
    return store_one_pair(place.value, value);
}

// A setf of exactly one pair, the usual form.  A value form that is a LIST
// is evaluated by setf_list_value.  A get place given an atom whose value
// nothing could see being taken (see quiet_place_argument), as (setf (get s
// 'p) v), is stored without a frame: nothing runs between the value and the
// store that could collect, so nothing needs protecting.  The value is
// computed first here too, and a place the quiet store leaves (or a fault)
// goes the general way, which takes the value again, with the same result.
[[gnu::always_inline]] inline Node *setf_one_pair(Node *args) {
    Node *place = args->car;
    Node *value_form = args->cdr->car;
    if (is_cons(value_form))
        return setf_list_value(place, value_form);
#ifndef ORVEL_FUZZ
    if (is_cons(place) && place->car == get_symbol && evaluation_attention == ATTENTION_NONE) {
        Node *value;
        Node *symbol;
        Node *indicator;
        if (quiet_place_argument(value_form, &value) && quiet_get_place(place, &symbol, &indicator))
            return store_quiet_property(symbol, value, indicator);
    }
#endif
    return setf_evaluated_pair(args);
}

// Any number of pairs but one, in turn.  The rest of the form is kept too: a
// value form may change the list that holds the setf form.  cursor and
// symbol serve store_into_place.
[[gnu::noinline]] Node *setf_pairs(Node *args) {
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

} // namespace

// (setf place value ...): assigns each value to its place, pairs left to
// right; the last value, nil without pairs
Node *builtin_setf(Node *args) {
    if (is_cons(args) && is_cons(args->cdr) && !args->cdr->cdr)
        return setf_one_pair(args);
    return setf_pairs(args);
}

} // namespace orvel
