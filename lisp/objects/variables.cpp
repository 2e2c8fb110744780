// Variables inside methods: the instance and class variables of self that the running method
// sees, found before the symbols' own values.
#include <cstdint>
#include <initializer_list>

#include "eval/eval.h"
#include "objects/objects.h"
#include "objects/views.h"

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

// Steps from value to value, reading only the values a lookup uses; false,
// with the conses read so far marked, where a value is missing.
inline bool read_class_quietly(Node *cls, ClassView &view) {
    if (cls && cls == object_class) {
        for (Node *cell : object_class_values)
            read_by_lookup(cell);
        view.ivars = object_class_values[CLASS_IVARS]->car;
        view.cvars = object_class_values[CLASS_CVARS]->car;
        view.superclass = object_class_values[CLASS_SUPERCLASS]->car;
        view.ivarcnt = object_class_values[CLASS_IVARCNT]->car;
        view.ivartotal = object_class_values[CLASS_IVARTOTAL]->car;
        return true;
    }
    if (!is_object(cls) || !is_cons(cls->obj_ivals))
        return false;
    Node *values[CLASS_VARIABLE_COUNT];
    Node *p = cls->obj_ivals;
    read_by_lookup(p);
    for (int i = CLASS_IVARS; i <= CLASS_IVARTOTAL; ++i) {
        p = p->cdr;
        if (!is_cons(p))
            return false;
        read_by_lookup(p);
        values[i] = p->car;
    }
    view.ivars = values[CLASS_IVARS];
    view.cvars = values[CLASS_CVARS];
    view.superclass = values[CLASS_SUPERCLASS];
    view.ivarcnt = values[CLASS_IVARCNT];
    view.ivartotal = values[CLASS_IVARTOTAL];
    return true;
}

inline void read_class(Node *cls, ClassView &view) {
    if (!read_class_quietly(cls, view))
        lisp_error("bad instance variable list");
}

// count_value without a call for the counts a class holds: nil or an integer.
inline int read_count(Node *value) {
    if (!value)
        return 0;
    return is_int(value) ? value->int_value : count_value(value);
}

// The same without its fault: false where count_value reports one.
inline bool read_count_quietly(Node *value, int *count) {
    if (value && !is_int(value))
        return false;
    *count = value ? value->int_value : 0;
    return true;
}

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
// The generation in which a lookup was last remembered in the table (a
// stale value after the count wraps only makes the check look through it).
unsigned single_lookup_generation = 0;

constexpr int VIEW_LIST_MAX = 32;  // conses of one name list a view reads; beyond it, incomplete
constexpr unsigned VIEW_SETS = 32; // a power of two
constexpr unsigned VIEW_WAYS = 2;
VariableView views[VIEW_SETS * VIEW_WAYS];
// The start-up value of current_view, valid for no generation, and its
// value once lookups are forgotten: its classes are its own address, which
// is no node's, it holds no name, and every bit, as an incomplete view.
VariableView make_no_view(VariableView *self) {
    VariableView view{};
    view.object_class = reinterpret_cast<Node *>(self);
    view.method_class = reinterpret_cast<Node *>(self);
    view.name_bits = ~std::uint64_t{0};
    return view;
}

} // namespace

VariableView no_view = make_no_view(&no_view);

// The view the latest lookup used, tried first: the lookups of one method
// run all come with the same pair.
VariableView *current_view = &no_view;

unsigned lookup_generation = 1;
bool lookups_remembered = false;

void forget_lookups() {
    if (!lookups_remembered)
        return;
    lookups_remembered = false;
    current_view = &no_view;
    if (++lookup_generation == 0) {
        // After the count wraps no old entry may look valid.
        for (RememberedLookup &entry : remembered)
            entry.generation = 0;
        for (VariableView &view : views)
            view.generation = 0;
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
    // Lookups remembered one by one are rare while views are complete: the
    // table is looked through only when one was made in this generation.
    for (const RememberedLookup &entry : remembered) {
        if (single_lookup_generation != lookup_generation)
            break;
        if (entry.generation != lookup_generation)
            continue;
        for (Node *n : {entry.object_class, entry.method_class, entry.symbol, entry.found.cls})
            if (n && !node_is_marked(n)) {
                forget_lookups();
                return;
            }
    }
    for (const VariableView &view : views) {
        if (view.generation != lookup_generation)
            continue;
        bool lost = (view.object_class && !node_is_marked(view.object_class)) ||
                    (view.method_class && !node_is_marked(view.method_class)) ||
                    (view.method_superclass && !node_is_marked(view.method_superclass));
        for (int i = 0; i < view.count && !lost; ++i)
            lost = !node_is_marked(view.names[i]) ||
                   (view.found[i].cls && !node_is_marked(view.found[i].cls));
        if (lost) {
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
    single_lookup_generation = lookup_generation;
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

// The cons i steps along list, or nil when the list ends before.
inline Node *list_cell(Node *list, int i) {
    for (; i > 0 && is_cons(list); --i)
        list = list->cdr;
    return is_cons(list) ? list : nullptr;
}

// found_cell of something found (not FOUND_NOTHING) without its faults:
// nil where found_cell would report one.
inline Node *found_cell_quietly(Node *object, const Found &found) {
    if (found.kind == FOUND_INSTANCE_VALUE)
        return list_cell(object->obj_ivals, found.index);
    Node *cvals = is_object(found.cls) ? list_cell(found.cls->obj_ivals, CLASS_CVALS) : nullptr;
    return cvals ? list_cell(cvals->car, found.index) : nullptr;
}

// A bit of the 64 chosen by the symbol's address.
inline std::uint64_t name_bit(Node *symbol) {
    // Nodes lie 24 bytes apart, so the addresses shifted by 3 step by 3 and
    // consecutive symbols take different bits.
    return std::uint64_t{1} << (reinterpret_cast<std::uintptr_t>(symbol) >> 3 & 63);
}

// What a complete view finds for symbol; nil for nothing.
inline const Found *view_lookup(const VariableView &view, Node *symbol) {
    if (!(view.name_bits & name_bit(symbol)))
        return nullptr;
    for (int i = 0; i < view.count; ++i)
        if (view.names[i] == symbol)
            return &view.found[i];
    return nullptr;
}

// The symbols of a list of names, each at the place found gives plus its
// own place in the list, that the view does not yet hold; false when the
// view has no room or the list is longer than a view reads.
bool add_view_names(VariableView &view, Node *names, Found found) {
    int k = 0;
    for (Node *p = names; is_cons(p); p = p->cdr, ++k) {
        if (k == VIEW_LIST_MAX)
            return false;
        read_by_lookup(p);
        Node *name = p->car;
        if (!is_symbol(name) || view_lookup(view, name))
            continue;
        if (view.count == VIEW_NAMES_MAX)
            return false;
        view.names[view.count] = name;
        view.found[view.count] = {found.kind, found.index + k, found.cls};
        ++view.count;
        view.name_bits |= name_bit(name);
    }
    return true;
}

// walk_class_chain for every name at once, without stopping at a match:
// true when it meets no fault and every name fits in the view.
bool walk_for_view(VariableView &view, Node *cls, Node *method_class) {
    ClassView values;
    int a = 0;
    if (!read_class_quietly(cls, values) || !read_count_quietly(values.ivartotal, &a))
        return false;
    ClassChainFollower classes;
    class_chain_start(classes, cls);
    bool matching = false;
    for (;;) {
        int declared = 0;
        if (!read_count_quietly(values.ivarcnt, &declared))
            return false;
        a -= declared;
        if (a < 0)
            return false;
        if (cls == method_class && !matching) {
            matching = true;
            view.superclass_known = true;
            view.method_superclass = values.superclass;
        }
        if (matching && (!add_view_names(view, values.ivars, {FOUND_INSTANCE_VALUE, a, nullptr}) ||
                         !add_view_names(view, values.cvars, {FOUND_CLASS_VARIABLE, 0, cls})))
            return false;
        Node *next = values.superclass;
        if (!next)
            return true;
        if (class_chain_loops(classes, next))
            return false;
        cls = next;
        if (!read_class_quietly(cls, values))
            return false;
    }
}

inline VariableView *view_set(Node *cls, Node *method_class) {
    std::uint64_t bits = reinterpret_cast<std::uintptr_t>(cls) * 0xC2B2AE3D27D4EB4FULL ^
                         reinterpret_cast<std::uintptr_t>(method_class) * 0x165667B19E3779F9ULL;
    return &views[(bits >> 40) % VIEW_SETS * VIEW_WAYS];
}

// A view made for the pair in its set, pushing the older view there out;
// it becomes the current view.  The walk allocates nothing and reports
// nothing.  Out of line, so that finding a view saves no registers.
[[gnu::noinline]] VariableView *make_view(VariableView *set, Node *cls, Node *method_class) {
    set[1] = set[0];
    VariableView &view = set[0];
    view.object_class = cls;
    view.method_class = method_class;
    view.generation = lookup_generation;
    view.count = 0;
    view.name_bits = 0;
    view.superclass_known = false;
    view.method_superclass = nullptr;
    view.super_method = nullptr;
    view.complete = walk_for_view(view, cls, method_class);
    view.quote_free = view.complete && !view_lookup(view, quote_symbol);
    if (!view.complete) {
        // Every name may be there, and none is looked at: a read in the
        // view tests completeness only once its name's bit is found set.
        view.count = 0;
        view.name_bits = ~std::uint64_t{0};
    }
    note_lookup_remembered();
    return current_view = &view;
}

// The view of the pair in the table, or a new one, when it is not the
// current one.
inline VariableView *other_view_of(Node *cls, Node *method_class) {
    VariableView *set = view_set(cls, method_class);
    if (view_matches(set[0], cls, method_class))
        return current_view = &set[0];
    if (view_matches(set[1], cls, method_class))
        return current_view = &set[1];
    return make_view(set, cls, method_class);
}

// The view of the pair: the current one, one in the table, or a new one.
inline VariableView *view_of(Node *cls, Node *method_class) {
    if (current_view_matches(cls, method_class))
        return current_view;
    return other_view_of(cls, method_class);
}

// A lookup remembered by itself, or walked and remembered now.
inline Found remembered_lookup(Node *cls, Node *method_class, Node *symbol) {
    RememberedLookup *set = lookup_set(cls, method_class, symbol);
    if (lookup_matches(set[0], cls, method_class, symbol))
        return set[0].found;
    if (lookup_matches(set[1], cls, method_class, symbol))
        return set[1].found;
    return walk_and_remember(set, cls, method_class, symbol);
}

inline Node *variable_cell(Node *object, Node *symbol) {
    Node *cls = object->obj_class;
    Node *method_class = msgclass_symbol->value;
    const VariableView *view = view_of(cls, method_class);
    if (view->complete) {
        const Found *found = view_lookup(*view, symbol);
        if (!found)
            return nullptr;
        if (Node *cell = found_cell_quietly(object, *found))
            return cell;
        return found_cell(object, *found);
    }
    return found_cell(object, remembered_lookup(cls, method_class, symbol));
}

} // namespace

namespace {

// variable_cell when the current view is not the pair's, or is incomplete.
// Out of line, so that a lookup in the current view saves no registers.
[[gnu::noinline]] Node *variable_cell_out_of_line(Node *object, Node *symbol) {
    return variable_cell(object, symbol);
}

} // namespace

Node *find_object_variable(Node *symbol) {
    Node *self = self_symbol->value;
    if (!is_object(self))
        return nullptr;
    const VariableView *view = current_view;
    if (!current_view_matches(self->obj_class, msgclass_symbol->value) || !view->complete)
        return variable_cell_out_of_line(self, symbol);
    const Found *found = view_lookup(*view, symbol);
    if (!found)
        return nullptr;
    if (Node *cell = found_cell_quietly(self, *found))
        return cell;
    return variable_cell_out_of_line(self, symbol);
}

namespace {

// quiet_method_symbol_value in the view of the running method's pair.  An
// incomplete view holds no names and every bit, so its reads all take the
// usual path.
inline Node *quiet_value_in_view(const VariableView &view, Node *self, Node *symbol) {
    if (view.name_bits & name_bit(symbol)) {
        for (int i = 0; i < view.count; ++i)
            if (view.names[i] == symbol) {
                if (Node *cell = found_cell_quietly(self, view.found[i]))
                    return cell->car;
                return recorded_variable_value(symbol);
            }
        if (!view.complete)
            return recorded_variable_value(symbol);
    }
    Node *value = symbol->value;
    return value != unbound_marker ? value : recorded_variable_value(symbol);
}

// quiet_method_symbol_value when the current view is not the pair's.  Out
// of line, so that a read in the current view saves no registers.
[[gnu::noinline]] Node *quiet_value_in_other_view(Node *self, Node *symbol) {
    return quiet_value_in_view(*other_view_of(self->obj_class, msgclass_symbol->value), self,
                               symbol);
}

// known_no_object_variable inside a method, out of line for the same reason.
[[gnu::noinline]] bool known_no_variable_in_method(Node *self, Node *symbol) {
    Node *cls = self->obj_class;
    Node *method_class = msgclass_symbol->value;
    const VariableView *view = view_of(cls, method_class);
    if (view->complete)
        return !view_lookup(*view, symbol);
    const RememberedLookup *set = lookup_set(cls, method_class, symbol);
    for (unsigned way = 0; way < LOOKUP_WAYS; ++way)
        if (lookup_matches(set[way], cls, method_class, symbol))
            return set[way].found.kind == FOUND_NOTHING;
    return false;
}

} // namespace

Node *quiet_method_symbol_value(Node *symbol) {
    Node *self = self_symbol->value; // an object while the hook is called
    const VariableView *view = current_view;
    if (!current_view_matches(self->obj_class, msgclass_symbol->value))
        return quiet_value_in_other_view(self, symbol);
    return quiet_value_in_view(*view, self, symbol);
}

VariableView *prepare_method_view(Node *cls, Node *method_class) {
    return other_view_of(cls, method_class);
}

bool known_no_object_variable(Node *symbol) {
    Node *self = self_symbol->value;
    if (!is_object(self))
        return true;
    const VariableView *view = current_view;
    if (current_view_matches(self->obj_class, msgclass_symbol->value) && view->complete)
        return !view_lookup(*view, symbol);
    return known_no_variable_in_method(self, symbol);
}

Node *find_variable_cell(Node *object, Node *symbol) {
    return variable_cell(object, symbol);
}

bool lookup_is_remembered(Node *object_class, Node *method_class, Node *symbol) {
    const VariableView *views_of_pair = view_set(object_class, method_class);
    for (unsigned way = 0; way < VIEW_WAYS; ++way)
        if (view_matches(views_of_pair[way], object_class, method_class) &&
            views_of_pair[way].complete)
            return true;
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
