// Object system of orvel: classes and objects, message sending, variables inside methods.
#pragma once

#include "eval/eval.h"
#include "memory/memory.h"

namespace orvel {

// An object is an OBJ node: obj_class is its class (an object itself),
// obj_ivals a proper list with one cons per instance variable, whose car is
// the value.  Instance variables are numbered over the whole class chain,
// root first: those of the topmost class with variables come first, those of
// the object's own class last, each class's in the order of its ivars list.
//
// A class is an instance of Class with these seven instance variables, in
// index order (methods of Class see them under these names):
enum ClassVariable : int {
    CLASS_MESSAGES = 0,   // message entries (selector . method), newest first
    CLASS_IVARS = 1,      // names of the instance variables this class declares
    CLASS_CVARS = 2,      // names of its class variables
    CLASS_CVALS = 3,      // value cells of the class variables, parallel to cvars
    CLASS_SUPERCLASS = 4, // superclass object, nil for Object
    CLASS_IVARCNT = 5,    // integer node: variables this class declares; nil counts 0
    CLASS_IVARTOTAL = 6,  // integer node: values of an instance; nil counts 0
};
constexpr int CLASS_VARIABLE_COUNT = 7;

// A method is a SUBR node (a built-in method: its handler takes the evaluated
// argument list, the receiver is the value of self) or a cons
// (formals . body) made by answer.

// ---- Global state ---------------------------------------------------------
// The two classes made at start-up and the symbols the methods work with.
// They are kept on the protection chain for the whole run, so a Lisp program
// that rebinds the symbols Class and Object cannot lose them.
extern Node *class_class;     // the class Class (the start-up value of the symbol Class)
extern Node *object_class;    // the class Object
extern Node *new_symbol;      // new
extern Node *isnew_symbol;    // isnew
extern Node *self_symbol;     // self: the receiver while a method runs
extern Node *msgclass_symbol; // msgclass: the class in which the running method was found
// The conses holding the seven values of Object, in index order.  Nothing
// changes the conses of a value list once it is made, only their cars, and
// Object lives for the whole run, so a walk that reaches Object reads its
// values from these without stepping along its list or checking it.
extern Node *object_class_values[CLASS_VARIABLE_COUNT];
// The class at which the latest lookup_method stopped, nil after a failed
// lookup.  Not a root: it is read right after the lookup.
extern Node *found_class;

// Makes Class and Object, installs the object hooks of the evaluator.  Run
// once at start-up, before the built-ins are installed.
void init_objects();
// A class named name (the symbol gets it as value), whose instances have
// ivar_total values; its class and superclass are the current Class and
// Object globals.
Node *make_class(const char *name, int ivar_total);
void add_builtin_method(Node *cls, const char *name, BuiltinHandler handler);

// ---- Messages (messages.cpp) --------------------------------------------
// The evaluator's handler of a form whose function is an object: the first
// argument form gives the selector, the others the method's arguments.
Node *send_message(Node *object, Node *arg_forms);
Node *lookup_method(Node *cls, Node *selector);  // entry or nil; sets found_class
Node *find_method(Node *object, Node *selector); // lookup from the object's class
Node *execute_method(Node *receiver, Node *entry, Node *arg_forms);
Node *sender_class(); // msgclass where the running built-in method was sent

// ---- Variables inside methods (variables.cpp) ----------------------------
// The cons holding the instance or class variable of that name that the
// running method sees in self, or nil.
Node *find_object_variable(Node *symbol);
Node *find_variable_cell(Node *object, Node *symbol);
// A symbol read inside the running method (the evaluator's
// quiet_method_symbol_hook): its variable's value, or the symbol's own value
// when the method sees no variable of that name, when the method's view
// knows it and nothing can be reported; otherwise the value the usual path
// gives (recorded_variable_value), which records the symbol and reports.
// Called only while self is an object.
Node *quiet_method_symbol_value(Node *symbol);
// True when find_object_variable is known to find nothing for symbol
// without a walk that could report a fault: no method runs, or the method's
// view or a remembered lookup says so.  False also when it is not known.
bool known_no_object_variable(Node *symbol);
// Starts the lookups of find_variable_cell remembered afresh and installs
// the routines that forget them (see variables.cpp).
void install_remembered_lookups();
// Remembered lookups of variables and methods are valid while they carry
// lookup_generation; forget_lookups moves it on once any is remembered.
extern unsigned lookup_generation;
extern bool lookups_remembered;
void forget_lookups();
inline void note_lookup_remembered() {
    lookups_remembered = true;
}
// A cons whose car or cdr a lookup has read: a store into it (set_car,
// set_cdr) forgets every remembered lookup.
inline void read_by_lookup(Node *cons) {
    cons->list_flags |= LIST_IN_CLASS_LOOKUPS;
}
// A lookup's step to the cons after cell among a class's values, which must
// be there ("bad instance variable list" otherwise).
inline Node *next_class_value(Node *cell) {
    Node *next = cell->cdr;
    if (!is_cons(next))
        lisp_error("bad instance variable list");
    read_by_lookup(next);
    return next;
}
void clear_remembered_methods();          // messages.cpp: every entry invalid
bool remembered_methods_reach_unmarked(); // after marking: one of its nodes is freed
// Inspection for tests: whether the lookup of symbol by a method of
// method_class in an object of object_class is remembered.
bool lookup_is_remembered(Node *object_class, Node *method_class, Node *symbol);
// The same for the lookup of the method for selector from class cls.
bool method_lookup_is_remembered(Node *cls, Node *selector);
// Whether the name is an instance or class variable of cls or an ancestor.
bool variable_defined(Node *cls, Node *symbol);

// ---- Representation (classes.cpp) -----------------------------------------
// ivar_cell and get_ivar/set_ivar raise "bad instance variable list" for an
// index beyond the values (or a node that is no object); cvar_cell raises
// "bad class variable list".
Node *ivar_cell(Node *object, int i);
Node *get_ivar(Node *object, int i);
Node *set_ivar(Node *object, int i, Node *value);
Node *cvar_cell(Node *cls, int i);
// Instance variable i of cls as a count: 0 for nil, the value of an integer
// node, else "bad value for instance variable count".
int ivar_count(Node *cls, int i);
int count_value(Node *value); // the same test on a value already fetched
Node *find_or_add_message(Node *cls, Node *selector);
Node *make_nil_list(int n); // nil for n <= 0

// Follows a walk along a chain (of cdrs, of superclasses) at half its speed.
// The walk has come round a loop, and so has seen every node of the chain,
// exactly when the node it steps to is the follower's.
struct ChainFollower {
    Node *trail;       // a node the walk has passed
    bool move = false; // the follower moves on every second step
};
inline bool chain_loops(ChainFollower &follower, Node *next, Node *(*step)(Node *)) {
    if (follower.move)
        follower.trail = step(follower.trail);
    follower.move = !follower.move;
    return next == follower.trail;
}
inline Node *cdr_of(Node *cell) {
    return cell->cdr;
}
Node *superclass_of(Node *cls); // get_ivar (cls, CLASS_SUPERCLASS)
// The same without its checks, for the follower of a walk up a class chain:
// the walk has already found cls an object with a superclass value, and
// nothing has run since that could change its values.
inline Node *superclass_of_(Node *cls) {
    return cls->obj_ivals->cdr->cdr->cdr->cdr->car;
}

// The follower of a walk up a class chain, noticing a loop at the very step
// a ChainFollower stepping with superclass_of_ would.  It keeps the first
// classes of the walk, so on the short chains programs make the follower's
// place (the class half as many steps up) is read from them, not walked to.
constexpr unsigned CHAIN_KEPT_CLASSES = 16;
struct ClassChainFollower {
    Node *seen[CHAIN_KEPT_CLASSES]; // seen[i]: the class i steps up from the start
    Node *trail;                    // the follower's class
    unsigned steps;                 // steps the walk has taken
};
inline void class_chain_start(ClassChainFollower &follower, Node *start) {
    follower.seen[0] = start;
    follower.trail = start;
    follower.steps = 0;
}
inline bool class_chain_loops(ClassChainFollower &follower, Node *next) {
    unsigned k = ++follower.steps; // next is the class k steps up
    if (k < CHAIN_KEPT_CLASSES)
        follower.seen[k] = next;
    unsigned half = k / 2;
    if (half < CHAIN_KEPT_CLASSES)
        follower.trail = follower.seen[half];
    else if (k % 2 == 0)
        follower.trail = superclass_of_(follower.trail);
    return next == follower.trail;
}

// ---- Built-in methods (object_methods.cpp) --------------------------------
// The receiver of a built-in method: the value of self, which must be an object.
Node *method_receiver();
Node *method_class_new(Node *args);        // Class new
Node *method_class_isnew(Node *args);      // Class isnew [superclass]
Node *method_class_answer(Node *args);     // Class answer selector formals body
Node *method_class_ivars(Node *args);      // Class ivars names
Node *method_class_cvars(Node *args);      // Class cvars names
Node *method_object_class(Node *args);     // Object class
Node *method_object_show(Node *args);      // Object show [file]
Node *method_object_isnew(Node *args);     // Object isnew
Node *method_object_sendsuper(Node *args); // Object sendsuper selector args...
// The rest of sendsuper once its selector, receiver and sender_class are
// known: args are the values after the selector.
Node *send_to_superclass(Node *object, Node *selector, Node *args, Node *method_class);

} // namespace orvel
