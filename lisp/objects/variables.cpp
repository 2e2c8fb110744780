// Variables inside methods: the instance and class variables of self that the running method
// sees, found before the symbols' own values.
#include "eval/eval.h"
#include "objects/objects.h"

namespace orvel {

namespace {

// The place of symbol in a list of names, or -1.  The list is a variable of
// its class (methods of Class may set it, ivars stores the caller's own
// list), so it may be dotted or loop; a looping list is searched once.
int name_index(Node *names, Node *symbol) {
    ChainFollower follower{names};
    int k = 0;
    for (Node *p = names; is_cons(p); p = p->cdr, ++k) {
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

inline void read_class(Node *cls, ClassView &view) {
    if (!is_object(cls))
        lisp_error("bad instance variable list");
    Node *values[CLASS_VARIABLE_COUNT];
    Node *p = cls->obj_ivals;
    for (int i = 0; i < CLASS_VARIABLE_COUNT; ++i, p = p->cdr) {
        if (!is_cons(p))
            lisp_error("bad instance variable list");
        values[i] = p->car;
    }
    view.ivars = values[CLASS_IVARS];
    view.cvars = values[CLASS_CVARS];
    view.superclass = values[CLASS_SUPERCLASS];
    view.ivarcnt = values[CLASS_IVARCNT];
    view.ivartotal = values[CLASS_IVARTOTAL];
}

// count_value without a call for the counts a class holds: nil or an integer.
inline int read_count(Node *value) {
    if (!value)
        return 0;
    return is_int(value) ? value->int_value : count_value(value);
}

} // namespace

Node *find_object_variable(Node *symbol) {
    Node *self = self_symbol->value;
    if (!is_object(self))
        return nullptr;
    return find_variable_cell(self, symbol);
}

// Walks the object's class chain from its own class up, subtracting each
// class's count from the object's total, so that at each class a is the index
// of that class's first instance variable.  Only from the class in which the
// running method was found (msgclass) upwards are names matched.  A chain that
// loops has no root to number from: coming round it, like a count that runs
// out, is "error finding instance variable".
Node *find_variable_cell(Node *object, Node *symbol) {
    Node *cls = object->obj_class;
    ClassView view;
    read_class(cls, view);
    int a = read_count(view.ivartotal);
    Node *method_class = msgclass_symbol->value;
    bool matching = false;
    ChainFollower classes{cls};
    for (;;) {
        a -= read_count(view.ivarcnt);
        if (a < 0)
            lisp_error("error finding instance variable");
        if (cls == method_class)
            matching = true;
        if (matching) {
            int k = name_index(view.ivars, symbol);
            if (k >= 0)
                return ivar_cell(object, a + k);
            int j = name_index(view.cvars, symbol);
            if (j >= 0)
                return cvar_cell(cls, j);
        }
        Node *next = view.superclass;
        if (!next)
            return nullptr;
        if (chain_loops(classes, next, superclass_of_))
            lisp_error("error finding instance variable");
        cls = next;
        read_class(cls, view);
    }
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
