// Variables inside methods: the instance and class variables of self that the running method
// sees, found before the symbols' own values.
#include "eval/eval.h"
#include "objects/objects.h"

namespace orvel {

namespace {

// Names a list holds before name_index starts looking for a loop.
constexpr int NAMES_SEARCHED_UNCHECKED = 8;

// The place of symbol in a list of names, or -1.  The list is a variable of
// its class (methods of Class may set it, ivars stores the caller's own
// list), so it may be dotted or loop; a looping list is searched once.  Its
// first match comes before any name is met again, so the loop may be noticed
// late: the first names, all that a class usually has, are searched without
// following, and the follower starts where they end.
int name_index(Node *names, Node *symbol) {
    Node *p = names;
    int k = 0;
    for (; k < NAMES_SEARCHED_UNCHECKED; ++k, p = p->cdr) {
        if (!is_cons(p))
            return -1;
        if (p->car == symbol)
            return k;
    }
    ChainFollower follower{p};
    for (; is_cons(p); p = p->cdr, ++k) {
        if (p->car == symbol)
            return k;
        if (chain_loops(follower, p->cdr, cdr_of))
            break;
    }
    return -1;
}

// The variables of a class that a variable lookup reads, taken in one walk
// of its values; a node that is no object, or one with fewer than the seven
// values of a class, is "bad instance variable list".
struct ClassView {
    Node *ivars;      // its instance variable names
    Node *cvars;      // its class variable names
    Node *superclass; // the next class of the chain
    Node *ivarcnt;    // its count, not yet checked
    Node *ivartotal;  // an instance's count, not yet checked
};

// The cons after cell among a class's values, which must be there.
inline Node *next_class_value(Node *cell) {
    Node *next = cell->cdr;
    if (!is_cons(next))
        lisp_error("bad instance variable list");
    return next;
}

// Steps from value to value, reading only the values a lookup uses.
inline void read_class(Node *cls, ClassView &view) {
    if (cls && cls == object_class) {
        view.ivars = object_class_values[CLASS_IVARS]->car;
        view.cvars = object_class_values[CLASS_CVARS]->car;
        view.superclass = object_class_values[CLASS_SUPERCLASS]->car;
        view.ivarcnt = object_class_values[CLASS_IVARCNT]->car;
        view.ivartotal = object_class_values[CLASS_IVARTOTAL]->car;
        return;
    }
    if (!is_object(cls) || !is_cons(cls->obj_ivals))
        lisp_error("bad instance variable list");
    Node *p = next_class_value(cls->obj_ivals); // ivars
    view.ivars = p->car;
    p = next_class_value(p); // cvars
    view.cvars = p->car;
    p = next_class_value(p); // cvals
    p = next_class_value(p); // superclass
    view.superclass = p->car;
    p = next_class_value(p); // ivarcnt
    view.ivarcnt = p->car;
    p = next_class_value(p); // ivartotal
    view.ivartotal = p->car;
}

// count_value without a call for the counts a class holds: nil or an integer.
inline int read_count(Node *value) {
    if (!value)
        return 0;
    return is_int(value) ? value->int_value : count_value(value);
}

// Walks the object's class chain from its own class up, subtracting each
// class's count from the object's total, so that at each class a is the index
// of that class's first instance variable.  Only from the class in which the
// running method was found (msgclass) upwards are names matched.  A chain that
// loops has no root to number from: coming round it, like a count that runs
// out, is "error finding instance variable".
inline Node *variable_cell(Node *object, Node *symbol) {
    Node *cls = object->obj_class;
    ClassView view;
    read_class(cls, view);
    int a = read_count(view.ivartotal);
    Node *method_class = msgclass_symbol->value;
    ClassChainFollower classes;
    class_chain_start(classes, cls);
    // Below the method's class only the numbering moves on.
    for (;;) {
        a -= read_count(view.ivarcnt);
        if (a < 0)
            lisp_error("error finding instance variable");
        if (cls == method_class)
            break;
        Node *next = view.superclass;
        if (!next)
            return nullptr;
        if (class_chain_loops(classes, next))
            lisp_error("error finding instance variable");
        cls = next;
        read_class(cls, view);
    }
    for (;;) {
        int k = name_index(view.ivars, symbol);
        if (k >= 0)
            return ivar_cell(object, a + k);
        int j = name_index(view.cvars, symbol);
        if (j >= 0)
            return cvar_cell(cls, j);
        Node *next = view.superclass;
        if (!next)
            return nullptr;
        if (class_chain_loops(classes, next))
            lisp_error("error finding instance variable");
        cls = next;
        read_class(cls, view);
        a -= read_count(view.ivarcnt);
        if (a < 0)
            lisp_error("error finding instance variable");
    }
}

} // namespace

Node *find_object_variable(Node *symbol) {
    Node *self = self_symbol->value;
    if (!is_object(self))
        return nullptr;
    return variable_cell(self, symbol);
}

Node *find_variable_cell(Node *object, Node *symbol) {
    return variable_cell(object, symbol);
}

// A chain that loops is searched once round.
bool variable_defined(Node *cls, Node *symbol) {
    ChainFollower classes{cls};
    while (cls) {
        if (name_index(get_ivar(cls, CLASS_IVARS), symbol) >= 0 ||
            name_index(get_ivar(cls, CLASS_CVARS), symbol) >= 0)
            return true;
        Node *next = superclass_of(cls);
        if (chain_loops(classes, next, superclass_of))
            return false;
        cls = next;
    }
    return false;
}

} // namespace orvel
