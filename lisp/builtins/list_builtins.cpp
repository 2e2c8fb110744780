// List built-ins of orvel: car/cdr paths, building, searching, substitution, mapping, surgery.
//
// Every walk goes along the cdr chain in a loop, never by native recursion, so
// lists of any length are safe; a dotted tail ends the walk as each built-in
// says.  Only subst and sublis recurse, along the car, behind the native stack
// guard.  Built-ins that run a user function (a test, a mapped function) keep
// every node they still need in protection cells, since that function may
// allocate, collect, and change the very lists being walked.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {
namespace {

// ---- The :test / :test-not pair ----------------------------------------------

// The equality built-ins are compared in place: the result is the one their
// handlers give, without the two-element argument list of apply_test, and a
// keyword element is compared like any other symbol (through a handler it
// would be refused as a missing positional argument).
enum TestKind { TEST_APPLY, TEST_EQ, TEST_EQL, TEST_EQUAL };

struct KeywordTest {
    ProtectCell function; // the test function; on the chain while the call runs
    TestKind kind;
    bool polarity; // a match is a non-nil result (:test) or a nil one (:test-not)
};

// Reads the optional keyword pair and ends the argument list.  The caller has
// pushed test.function.
void read_keyword_test(Node **cursor, KeywordTest &test) {
    test_keyword_args(cursor, &test.function.value, &test.polarity);
    no_more_args(*cursor);
    test.kind = TEST_APPLY;
    Node *fn = test.function.value;
    if (fn && fn->tag == SUBR) {
        if (fn->handler == builtin_eq)
            test.kind = TEST_EQ;
        else if (fn->handler == builtin_eql)
            test.kind = TEST_EQL;
        else if (fn->handler == builtin_equal)
            test.kind = TEST_EQUAL;
    }
}

// Whether first and second match: the test's truth equals the polarity.
inline bool test_matches(const KeywordTest &test, Node *first, Node *second) {
    bool truth;
    switch (test.kind) {
    case TEST_EQ: truth = is_eq(first, second); break;
    case TEST_EQL: truth = is_eql(first, second); break;
    case TEST_EQUAL: truth = is_equal(first, second); break;
    default: truth = apply_test(first, second, test.function.value); break;
    }
    return truth == test.polarity;
}

// ---- car / cdr paths -----------------------------------------------------------

// One letter of a path: the car or the cdr of a cons; nil stays nil; any
// other atom ends the path with "bad argument".
inline Node *path_step(Node *x, bool take_car) {
    if (is_cons(x))
        return take_car ? x->car : x->cdr;
    if (x)
        lisp_error("bad argument");
    return nullptr;
}

// The one list argument of a path built-in.
inline Node *path_arg(Node *args) {
    Node *list = next_arg_of_type(LIST, &args);
    no_more_args(args);
    return list;
}

// ---- Substitution ----------------------------------------------------------------

// The fixed parts of one subst or sublis call, protected by the handler.
struct Replacement {
    ProtectCell with; // subst: the new value
    ProtectCell old;  // subst: the value replaced; sublis: the association list
    KeywordTest test;
};

// A copy of tree with every subtree that matches old replaced by the new value.
// The test sees every subtree, conses included, car before cdr.  Recursive on
// the car only; the cdr chain is copied in a loop.  A cdr-circular tree is
// copied until node space runs out; a car-circular one ends in "stack overflow".
Node *subst_tree(Replacement &r, Node *tree) {
    ProtectCell head, rest; // the copy so far; the part of tree not yet copied
    ProtectScope scope(head, rest);
    rest.value = tree;
    if (test_matches(r.test, rest.value, r.old.value))
        return r.with.value;
    if (!is_cons(rest.value))
        return rest.value;
    check_native_stack();
    Node *tail = nullptr;
    for (;;) {
        append_new_cell(head, &tail, nullptr);
        Node *car_copy = subst_tree(r, rest.value->car);
        tail->car = car_copy;
        rest.value = rest.value->cdr;
        if (test_matches(r.test, rest.value, r.old.value)) {
            tail->cdr = r.with.value;
            break;
        }
        if (!is_cons(rest.value)) {
            tail->cdr = rest.value;
            break;
        }
    }
    return head.value;
}

// The first element of the association list that is a cons whose key matches
// tree (test(tree, key)), or NIL.  The walk ends at a non-cons tail; it runs
// for ever on a circular association list.
Node *find_association(Replacement &r, Node *tree) {
    ProtectCell subtree, rest, entry;
    ProtectScope scope(subtree, rest, entry);
    subtree.value = tree;
    for (rest.value = r.old.value; is_cons(rest.value); rest.value = rest.value->cdr) {
        entry.value = rest.value->car;
        if (is_cons(entry.value) && test_matches(r.test, subtree.value, entry.value->car))
            return entry.value;
    }
    return nullptr;
}

// A copy of tree with every subtree that has an association replaced by the
// association's value; conses are rebuilt even where nothing changes.  Same
// shape of recursion as subst_tree.
Node *sublis_tree(Replacement &r, Node *tree) {
    ProtectCell head, rest;
    ProtectScope scope(head, rest);
    rest.value = tree;
    if (Node *entry = find_association(r, rest.value))
        return entry->cdr;
    if (!is_cons(rest.value))
        return rest.value;
    check_native_stack();
    Node *tail = nullptr;
    for (;;) {
        append_new_cell(head, &tail, nullptr);
        Node *car_copy = sublis_tree(r, rest.value->car);
        tail->car = car_copy;
        rest.value = rest.value->cdr;
        if (Node *entry = find_association(r, rest.value)) {
            tail->cdr = entry->cdr;
            break;
        }
        if (!is_cons(rest.value)) {
            tail->cdr = rest.value;
            break;
        }
    }
    return head.value;
}

// ---- Mapping ----------------------------------------------------------------------

// mapc, mapcar, mapl and maplist: (function list lists...).  Each step passes
// the cars (pass_tails false) or the tails themselves of all the lists to the
// function, as a fresh argument list (the function may keep it, as a &rest
// formal does); the mapping ends when any list has no cons left.  With collect
// the results form a new list, else the result is the first list.  The tails
// advance after the call, so a function that changes a tail's cdr changes the
// walk.  Runs for ever on circular lists (mapcar and maplist until node
// space runs out).
Node *map_lists(Node *args, bool pass_tails, bool collect) {
    check_native_stack();
    ProtectCell function, first, tails, call_args, results;
    ProtectScope scope(function, first, tails, call_args, results);
    function.value = next_arg(&args);
    first.value = next_arg_of_type(LIST, &args);
    bool several = args != nullptr;
    if (several) {
        // The further lists are all checked before anything runs.  Several
        // cursors are kept in a list of their own, one cons per list argument,
        // made once for the whole mapping.
        for (Node *rest = args; rest;)
            next_arg_of_type(LIST, &rest);
        tails.value = new_cons(first.value, nullptr);
        Node *tails_end = tails.value;
        for (Node *rest = args; rest; rest = rest->cdr) {
            tails_end->cdr = new_cons(rest->car, nullptr);
            tails_end = tails_end->cdr;
        }
    }
    // Looked up once the arguments are no longer needed: the lookup may open
    // a break loop.
    if (is_symbol(function.value))
        function.value = evaluate(function.value);
    Node *results_tail = nullptr;

    if (!several) {
        // One list: its tail is the only cursor.
        tails.value = first.value;
        while (is_cons(tails.value)) {
            call_args.value = new_cons(pass_tails ? tails.value : tails.value->car, nullptr);
            Node *value = apply_function(function.value, call_args.value);
            if (collect) {
                Node *cell = new_cons(value, nullptr);
                if (results_tail)
                    results_tail->cdr = cell;
                else
                    results.value = cell;
                results_tail = cell;
            }
            tails.value = tails.value->cdr;
        }
        return collect ? results.value : first.value;
    }

    for (;;) {
        for (Node *t = tails.value; t; t = t->cdr)
            if (!is_cons(t->car))
                return collect ? results.value : first.value;
        call_args.value = nullptr;
        Node *args_tail = nullptr;
        for (Node *t = tails.value; t; t = t->cdr) {
            Node *cell = new_cons(pass_tails ? t->car : t->car->car, nullptr);
            if (args_tail)
                args_tail->cdr = cell;
            else
                call_args.value = cell;
            args_tail = cell;
        }
        Node *value = apply_function(function.value, call_args.value);
        if (collect) {
            Node *cell = new_cons(value, nullptr);
            if (results_tail)
                results_tail->cdr = cell;
            else
                results.value = cell;
            results_tail = cell;
        }
        for (Node *t = tails.value; t; t = t->cdr)
            t->car = t->car->cdr;
    }
}

// nth and nthcdr: the cons reached after index cdrs, which must exist.
Node *nth_cons(Node *args) {
    int index = next_arg_of_type(INT, &args)->int_value;
    if (index < 0)
        lisp_error("bad argument");
    Node *list = next_arg_of_type(LIST, &args);
    if (!list)
        lisp_error("bad argument");
    no_more_args(args);
    for (; index > 0; --index) {
        list = list->cdr;
        if (!is_cons(list))
            lisp_error("bad argument");
    }
    return list;
}

} // namespace

// (car list), (cdr list) and the two-letter paths: nil for nil, "bad argument"
// when the path runs into another atom.
Node *builtin_car(Node *args) {
    return path_step(path_arg(args), true);
}
Node *builtin_cdr(Node *args) {
    return path_step(path_arg(args), false);
}
Node *fixed_car(Node *a) {
    return path_step(positional_of_type(LIST, a), true);
}
Node *fixed_cdr(Node *a) {
    return path_step(positional_of_type(LIST, a), false);
}
// (caar list): the car of the car
Node *builtin_caar(Node *args) {
    return path_step(path_step(path_arg(args), true), true);
}
// (cadr list): the car of the cdr, the second element
Node *builtin_cadr(Node *args) {
    return path_step(path_step(path_arg(args), false), true);
}
// (cdar list): the cdr of the car
Node *builtin_cdar(Node *args) {
    return path_step(path_step(path_arg(args), true), false);
}
// (cddr list): the cdr of the cdr
Node *builtin_cddr(Node *args) {
    return path_step(path_step(path_arg(args), false), false);
}

// (cons a b): a new cons (a . b)
Node *builtin_cons(Node *args) {
    Node *a = next_arg(&args);
    Node *b = next_arg(&args);
    no_more_args(args);
    return new_cons(a, b);
}
Node *fixed_cons(Node *a, Node *b) {
    positional(a);
    positional(b);
    return new_cons(a, b); // protects both while it allocates
}

// (list x...): a new list of the arguments
Node *builtin_list(Node *args) {
    ProtectCell head;
    ProtectScope scope(head);
    Node *tail = nullptr;
    while (args)
        append_new_cell(head, &tail, next_arg(&args));
    return head.value;
}

// (append list...): a new list of all the elements; no cons is shared with the
// arguments, the last one included.  Runs until node space runs out on a
// circular argument.
Node *builtin_append(Node *args) {
    ProtectCell head;
    ProtectScope scope(head);
    Node *tail = nullptr;
    while (args) {
        Node *list = next_arg_of_type(LIST, &args);
        for (Node *p = list; p; p = p->cdr) {
            if (!is_cons(p))
                lisp_error("bad list");
            append_new_cell(head, &tail, p->car);
        }
    }
    return head.value;
}

// (reverse list): a new list of the elements in reverse order.  Runs until node
// space runs out on a circular list.
Node *builtin_reverse(Node *args) {
    Node *list = next_arg_of_type(LIST, &args);
    no_more_args(args);
    ProtectCell result;
    ProtectScope scope(result);
    for (Node *p = list; p; p = p->cdr) {
        if (!is_cons(p))
            lisp_error("bad list");
        result.value = new_cons(p->car, result.value);
    }
    return result.value;
}

// (last list): the last cons, or the final atom of a dotted list; nil for nil.
// Runs for ever on a circular list.
Node *builtin_last(Node *args) {
    Node *x = next_arg_of_type(LIST, &args);
    no_more_args(args);
    while (is_cons(x) && x->cdr)
        x = x->cdr;
    return x;
}

// (nth n list): the n-th element, from 0; "bad argument" unless it exists
Node *builtin_nth(Node *args) {
    return nth_cons(args)->car;
}

// (nthcdr n list): the list after n cdrs; "bad argument" unless a cons is left
Node *builtin_nthcdr(Node *args) {
    return nth_cons(args);
}

// (member item list [:test f]): the first tail whose car matches, test(item,
// element); nil at the end or at a dotted tail.  Runs for ever on a circular
// list without a match.
Node *builtin_member(Node *args) {
    KeywordTest test;
    ProtectCell item, rest;
    ProtectScope scope(test.function, item, rest);
    item.value = next_arg(&args);
    rest.value = next_arg_of_type(LIST, &args);
    read_keyword_test(&args, test);
    for (; is_cons(rest.value); rest.value = rest.value->cdr)
        if (test_matches(test, item.value, rest.value->car))
            return rest.value;
    return nullptr;
}

// (assoc key alist [:test f]): the first element that is a cons whose car
// matches, test(key, car); other elements are skipped.  Runs for ever on a
// circular list without a match.
Node *builtin_assoc(Node *args) {
    KeywordTest test;
    ProtectCell key, rest, entry;
    ProtectScope scope(test.function, key, rest, entry);
    key.value = next_arg(&args);
    rest.value = next_arg_of_type(LIST, &args);
    read_keyword_test(&args, test);
    for (; is_cons(rest.value); rest.value = rest.value->cdr) {
        entry.value = rest.value->car;
        if (is_cons(entry.value) && test_matches(test, key.value, entry.value->car))
            return entry.value;
    }
    return nullptr;
}

// (subst new old tree [:test f]): a copy of tree with every subtree that
// matches old, test(subtree, old), replaced by new
Node *builtin_subst(Node *args) {
    Replacement r;
    ProtectCell tree;
    ProtectScope scope(r.with, r.old, r.test.function, tree);
    r.with.value = next_arg(&args);
    r.old.value = next_arg(&args);
    tree.value = next_arg(&args);
    read_keyword_test(&args, r.test);
    return subst_tree(r, tree.value);
}

// (sublis alist tree [:test f]): a copy of tree with every subtree that has an
// association, test(subtree, key), replaced by its value
Node *builtin_sublis(Node *args) {
    Replacement r;
    ProtectCell tree;
    ProtectScope scope(r.with, r.old, r.test.function, tree);
    r.old.value = next_arg_of_type(LIST, &args);
    tree.value = next_arg(&args);
    read_keyword_test(&args, r.test);
    return sublis_tree(r, tree.value);
}

// (remove item list [:test f]): a new list of the elements that do not match,
// test(item, element), in order; a dotted tail ends it.  Runs until node space
// runs out on a circular list.
Node *builtin_remove(Node *args) {
    KeywordTest test;
    ProtectCell item, rest, element, head;
    ProtectScope scope(test.function, item, rest, element, head);
    item.value = next_arg(&args);
    rest.value = next_arg_of_type(LIST, &args);
    read_keyword_test(&args, test);
    Node *tail = nullptr;
    for (; is_cons(rest.value); rest.value = rest.value->cdr) {
        element.value = rest.value->car;
        if (test_matches(test, item.value, element.value))
            continue;
        append_new_cell(head, &tail, element.value);
    }
    return head.value;
}

// (length list): the number of conses before the first non-cons tail.  The
// count wraps like every integer.  Runs for ever on a circular list.
Node *builtin_length(Node *args) {
    Node *list = next_arg_of_type(LIST, &args);
    no_more_args(args);
    unsigned count = 0;
    for (Node *p = list; is_cons(p); p = p->cdr)
        ++count;
    return new_int(static_cast<int>(count & 0xFFFF));
}

// (mapc f list...): f applied to the cars, step by step; the first list
Node *builtin_mapc(Node *args) {
    return map_lists(args, false, false);
}
// (mapcar f list...): a new list of f applied to the cars
Node *builtin_mapcar(Node *args) {
    return map_lists(args, false, true);
}
// (mapl f list...): f applied to the tails; the first list
Node *builtin_mapl(Node *args) {
    return map_lists(args, true, false);
}
// (maplist f list...): a new list of f applied to the tails
Node *builtin_maplist(Node *args) {
    return map_lists(args, true, true);
}

// (rplaca cons value): the cons with its car replaced; "bad argument" for nil
Node *builtin_rplaca(Node *args) {
    Node *cell = next_arg_of_type(LIST, &args);
    if (!cell)
        lisp_error("bad argument");
    Node *value = next_arg(&args);
    no_more_args(args);
    set_car(cell, value);
    return cell;
}

// (rplacd cons value): the cons with its cdr replaced; "bad argument" for nil
Node *builtin_rplacd(Node *args) {
    Node *cell = next_arg_of_type(LIST, &args);
    if (!cell)
        lisp_error("bad argument");
    Node *value = next_arg(&args);
    no_more_args(args);
    set_cdr(cell, value);
    return cell;
}

// (nconc list...): the non-nil lists joined destructively, each one's last cdr
// set to the next.  Every argument is type-checked before anything is joined;
// each one is walked to its last cons (once) before it is joined, so a dotted
// argument signals "bad list" with only the earlier ones joined.  Runs for
// ever on a circular argument.
Node *builtin_nconc(Node *args) {
    for (Node *rest = args; rest;)
        next_arg_of_type(LIST, &rest);
    Node *result = nullptr;
    Node *last = nullptr; // last cons of the lists joined so far
    while (args) {
        Node *list = next_arg(&args);
        if (!list)
            continue;
        Node *end = list;
        while (end->cdr) {
            if (!is_cons(end->cdr))
                lisp_error("bad list");
            end = end->cdr;
        }
        if (last)
            set_cdr(last, list);
        else
            result = list;
        last = end;
    }
    return result;
}

// (delete item list [:test f]): the list with the matching elements,
// test(item, element), unlinked in place; "bad list" at a dotted tail, after
// the unlinking done so far.  Runs for ever on a circular list.
Node *builtin_delete(Node *args) {
    KeywordTest test;
    ProtectCell item, result, kept, rest;
    ProtectScope scope(test.function, item, result, kept, rest);
    item.value = next_arg(&args);
    rest.value = next_arg_of_type(LIST, &args);
    read_keyword_test(&args, test);
    // The leading matches are dropped: the first cons kept is the result.
    while (is_cons(rest.value) && test_matches(test, item.value, rest.value->car))
        rest.value = rest.value->cdr;
    if (is_cons(rest.value)) {
        result.value = kept.value = rest.value;
        for (rest.value = rest.value->cdr; is_cons(rest.value); rest.value = rest.value->cdr) {
            if (test_matches(test, item.value, rest.value->car))
                set_cdr(kept.value, rest.value->cdr);
            else
                kept.value = rest.value;
        }
    }
    if (rest.value)
        lisp_error("bad list");
    return result.value;
}

} // namespace orvel
