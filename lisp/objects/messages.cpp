// Message sending: method lookup along the class chain and the running of a method with self and
// msgclass bound.
#include <cstdint>
#include <initializer_list>

#include "builtins/builtins.h"
#include "eval/eval.h"
#include "objects/objects.h"

namespace orvel {

Node *send_message(Node *object, Node *arg_forms) {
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

// The cons after cell among a class's values, which must be there.
inline Node *next_class_value(Node *cell) {
    Node *next = cell->cdr;
    if (!is_cons(next))
        lisp_error("bad instance variable list");
    read_by_lookup(next);
    return next;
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

// Method lookups that ended without an error are remembered under the class
// and the selector, and forgotten with the variable lookups (variables.cpp).
// The method is still taken from the entry's cdr at every send.
struct RememberedMethod {
    Node *cls;
    Node *selector;
    unsigned generation; // valid while it equals lookup_generation
    Node *entry;         // nil when no class has the message
    Node *found_class;   // found_class after the walk
};
constexpr unsigned REMEMBERED_METHODS = 256; // a power of two
RememberedMethod remembered_methods[REMEMBERED_METHODS];

inline unsigned method_slot(Node *cls, Node *selector) {
    auto bits =
        reinterpret_cast<std::uintptr_t>(selector) ^ (reinterpret_cast<std::uintptr_t>(cls) >> 5);
    return static_cast<unsigned>((bits >> 3) ^ (bits >> 11)) & (REMEMBERED_METHODS - 1);
}

} // namespace

Node *lookup_method(Node *cls, Node *selector) {
    RememberedMethod &memo = remembered_methods[method_slot(cls, selector)];
    if (memo.generation == lookup_generation && memo.cls == cls && memo.selector == selector) {
        found_class = memo.found_class;
        return memo.entry;
    }
    Node *entry = walk_for_method(cls, selector);
    memo = {cls, selector, lookup_generation, entry, found_class};
    note_lookup_remembered();
    return entry;
}

bool method_lookup_is_remembered(Node *cls, Node *selector) {
    const RememberedMethod &memo = remembered_methods[method_slot(cls, selector)];
    return memo.generation == lookup_generation && memo.cls == cls && memo.selector == selector;
}

void clear_remembered_methods() {
    for (RememberedMethod &memo : remembered_methods)
        memo.generation = 0;
}

bool remembered_methods_reach_unmarked() {
    for (const RememberedMethod &memo : remembered_methods) {
        if (memo.generation != lookup_generation)
            continue;
        for (Node *n : {memo.cls, memo.selector, memo.entry, memo.found_class})
            if (n && !node_is_marked(n))
                return true;
    }
    return false;
}

Node *find_method(Node *object, Node *selector) {
    return lookup_method(object->obj_class, selector);
}

// The argument forms are evaluated while the new bindings of self and msgclass
// are still pending, so they see the sender's self and variables.  For new,
// the result is then sent isnew with the same forms, evaluated once more.
Node *execute_method(Node *receiver, Node *entry, Node *arg_forms) {
    check_native_stack();
    ProtectCell object, message, holder, method, forms, values, body;
    ProtectScope scope(object, message, holder, method, forms, values, body);
    object.value = receiver;
    message.value = entry;
    holder.value = found_class; // the class in which the method was found
    forms.value = arg_forms;
    long outer_pending;
    long mark = open_binding_group(outer_pending);
    method.value = entry->cdr;
    if (!method.value || (method.value->tag != SUBR && method.value->tag != LIST))
        lisp_error("bad method");
    bind_pending(self_symbol, object.value);
    bind_pending(msgclass_symbol, holder.value);
    values.value = evaluate_arguments(forms.value);
    Node *result = nullptr;
    if (method.value->tag == SUBR) {
        commit_pending();
        result = method.value->handler(values.value);
    } else {
        bind_formals(method.value->car, values.value);
        commit_pending();
        body.value = method.value->cdr;
        while (body.value)
            result = eval_next_arg(&body.value);
    }
    close_binding_group(outer_pending, mark);
    if (message.value->car == new_symbol && result) {
        // Something other than an object (a new method answered by a class
        // may return anything) has no methods at all.
        Node *isnew_entry = is_object(result) ? find_method(result, isnew_symbol) : nullptr;
        if (!isnew_entry)
            lisp_error("no method for the isnew message");
        object.value = result;
        result = execute_method(object.value, isnew_entry, forms.value);
    }
    return result;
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
