// Classes and objects: their value lists, counts and message lists, and the classes made at
// start-up.
#include "eval/eval.h"
#include "objects/objects.h"

namespace orvel {

Node *class_class = nullptr;
Node *object_class = nullptr;
Node *new_symbol = nullptr;
Node *isnew_symbol = nullptr;
Node *self_symbol = nullptr;
Node *msgclass_symbol = nullptr;
Node *found_class = nullptr;
Node *object_class_values[CLASS_VARIABLE_COUNT] = {};

namespace {

// Roots of the global handles above.  They hang at the bottom of the
// protection chain, below the cells of every routine that is running, so no
// scope that ends pops them; a context saves and restores only the chain
// above them.
enum ObjectRoot {
    ROOT_CLASS,
    ROOT_OBJECT,
    ROOT_NEW,
    ROOT_ISNEW,
    ROOT_SELF,
    ROOT_MSGCLASS,
    ROOT_COUNT
};
ProtectCell object_roots[ROOT_COUNT];

void install_object_roots() {
    for (int i = 0; i < ROOT_COUNT; ++i) {
        object_roots[i].value = nullptr;
        object_roots[i].next = i + 1 < ROOT_COUNT ? &object_roots[i + 1] : nullptr;
    }
    // Once on the chain (a second start-up on the same heap), they stay where they are.
    ProtectCell **link = &protect_top;
    while (*link && *link != &object_roots[0])
        link = &(*link)->next;
    *link = &object_roots[0];
}

Node *intern_rooted(const char *name, ObjectRoot root) {
    Node *symbol = intern_static(name);
    object_roots[root].value = symbol;
    return symbol;
}

} // namespace

// ---- Instance values ------------------------------------------------------

Node *ivar_cell(Node *object, int i) {
    if (!is_object(object) || i < 0)
        lisp_error("bad instance variable list");
    Node *cell = object->obj_ivals;
    for (; i > 0 && is_cons(cell); --i)
        cell = cell->cdr;
    if (!is_cons(cell))
        lisp_error("bad instance variable list");
    return cell;
}

Node *get_ivar(Node *object, int i) {
    return ivar_cell(object, i)->car;
}

Node *set_ivar(Node *object, int i, Node *value) {
    set_car(ivar_cell(object, i), value);
    return value;
}

Node *superclass_of(Node *cls) {
    return get_ivar(cls, CLASS_SUPERCLASS);
}

// cvals is a variable of the class that methods of Class may set to anything.
Node *cvar_cell(Node *cls, int i) {
    Node *cell = get_ivar(cls, CLASS_CVALS);
    for (; i > 0 && is_cons(cell); --i)
        cell = cell->cdr;
    if (i < 0 || !is_cons(cell))
        lisp_error("bad class variable list");
    return cell;
}

int count_value(Node *value) {
    if (!value)
        return 0;
    if (!is_int(value))
        lisp_error("bad value for instance variable count");
    return value->int_value;
}

int ivar_count(Node *cls, int i) {
    return count_value(get_ivar(cls, i));
}

Node *make_nil_list(int n) {
    ProtectCell list;
    ProtectScope scope(list);
    for (; n > 0; --n)
        list.value = new_cons(nullptr, list.value);
    return list.value;
}

// Entries that are not conses (the list is a variable methods of Class may
// set) name no selector and are passed over; a looping list is searched once.
Node *find_or_add_message(Node *cls, Node *selector) {
    Node *messages = get_ivar(cls, CLASS_MESSAGES);
    ChainFollower follower{messages};
    for (Node *p = messages; is_cons(p); p = p->cdr) {
        if (is_cons(p->car) && p->car->car == selector)
            return p->car;
        if (chain_loops(follower, p->cdr, cdr_of))
            break;
    }
    ProtectCell keep_class, entry;
    ProtectScope scope(keep_class, entry);
    keep_class.value = cls;
    entry.value = new_cons(selector, nullptr);
    Node *list = new_cons(entry.value, get_ivar(keep_class.value, CLASS_MESSAGES));
    set_ivar(keep_class.value, CLASS_MESSAGES, list);
    return entry.value;
}

// ---- Start-up ---------------------------------------------------------------

Node *make_class(const char *name, int ivar_total) {
    ProtectCell symbol, cls;
    ProtectScope scope(symbol, cls);
    symbol.value = intern_static(name);
    cls.value = new_node(OBJ);
    set_symbol_value(symbol.value, cls.value);
    cls.value->obj_class = class_class;
    cls.value->obj_ivals = make_nil_list(CLASS_VARIABLE_COUNT);
    if (ivar_total > 0) {
        set_ivar(cls.value, CLASS_IVARCNT, new_int(ivar_total));
        set_ivar(cls.value, CLASS_IVARTOTAL, new_int(ivar_total));
    }
    set_ivar(cls.value, CLASS_SUPERCLASS, object_class);
    return cls.value;
}

void add_builtin_method(Node *cls, const char *name, BuiltinHandler handler) {
    ProtectCell keep_class, entry;
    ProtectScope scope(keep_class, entry);
    keep_class.value = cls;
    entry.value = find_or_add_message(cls, intern_static(name));
    Node *method = new_node(SUBR);
    method->handler = handler;
    set_cdr(entry.value, method);
}

void init_objects() {
    install_object_roots();
    class_class = nullptr;
    object_class = nullptr;
    found_class = nullptr;
    new_symbol = intern_rooted("new", ROOT_NEW);
    isnew_symbol = intern_rooted("isnew", ROOT_ISNEW);
    self_symbol = intern_rooted("self", ROOT_SELF);
    msgclass_symbol = intern_rooted("msgclass", ROOT_MSGCLASS);

    // Class is an instance of itself; its superclass is set once Object exists.
    Node *cls = make_class("Class", CLASS_VARIABLE_COUNT);
    object_roots[ROOT_CLASS].value = class_class = cls;
    cls->obj_class = cls;
    object_roots[ROOT_OBJECT].value = object_class = make_class("Object", 0);
    Node *value = object_class->obj_ivals;
    for (int i = 0; i < CLASS_VARIABLE_COUNT; ++i, value = value->cdr)
        object_class_values[i] = value;
    set_ivar(class_class, CLASS_SUPERCLASS, object_class);

    // Pushed last to first, so the list reads in index order.
    static const char *const class_variable_names[CLASS_VARIABLE_COUNT] = {
        "messages", "ivars", "cvars", "cvals", "superclass", "ivarcnt", "ivartotal"};
    for (int i = CLASS_VARIABLE_COUNT - 1; i >= 0; --i) {
        Node *name = intern_static(class_variable_names[i]);
        set_ivar(class_class, CLASS_IVARS, new_cons(name, get_ivar(class_class, CLASS_IVARS)));
    }

    add_builtin_method(class_class, "new", method_class_new);
    add_builtin_method(class_class, "answer", method_class_answer);
    add_builtin_method(class_class, "ivars", method_class_ivars);
    add_builtin_method(class_class, "cvars", method_class_cvars);
    add_builtin_method(class_class, "isnew", method_class_isnew);
    add_builtin_method(object_class, "class", method_object_class);
    add_builtin_method(object_class, "show", method_object_show);
    add_builtin_method(object_class, "isnew", method_object_isnew);
    add_builtin_method(object_class, "sendsuper", method_object_sendsuper);

    install_remembered_lookups();
    find_object_variable_hook = find_object_variable;
    quiet_method_symbol_hook = quiet_method_symbol_value;
    object_self_symbol = self_symbol;
    send_message_hook = send_message;
}

} // namespace orvel
