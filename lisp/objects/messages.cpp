// Message sending: method lookup along the class chain and the running of a method with self and
// msgclass bound.
#include <cstdint>
#include <initializer_list>

#include "builtins/builtins.h"
#include "eval/argument_lists.h"
#include "eval/eval.h"
#include "objects/objects.h"
#include "objects/views.h"

namespace orvel {

namespace {

// A form written (quote x), read as the built-in quote reads it, giving x
// in *value, or false when the form must be evaluated.  It is read only
// while the symbol quote holds that built-in and no method's variable of
// that name hides it (known without a walk from a remembered lookup), with
// no eval hook and no interrupt pending, and x is no keyword (which quote
// reports).  Then the evaluation cannot fail, nor run anything that looks at
// the trace stack, so leaving the form off it changes nothing; the native
// stack is checked as the evaluation would.  (The fuzz build counts every
// evaluation against its step budget, so there every form is evaluated.)
inline bool read_quoted_form(Node *form, Node **value) {
#ifdef ORVEL_FUZZ
    (void)form;
    (void)value;
    return false;
#else
    if (!is_cons(form) || form->car != quote_symbol)
        return false;
    // The attention word ATTENTION_NONE says there is no eval hook, no
    // interrupt pending and no method running, ATTENTION_METHOD the same
    // but that self is an object; only ATTENTION_FULL needs the tests.
    int attention = evaluation_attention;
    if (attention == ATTENTION_FULL && (evalhook_symbol->value || interrupt_requested))
        return false;
    Node *rest = form->cdr;
    if (!reads_as_quote(quote_symbol, rest))
        return false;
    if (attention == ATTENTION_METHOD ? !known_no_quote_variable_in(self_symbol->value)
                                      : attention == ATTENTION_FULL && !known_no_quote_variable())
        return false;
    check_native_stack();
    *value = rest->car;
    return true;
#endif
}

// read_quoted_form for a form read right after another one was read so
// (the selector of the same send), with nothing run in between: the eval
// hook, the value of quote and the variables the running method sees are
// as they were then, and only the interrupt flag, the form itself and the
// native stack are looked at again.
inline bool read_next_quoted_form(Node *form, Node **value) {
#ifdef ORVEL_FUZZ
    (void)form;
    (void)value;
    return false;
#else
    if (!is_cons(form) || form->car != quote_symbol || interrupt_requested)
        return false;
    Node *rest = form->cdr;
    if (!is_cons(rest) || rest->cdr || is_keyword(rest->car))
        return false;
    check_native_stack();
    *value = rest->car;
    return true;
#endif
}

// An argument form's value.
inline Node *evaluate_argument(Node *form) {
    Node *value;
    if (read_quoted_form(form, &value))
        return value;
    return evaluate(form);
}

// The values of a method's argument forms, left to right, as
// evaluate_arguments gives them (a fresh heap list) and with its faults,
// each form written (quote x) read in place.
Node *evaluate_method_arguments(Node *forms) {
    return build_heap_arguments(forms, evaluate_argument);
}

// The same list built of argument cells while they last, as
// evaluate_arguments_in_cells builds it; the caller gives the cells back by
// restoring argument_top once the list is no longer used.  Out of line, so
// that a send without arguments runs a short execute_method.
[[gnu::noinline]] Node *evaluate_method_arguments_in_cells(Node *forms) {
    return build_arguments_in_cells(forms, evaluate_argument, evaluate_method_arguments);
}

} // namespace

namespace {

// Entries a message list holds before its walk starts looking for a loop.
constexpr int MESSAGES_SEARCHED_UNCHECKED = 8;

// The entry for selector in a message list, or nil.  Entries that are not
// conses name no selector.  A list that loops is searched once: its first
// match comes before any entry is met again, so the loop may be noticed
// late, and the first entries, all that a class usually has, are searched
// without following.
inline Node *message_entry(Node *messages, Node *selector) {
    Node *p = messages;
    for (int k = 0; k < MESSAGES_SEARCHED_UNCHECKED; ++k, p = p->cdr) {
        if (!is_cons(p))
            return nullptr;
        read_by_lookup(p);
        if (is_cons(p->car) && (read_by_lookup(p->car), p->car->car == selector))
            return p->car;
    }
    ChainFollower entries{p};
    for (; is_cons(p); p = p->cdr) {
        read_by_lookup(p);
        if (is_cons(p->car) && (read_by_lookup(p->car), p->car->car == selector))
            return p->car;
        if (chain_loops(entries, p->cdr, cdr_of))
            break;
    }
    return nullptr;
}

} // namespace

namespace {

// The superclass chain is a variable of each class, which isnew and methods of
// Class may set to a subclass, making the chain loop.  The walk then stops
// once it has come round: every class of the chain has been searched, so the
// lookup fails.  It reads nothing but the class nodes and the conses it marks
// with read_by_lookup, and allocates nothing.
Node *walk_for_method(Node *cls, Node *selector) {
    ClassChainFollower classes;
    class_chain_start(classes, cls);
    while (cls) {
        found_class = cls;
        Node *next;
        if (cls == object_class) {
            for (Node *cell : object_class_values)
                read_by_lookup(cell);
            if (Node *entry = message_entry(object_class_values[CLASS_MESSAGES]->car, selector))
                return entry;
            next = object_class_values[CLASS_SUPERCLASS]->car;
        } else {
            // The messages and superclass of cls in one walk of its values.
            if (!is_object(cls) || !is_cons(cls->obj_ivals))
                lisp_error("bad instance variable list");
            read_by_lookup(cls->obj_ivals);
            if (Node *entry = message_entry(cls->obj_ivals->car, selector))
                return entry;
            Node *cell = cls->obj_ivals;
            for (int i = 0; i < CLASS_SUPERCLASS; ++i)
                cell = next_class_value(cell);
            next = cell->car;
        }
        if (!next)
            break;
        if (class_chain_loops(classes, next))
            break;
        cls = next;
    }
    found_class = nullptr;
    return nullptr;
}

} // namespace

// Method lookups that ended without an error are remembered under the class
// and the selector, and forgotten with the variable lookups (variables.cpp).
// The method is still taken from the entry's cdr at every send.  As with
// the variable lookups, each key has a set of two entries, the newest
// first, so two keys meeting in one set do not push each other out.
struct RememberedMethod {
    Node *cls;
    Node *selector;
    unsigned generation; // valid while it equals lookup_generation
    Node *entry;         // nil when no class has the message
    Node *found_class;   // found_class after the walk
    ViewHint views;      // the views the method's latest runs used, or no_view
};
// A power of two in size, so that a set's place is found with shifts.
static_assert(sizeof(RememberedMethod) == 64);

namespace {

constexpr unsigned METHOD_SETS = 128; // a power of two
constexpr unsigned METHOD_WAYS = 2;
RememberedMethod remembered_methods[METHOD_SETS * METHOD_WAYS];
// The sets that took a lookup in generation sets_generation, one bit each,
// so that the collector's check looks at those alone (stale bits after the
// count wraps only make it look at more).
std::uint64_t sets_in_use[METHOD_SETS / 64];
unsigned sets_generation = 0;

inline RememberedMethod *method_set(Node *cls, Node *selector) {
    std::uint64_t bits = reinterpret_cast<std::uintptr_t>(selector) * 0x9E3779B97F4A7C15ULL ^
                         reinterpret_cast<std::uintptr_t>(cls) * 0xC2B2AE3D27D4EB4FULL;
    return &remembered_methods[(bits >> 40) % METHOD_SETS * METHOD_WAYS];
}

inline bool method_matches(const RememberedMethod &memo, Node *cls, Node *selector) {
    return memo.generation == lookup_generation && memo.cls == cls && memo.selector == selector;
}

} // namespace

namespace {

// A lookup that is not remembered: the walk, remembered once it ends without
// an error.  Out of line, so that a remembered lookup saves no registers.
[[gnu::noinline]] Node *walk_and_remember_method(RememberedMethod *set, Node *cls, Node *selector) {
    Node *entry = walk_for_method(cls, selector);
    set[1] = set[0];
    set[0] = {cls, selector, lookup_generation, entry, found_class, empty_view_hint()};
    if (sets_generation != lookup_generation) {
        for (std::uint64_t &bits : sets_in_use)
            bits = 0;
        sets_generation = lookup_generation;
    }
    auto index = static_cast<unsigned>(set - remembered_methods) / METHOD_WAYS;
    sets_in_use[index / 64] |= std::uint64_t{1} << index % 64;
    note_lookup_remembered();
    return entry;
}

} // namespace

namespace {

// lookup_method, giving the remembered lookup in *memo.
inline Node *lookup_method_memo(Node *cls, Node *selector, RememberedMethod **memo) {
    RememberedMethod *set = method_set(cls, selector);
    for (unsigned way = 0; way < METHOD_WAYS; ++way)
        if (method_matches(set[way], cls, selector)) {
            found_class = set[way].found_class;
            *memo = &set[way];
            return set[way].entry;
        }
    *memo = set;
    return walk_and_remember_method(set, cls, selector);
}

} // namespace

Node *lookup_method(Node *cls, Node *selector) {
    RememberedMethod *memo;
    return lookup_method_memo(cls, selector, &memo);
}

bool method_lookup_is_remembered(Node *cls, Node *selector) {
    const RememberedMethod *set = method_set(cls, selector);
    for (unsigned way = 0; way < METHOD_WAYS; ++way)
        if (method_matches(set[way], cls, selector))
            return true;
    return false;
}

void clear_remembered_methods() {
    for (RememberedMethod &memo : remembered_methods)
        memo.generation = 0;
}

bool remembered_methods_reach_unmarked() {
    if (sets_generation != lookup_generation)
        return false;
    for (unsigned word = 0; word < METHOD_SETS / 64; ++word)
        for (std::uint64_t bits = sets_in_use[word]; bits; bits &= bits - 1) {
            unsigned index = word * 64 + static_cast<unsigned>(__builtin_ctzll(bits));
            for (unsigned way = 0; way < METHOD_WAYS; ++way) {
                const RememberedMethod &memo = remembered_methods[index * METHOD_WAYS + way];
                if (memo.generation != lookup_generation)
                    continue;
                for (Node *n : {memo.cls, memo.selector, memo.entry, memo.found_class})
                    if (n && !node_is_marked(n))
                        return true;
            }
        }
    return false;
}

Node *find_method(Node *object, Node *selector) {
    return lookup_method(object->obj_class, selector);
}

namespace {

// Room for the two bindings of a send on the binding stack, grown as
// grow_binding_stack grows it.  Up to binding_room_limit the room is there
// already (BINDING_GROUP_ROOM entries), which is one test.
[[gnu::always_inline]] inline void make_room_for_send_bindings() {
    if (binding_top > binding_room_limit) [[unlikely]]
        while (binding_capacity - binding_top < 2)
            grow_binding_stack();
}

} // namespace

namespace {

// The usual formals of a method (see plain_formal_symbols), of which
// neither may be self nor msgclass, whose bindings are pending in the same
// group: the group is put in effect and the formals bound at once, leaving
// the binding stack as bind_formals and commit_pending would.  For any other
// list nothing is done and the result is false.
bool bind_plain_method_formals(Node *formals, Node *values) {
    Node *symbols[PLAIN_FORMALS_MAX];
    int count = plain_formal_symbols(formals, values, symbols, self_symbol, msgclass_symbol);
    if (count < 0)
        return false;
    // Room first, so that the group's pending bindings are never put in
    // effect without the formals.
    while (binding_capacity - binding_top < count)
        grow_binding_stack();
    commit_pending();
    bind_plain_symbols(symbols, count, values);
    pending_base = binding_top; // as commit_pending leaves it
    return true;
}

} // namespace

namespace {

// The remembered lookup of selector from cls, without a walk: true, with
// *entry and found_class as lookup_method leaves them and the lookup in
// *memo, when it is remembered.
inline bool remembered_method(Node *cls, Node *selector, Node **entry, RememberedMethod **memo) {
    RememberedMethod *set = method_set(cls, selector);
    for (unsigned way = 0; way < METHOD_WAYS; ++way)
        if (method_matches(set[way], cls, selector)) {
            found_class = set[way].found_class;
            *entry = set[way].entry;
            *memo = &set[way];
            return true;
        }
    return false;
}

// A value stored into self as set_symbol_value stores it.  While the
// attention word is ATTENTION_METHOD nothing but self needs attention (a
// hook or an interrupt makes the word ATTENTION_FULL at once), so an object
// stored there changes nothing else (see note_object_store) and anything
// else makes the word ATTENTION_NONE, as refresh_evaluation_attention then
// finds, unless an interrupt is pending; otherwise the store takes the
// usual way.
[[gnu::always_inline]] inline void store_self(Node *value) {
    if (evaluation_attention == ATTENTION_METHOD) {
        self_symbol->value = value;
        if (!is_object(value)) {
            evaluation_attention = ATTENTION_NONE;
            if (interrupt_requested)
                evaluation_attention = ATTENTION_FULL;
        }
    } else if (evaluation_attention == ATTENTION_FULL && is_object(value)) {
        self_symbol->value = value;
    } else {
        set_symbol_value(self_symbol, value);
    }
}

// store_self of an object, the receiver of a send.  An object stored there
// changes the attention word only from ATTENTION_NONE, and then as
// note_object_store changes it (to ATTENTION_METHOD for the evaluator's
// self symbol, the interrupt flag read after the write); in the other two
// states the word already says what it would.
[[gnu::always_inline]] inline void store_self_object(Node *object) {
    self_symbol->value = object;
    if (evaluation_attention == ATTENTION_NONE && (self_symbol->sym_flags & SYM_WATCHED)) {
        if (self_symbol != object_self_symbol) {
            note_object_store(self_symbol);
        } else {
            evaluation_attention = ATTENTION_METHOD;
            if (interrupt_requested)
                evaluation_attention = ATTENTION_FULL;
        }
    }
}

// evaluate for a method's body form of one form, read as next_arg reads it
// (a keyword is too few arguments): a LIST form, the usual body, goes to
// evaluate_form from here, as evaluate hands it on while the attention word
// is not ATTENTION_FULL, tested first (a list is no keyword), and a symbol
// read while it is ATTENTION_METHOD to the object system's read, as
// evaluate_unhooked hands it on.  (The fuzz build counts every form in
// evaluate.)
[[gnu::always_inline]] inline Node *evaluate_body_form(Node *form) {
#ifndef ORVEL_FUZZ
    if (form && form->tag == LIST && evaluation_attention != ATTENTION_FULL)
        return evaluate_form(form);
#endif
    if (is_keyword(form))
        report_too_few_arguments();
#ifndef ORVEL_FUZZ
    if (form && form->tag == SYM && evaluation_attention == ATTENTION_METHOD)
        return quiet_method_symbol_value(form);
#endif
    return evaluate(form);
}

// The bindings of self and msgclass, in effect at once on top of the stack
// with the values they save, as commit_pending would leave them; the caller
// stores the new values, and has made room for them.
[[gnu::always_inline]] inline void push_send_bindings_in_room() {
    Binding *bindings = &binding_stack[binding_top];
    bindings[0] = {self_symbol, self_symbol->value, false};
    bindings[1] = {msgclass_symbol, msgclass_symbol->value, false};
    binding_top += 2;
    pending_base = binding_top;
}

// The same, making the room first.
[[gnu::always_inline]] inline void push_send_bindings() {
    make_room_for_send_bindings();
    push_send_bindings_in_room();
}

// A method (formals . body) with no formals, sent without argument forms:
// nothing runs, and no formal is checked, before its bindings take effect,
// so self and msgclass (method_class, the class in which it was found) are
// bound at once, as commit_pending would leave them.  The body's forms are
// kept in a cell of this call while they run; evaluate keeps the running
// form.  The caller keeps the entry and has made room for the bindings on
// the binding stack.  The bindings are undone in place when
// they are the newest, as they are unless the body left others.  With the
// method's remembered lookup, whose views field keeps the views the runs
// before used, the view of its reads is made current before the body runs.
[[gnu::always_inline]] inline Node *run_plain_method_body(Node *receiver, Node *entry,
                                                          Node *method_class, ViewHint *view_hint) {
    // The view first: finding it reads only the classes and the table,
    // and nothing the bindings change.
    if (view_hint)
        enter_method_view(view_hint, receiver->obj_class, method_class);
    long outer_pending;
    long mark = open_binding_group(outer_pending);
    push_send_bindings_in_room();
    store_self_object(receiver);
    set_symbol_value(msgclass_symbol, method_class);
    Node *forms = entry->cdr->cdr;
    Node *result = nullptr;
    if (is_cons(forms) && !forms->cdr) {
        // A body of one form: nothing is left to keep once it runs.
        result = evaluate_body_form(forms->car);
    } else {
        ProtectCell body;
        ProtectScope scope(body);
        body.value = forms;
        while (body.value)
            result = eval_next_arg(&body.value);
    }
    if (binding_top == mark + 2) {
        // The two bindings made here, newest first, as unbind_to undoes them.
        binding_top = mark;
        const Binding *bindings = &binding_stack[mark];
        set_symbol_value(msgclass_symbol, bindings[1].value);
        store_self(bindings[0].value);
    } else {
        unbind_to(mark);
    }
    pending_base = outer_pending;
    return result;
}

// The isnew message sent to the result of a new method, with the argument
// forms of new, evaluated once more.
Node *send_isnew(Node *result, Node *arg_forms) {
    // Something other than an object (a new method answered by a class may
    // return anything) has no methods at all.
    Node *isnew_entry = is_object(result) ? find_method(result, isnew_symbol) : nullptr;
    if (!isnew_entry)
        lisp_error("no method for the isnew message");
    return execute_method(result, isnew_entry, arg_forms);
}

// Room the native stack keeps below a sendsuper that runs the method it
// finds without frames of its own (see plain_superclass_method): far more
// than the frames down to the method's own check of the stack, which then
// never reports where sendsuper's bindings would be missing.
constexpr std::uintptr_t SENDSUPER_STACK_ROOM = 64 * 1024;

// For (self 'sendsuper 'name) in a method found in method_class: the entry
// of the method send_to_superclass would run, when that is a method with no
// formals and the whole way to it is known to report nothing: the
// superclass read in place, the lookup remembered, the method no new (whose
// isnew send comes where sendsuper's bindings are in effect) and the native
// stack far from its limit.  Then nothing the method does can tell whether
// the bindings of self and msgclass for sendsuper itself took effect: they
// are replaced by the method's own at once and put back when it ends.  Nil
// otherwise, and the message takes the usual path.  Sets found_class.
// The current view, when it is that of the running method (an object of
// class cls, found in method_class) and knows method_class's superclass.
// Then the superclass and the lookup of the method above are taken from the
// view, where the last sendsuper of the pair left them.
Node *plain_superclass_method(Node *object, Node *selector, Node *method_class,
                              RememberedMethod **memo) {
    VariableView *view = current_view;
    bool from_view = is_object(method_class) && view->superclass_known &&
                     current_view_matches(object->obj_class, method_class);
    if (!is_object(method_class))
        method_class = object->obj_class;
    if (!is_object(method_class) || reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) <
                                        stack_limit_address + SENDSUPER_STACK_ROOM)
        return nullptr;
    Node *entry = nullptr;
    if (from_view) {
        Node *superclass = view->method_superclass;
        if (!superclass)
            return nullptr;
        RememberedMethod *last = view->super_method;
        if (last && method_matches(*last, superclass, selector)) {
            found_class = last->found_class;
            entry = last->entry;
            *memo = last;
        } else if (remembered_method(superclass, selector, &entry, memo)) {
            view->super_method = *memo;
        } else {
            return nullptr;
        }
    } else {
        Node *cell = method_class->obj_ivals;
        for (int i = 0; i < CLASS_SUPERCLASS && is_cons(cell); ++i)
            cell = cell->cdr;
        if (!is_cons(cell) || !cell->car)
            return nullptr;
        if (!remembered_method(cell->car, selector, &entry, memo))
            return nullptr;
    }
    if (!entry || entry->car == new_symbol)
        return nullptr;
    Node *method = entry->cdr;
    return is_cons(method) && !method->car ? entry : nullptr;
}

// A send of sendsuper, a built-in method, with one argument form.
inline bool is_sendsuper_of_one_form(Node *method, Node *arg_forms) {
    return method && method->tag == SUBR && method->handler == method_object_sendsuper &&
           is_cons(arg_forms) && !arg_forms->cdr;
}

// (self 'sendsuper 'name) reaching a plain method (see
// plain_superclass_method).  execute_method would make the bindings of self
// and msgclass for sendsuper pending while the argument form is read, and
// in effect before the method is looked up and run; the method replaces
// them at once and puts them back when it ends, so they are made only for
// the isnew send of a method that has become new meanwhile, and the
// receiver and the class they hold are kept in cells meanwhile.  The
// binding stack is made room for where the pending bindings would make it.
// False, with nothing changed, when the message takes the usual path.
[[gnu::always_inline]] inline bool run_plain_sendsuper(Node *receiver, Node *entry, Node *arg_forms,
                                                       bool selector_quoted, Node **result) {
    ProtectCell message, forms, plain, object, sender_found;
    // Taken off the chain by the first cell's link to the cell below, as in
    // run_plain_method.
    protect_cells(message, forms, plain, object, sender_found);
    message.value = entry;
    forms.value = arg_forms;
    object.value = receiver;
    sender_found.value = found_class;
    make_room_for_send_bindings();
    Node *selector;
    RememberedMethod *memo;
    // sender_class: msgclass as it is before sendsuper's bindings.
    bool quoted = selector_quoted ? read_next_quoted_form(arg_forms->car, &selector)
                                  : read_quoted_form(arg_forms->car, &selector);
    if (!quoted || !is_symbol(selector) ||
        !(plain.value =
              plain_superclass_method(receiver, selector, msgclass_symbol->value, &memo))) {
        // The usual path binds msgclass to the class in which sendsuper was
        // found, which a remembered lookup of the method above has replaced.
        found_class = sender_found.value;
        protect_top = message.next;
        return false;
    }
    Node *value = run_plain_method_body(receiver, plain.value, found_class, &memo->views);
    if (plain.value->car == new_symbol && value) {
        // As commit_pending would put the two bindings in effect, in a
        // group of their own (without them the group would be empty).
        long outer_pending;
        long mark = open_binding_group(outer_pending);
        push_send_bindings();
        set_symbol_value(msgclass_symbol, sender_found.value);
        set_symbol_value(self_symbol, object.value);
        value = send_isnew(value, nullptr);
        close_binding_group(outer_pending, mark);
    }
    if (message.value->car == new_symbol && value)
        value = send_isnew(value, forms.value);
    protect_top = message.next;
    *result = value;
    return true;
}

// The general path of execute_method.
[[gnu::noinline]] Node *execute_general_method(Node *receiver, Node *entry, Node *arg_forms);

// A plain method with no argument forms (see run_plain_method_body) run,
// and the isnew send of a method that is new once it has run.
// The cell keeping the entry is taken off the chain by its own link to the
// cell below (a jump out restores the chain from its context), so that the
// call keeps no register for the chain's old top.
[[gnu::noinline]] Node *run_plain_method(Node *receiver, Node *entry, ViewHint *view_hint) {
    ProtectCell message;
    protect_cells(message);
    message.value = entry;
    Node *result = run_plain_method_body(receiver, entry, found_class, view_hint);
    protect_top = message.next;
    if (entry->car == new_symbol && result)
        result = send_isnew(result, nullptr);
    return result;
}

// A send of sendsuper with one argument form: run_plain_sendsuper, else
// the general path.
[[gnu::noinline]] Node *run_sendsuper(Node *receiver, Node *entry, Node *arg_forms,
                                      bool selector_quoted) {
    Node *result;
    if (run_plain_sendsuper(receiver, entry, arg_forms, selector_quoted, &result))
        return result;
    return execute_general_method(receiver, entry, arg_forms);
}

// execute_method, compiled into send_message, where each path is taken by
// a jump, so that the send sets up no frame of its own.  selector_quoted:
// the send's selector form was just read by read_quoted_form, and nothing
// has run since; that read checked the native stack in this frame or one
// below it, so the check is not made again.
[[gnu::always_inline]] inline Node *run_method(Node *receiver, Node *entry, Node *arg_forms,
                                               bool selector_quoted, ViewHint *view_hint) {
    if (!selector_quoted)
        check_native_stack();
    Node *plain = entry->cdr;
    // A plain method runs where the binding stack has room for its two
    // bindings without growing (see make_room_for_send_bindings); below that
    // the general path binds them, growing the stack.
    if (!arg_forms && is_cons(plain) && !plain->car && binding_top <= binding_room_limit)
        return run_plain_method(receiver, entry, view_hint);
    if (is_sendsuper_of_one_form(plain, arg_forms))
        return run_sendsuper(receiver, entry, arg_forms, selector_quoted);
    return execute_general_method(receiver, entry, arg_forms);
}

} // namespace

// The argument forms are evaluated while the new bindings of self and msgclass
// are still pending, so they see the sender's self and variables.  For new,
// the result is then sent isnew with the same forms, evaluated once more.
// From the pending bindings on, the receiver and the class in which the
// method was found are kept alive by the binding stack.  A method of
// formals and body uses its argument list only to bind the formals (a
// &rest formal gets a heap copy), so the list is built of argument cells,
// given back when the body has run; a built-in method takes a heap list,
// which it may keep (sendsuper passes part of it on).
Node *execute_method(Node *receiver, Node *entry, Node *arg_forms) {
    return run_method(receiver, entry, arg_forms, false, nullptr);
}

namespace {

Node *execute_general_method(Node *receiver, Node *entry, Node *arg_forms) {
    ProtectCell message, method, forms, values;
    ProtectScope scope(message, method, forms, values);
    message.value = entry;
    forms.value = arg_forms;
    long outer_pending;
    long mark = open_binding_group(outer_pending);
    method.value = entry->cdr;
    if (!method.value || (method.value->tag != SUBR && method.value->tag != LIST))
        lisp_error("bad method");
    // With no argument forms and no formals (or a built-in method) nothing
    // runs, and no formal is checked against them, before the bindings take
    // effect: they are made at once, as commit_pending would leave them.
    bool no_formals = method.value->tag == SUBR || !method.value->car;
    if (!forms.value && no_formals) {
        make_room_for_send_bindings();
        bind_value(self_symbol, receiver);
        bind_value(msgclass_symbol, found_class);
        pending_base = binding_top;
    } else {
        bind_pending(self_symbol, receiver);
        bind_pending(msgclass_symbol, found_class);
    }
    Node *result = nullptr;
    if (method.value->tag == SUBR) {
        // sendsuper only reads its list while it runs (the forms it hands on
        // to execute_method are read there, within its call), so its list
        // may be of argument cells; every other built-in method gets a heap
        // list.  Its one argument form written (quote name), read as an
        // argument form is, needs no list at all: the name is the selector
        // and no value follows it.
        Node *selector;
        if (method.value->handler == method_object_sendsuper && is_cons(forms.value) &&
            !forms.value->cdr && read_quoted_form(forms.value->car, &selector) &&
            is_symbol(selector)) {
            // sender_class: the newest binding in effect is that of msgclass
            // just made.
            commit_pending();
            Node *object = method_receiver();
            result =
                send_to_superclass(object, selector, nullptr, binding_stack[binding_top - 1].value);
        } else if (method.value->handler == method_object_sendsuper) {
            long cells_in_use = argument_top;
            values.value = evaluate_method_arguments_in_cells(forms.value);
            commit_pending();
            result = method.value->handler(values.value);
            values.value = nullptr;
            argument_top = cells_in_use;
        } else {
            values.value = evaluate_method_arguments(forms.value);
            commit_pending();
            result = method.value->handler(values.value);
        }
    } else {
        long cells_in_use = argument_top;
        if (forms.value || !no_formals) {
            values.value = evaluate_method_arguments_in_cells(forms.value);
            if (!bind_plain_method_formals(method.value->car, values.value)) {
                bind_formals(method.value->car, values.value);
                commit_pending();
            }
            values.value = nullptr;
            argument_top = cells_in_use;
        }
        // The method cell keeps the body forms still to run, the values cell
        // (no longer used for the arguments) the form that runs, as
        // eval_next_arg would keep it.
        method.value = method.value->cdr;
        while (method.value) {
            values.value = next_arg(&method.value);
            result = evaluate(values.value);
        }
    }
    close_binding_group(outer_pending, mark);
    if (message.value->car == new_symbol && result)
        result = send_isnew(result, forms.value);
    return result;
}

} // namespace

namespace {

// A send whose selector form is evaluated, and its faults reported, as any
// argument's.  Out of line, so that a send with a quoted selector keeps a
// short frame.
[[gnu::noinline]] Node *send_with_evaluated_selector(Node *object, Node *arg_forms) {
    ProtectCell receiver, forms;
    ProtectScope scope(receiver, forms);
    receiver.value = object;
    forms.value = arg_forms;
    Node *selector = eval_next_arg_of_type(SYM, &forms.value);
    Node *entry = find_method(receiver.value, selector);
    if (!entry)
        lisp_error("no method for this message");
    return execute_method(receiver.value, entry, forms.value);
}

} // namespace

namespace {

// send_message in full: every selector form, every lookup and its faults.
[[gnu::noinline]] Node *send_message_in_full(Node *object, Node *arg_forms) {
    // A selector written (quote name) is taken as it is: reading it and
    // looking the method up allocate nothing and run nothing, and from there
    // on execute_method keeps the receiver and the forms.
    Node *selector;
    if (is_cons(arg_forms) && read_quoted_form(arg_forms->car, &selector) && is_symbol(selector)) {
        RememberedMethod *memo;
        Node *entry = lookup_method_memo(object->obj_class, selector, &memo);
        if (!entry)
            lisp_error("no method for this message");
        return run_method(object, entry, arg_forms->cdr, true, &memo->views);
    }
    return send_with_evaluated_selector(object, arg_forms);
}

// read_quoted_form where it needs no call: while the attention word is
// ATTENTION_NONE, or ATTENTION_METHOD with the current view the running
// method's and quote none of its names.  False where read_quoted_form
// might answer otherwise.
inline bool read_quoted_form_at_once(Node *form, Node **value) {
#ifdef ORVEL_FUZZ
    (void)form;
    (void)value;
    return false;
#else
    if (!is_cons(form) || form->car != quote_symbol)
        return false;
    int attention = evaluation_attention;
    if (attention == ATTENTION_FULL)
        return false;
    Node *rest = form->cdr;
    if (!reads_as_quote(quote_symbol, rest))
        return false;
    if (attention == ATTENTION_METHOD) {
        Node *self = self_symbol->value;
        if (!current_view_matches(self->obj_class, msgclass_symbol->value) ||
            !current_view->quote_free)
            return false;
    }
    check_native_stack();
    *value = rest->car;
    return true;
#endif
}

} // namespace

// The usual send, a quoted selector whose lookup is remembered and finds a
// method, is made by jumps alone, without a frame of its own; every other
// send is made in full.  Neither path has run anything when the other
// takes over.
Node *send_message(Node *object, Node *arg_forms) {
    Node *selector;
    if (is_cons(arg_forms) && read_quoted_form_at_once(arg_forms->car, &selector) &&
        is_symbol(selector)) {
        Node *cls = object->obj_class;
        RememberedMethod *set = method_set(cls, selector);
        for (unsigned way = 0; way < METHOD_WAYS; ++way)
            if (method_matches(set[way], cls, selector) && set[way].entry) {
                found_class = set[way].found_class;
                return run_method(object, set[way].entry, arg_forms->cdr, true, &set[way].views);
            }
    }
    return send_message_in_full(object, arg_forms);
}

// A built-in method runs right after execute_method has put its bindings in
// effect, so the newest binding is that of msgclass, holding the value it had
// where the message was sent.  Called in any other way (its method node
// taken out of a message list), the handler finds msgclass unbound by it.
Node *sender_class() {
    const Binding *newest = newest_binding_in_effect();
    if (newest && newest->symbol == msgclass_symbol)
        return newest->value;
    return msgclass_symbol->value;
}

} // namespace orvel
