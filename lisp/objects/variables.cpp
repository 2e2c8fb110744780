// Variables inside methods: the instance and class variables of self that the running method
// sees, found before the symbols' own values.
#include <cstdint>
#include <initializer_list>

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
        read_by_lookup(p);
        if (p->car == symbol)
            return k;
    }
    ChainFollower follower{p};
    for (; is_cons(p); p = p->cdr, ++k) {
        read_by_lookup(p);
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

// Steps from value to value, reading only the values a lookup uses.
inline void read_class(Node *cls, ClassView &view) {
    if (cls && cls == object_class) {
        for (Node *cell : object_class_values)
            read_by_lookup(cell);
        view.ivars = object_class_values[CLASS_IVARS]->car;
        view.cvars = object_class_values[CLASS_CVARS]->car;
        view.superclass = object_class_values[CLASS_SUPERCLASS]->car;
        view.ivarcnt = object_class_values[CLASS_IVARCNT]->car;
        view.ivartotal = object_class_values[CLASS_IVARTOTAL]->car;
        return;
    }
    if (!is_object(cls) || !is_cons(cls->obj_ivals))
        lisp_error("bad instance variable list");
    read_by_lookup(cls->obj_ivals);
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

// What a lookup found: nothing, the instance value at index of the object,
// or the class variable at index of class cls.
enum FoundKind : int { FOUND_NOTHING, FOUND_INSTANCE_VALUE, FOUND_CLASS_VARIABLE };
struct Found {
    FoundKind kind;
    int index;
    Node *cls;
};

// Walks the object's class chain from its own class up, subtracting each
// class's count from the object's total, so that at each class a is the index
// of that class's first instance variable.  Only from the class in which the
// running method was found (msgclass) upwards are names matched.  A chain that
// loops has no root to number from: coming round it, like a count that runs
// out, is "error finding instance variable".  The walk reads nothing but the
// class nodes and the conses it marks with read_by_lookup, and allocates
// nothing.
Found walk_class_chain(Node *cls, Node *method_class, Node *symbol) {
    ClassView view;
    read_class(cls, view);
    int a = read_count(view.ivartotal);
    ClassChainFollower classes;
    class_chain_start(classes, cls);
    bool matching = false; // below the method's class only the numbering moves on
    for (;;) {
        a -= read_count(view.ivarcnt);
        if (a < 0)
            lisp_error("error finding instance variable");
        if (cls == method_class)
            matching = true;
        if (matching) {
            int k = name_index(view.ivars, symbol);
            if (k >= 0)
                return {FOUND_INSTANCE_VALUE, a + k, nullptr};
            int j = name_index(view.cvars, symbol);
            if (j >= 0)
                return {FOUND_CLASS_VARIABLE, j, cls};
        }
        Node *next = view.superclass;
        if (!next)
            return {FOUND_NOTHING, 0, nullptr};
        if (class_chain_loops(classes, next))
            lisp_error("error finding instance variable");
        cls = next;
        read_class(cls, view);
    }
}

// ---- Remembered lookups ---------------------------------------------------
// Inside a method every symbol read, function names included, is first looked
// up along self's class chain.  The walk's outcome depends only on the
// object's class, the method's class, the symbol and what the walk read: the
// class nodes and the conses marked LIST_IN_CLASS_LOOKUPS (a class's value
// conses, the conses of its name lists).  So a walk that ended without an
// error is remembered under those three nodes, and remembered walks are
// forgotten all at once when a marked cons is stored into (set_car, set_cdr)
// and after a collection that freed one of the nodes a walk is remembered
// under (the address may come back as another node).  The instance value or
// class variable itself is still fetched from the object or class each time,
// so its own errors come as before.  The table is part of the program, not
// of the heap.  Each key has a set of two entries: a method's lookups all
// share its two classes, and keys differing in one node alone can meet in
// one set, so two of them alternating would otherwise push each other out
// at every read.  A new lookup takes the set's first entry and moves the
// one there to the second.
struct RememberedLookup {
    Node *object_class;
    Node *method_class;
    Node *symbol;
    unsigned generation; // valid while it equals lookup_generation
    Found found;
};
constexpr unsigned LOOKUP_SETS = 256; // a power of two
constexpr unsigned LOOKUP_WAYS = 2;
RememberedLookup remembered[LOOKUP_SETS * LOOKUP_WAYS];

} // namespace

unsigned lookup_generation = 1;
bool lookups_remembered = false;

void forget_lookups() {
    if (!lookups_remembered)
        return;
    lookups_remembered = false;
    if (++lookup_generation == 0) {
        // After the count wraps no old entry may look valid.
        for (RememberedLookup &entry : remembered)
            entry.generation = 0;
        clear_remembered_methods();
        lookup_generation = 1;
    }
}

namespace {

// After marking: forget everything when a node some entry is kept under was
// not reached.
void check_lookups_after_marking() {
    if (!lookups_remembered)
        return;
    if (remembered_methods_reach_unmarked()) {
        forget_lookups();
        return;
    }
    for (const RememberedLookup &entry : remembered) {
        if (entry.generation != lookup_generation)
            continue;
        for (Node *n : {entry.object_class, entry.method_class, entry.symbol, entry.found.cls})
            if (n && !node_is_marked(n)) {
                forget_lookups();
                return;
            }
    }
}

// The first entry of the key's set.  Each node is multiplied by its own odd
// constant, so nodes lying a fixed stride apart spread over the sets.
inline RememberedLookup *lookup_set(Node *cls, Node *method_class, Node *symbol) {
    std::uint64_t bits = reinterpret_cast<std::uintptr_t>(symbol) * 0x9E3779B97F4A7C15ULL ^
                         reinterpret_cast<std::uintptr_t>(cls) * 0xC2B2AE3D27D4EB4FULL ^
                         reinterpret_cast<std::uintptr_t>(method_class) * 0x165667B19E3779F9ULL;
    return &remembered[(bits >> 40) % LOOKUP_SETS * LOOKUP_WAYS];
}

inline bool lookup_matches(const RememberedLookup &entry, Node *cls, Node *method_class,
                           Node *symbol) {
    return entry.generation == lookup_generation && entry.symbol == symbol &&
           entry.object_class == cls && entry.method_class == method_class;
}

// A lookup that is not remembered: the walk, remembered once it ends without
// an error.  Kept out of line, so that a remembered lookup runs without
// saving registers.
[[gnu::noinline]] Found walk_and_remember(RememberedLookup *set, Node *cls, Node *method_class,
                                          Node *symbol) {
    Found found = walk_class_chain(cls, method_class, symbol);
    set[1] = set[0];
    set[0] = {cls, method_class, symbol, lookup_generation, found};
    note_lookup_remembered();
    return found;
}

// The instance value or class variable a lookup found, fetched afresh.
inline Node *found_cell(Node *object, const Found &found) {
    switch (found.kind) {
    case FOUND_INSTANCE_VALUE: return ivar_cell(object, found.index);
    case FOUND_CLASS_VARIABLE: return cvar_cell(found.cls, found.index);
    case FOUND_NOTHING: break;
    }
    return nullptr;
}

inline Node *variable_cell(Node *object, Node *symbol) {
    Node *cls = object->obj_class;
    Node *method_class = msgclass_symbol->value;
    RememberedLookup *set = lookup_set(cls, method_class, symbol);
    if (lookup_matches(set[0], cls, method_class, symbol))
        return found_cell(object, set[0].found);
    if (lookup_matches(set[1], cls, method_class, symbol))
        return found_cell(object, set[1].found);
    return found_cell(object, walk_and_remember(set, cls, method_class, symbol));
}

} // namespace

Node *find_object_variable(Node *symbol) {
    Node *self = self_symbol->value;
    if (!is_object(self))
        return nullptr;
    return variable_cell(self, symbol);
}

bool known_no_object_variable(Node *symbol) {
    Node *self = self_symbol->value;
    if (!is_object(self))
        return true;
    Node *cls = self->obj_class;
    Node *method_class = msgclass_symbol->value;
    const RememberedLookup *set = lookup_set(cls, method_class, symbol);
    for (unsigned way = 0; way < LOOKUP_WAYS; ++way)
        if (lookup_matches(set[way], cls, method_class, symbol))
            return set[way].found.kind == FOUND_NOTHING;
    return false;
}

Node *find_variable_cell(Node *object, Node *symbol) {
    return variable_cell(object, symbol);
}

bool lookup_is_remembered(Node *object_class, Node *method_class, Node *symbol) {
    const RememberedLookup *set = lookup_set(object_class, method_class, symbol);
    for (unsigned way = 0; way < LOOKUP_WAYS; ++way)
        if (lookup_matches(set[way], object_class, method_class, symbol))
            return true;
    return false;
}

void install_remembered_lookups() {
    class_lookups_stale_hook = forget_lookups;
    class_lookups_check_hook = check_lookups_after_marking;
    forget_lookups();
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
