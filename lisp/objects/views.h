// Views of the variables a running method sees (variables.cpp), shared with the sending of
// messages, which keeps with each remembered method lookup the view its method runs used last.
#pragma once

#include <cstdint>

#include "objects/objects.h"

namespace orvel {

// What a lookup found: nothing, the instance value at index of the object,
// or the class variable at index of class cls.
enum FoundKind : int { FOUND_NOTHING, FOUND_INSTANCE_VALUE, FOUND_CLASS_VARIABLE };
struct Found {
    FoundKind kind;
    int index;
    Node *cls;
};

// What every lookup of one running method finds, taken in one walk: for an
// object class and a method class, each name the lookups match, once, in
// the order the walk meets it (so its first place wins), with what its
// lookup finds; a name not in the view finds nothing.  The walk reads and
// marks every value and name any lookup of the pair would, so a view is
// forgotten with the remembered lookups.  Where some lookup of the pair
// would report a fault (a class that is no class, a bad count, a count that
// runs out, a chain that loops), or the names are more than a view holds,
// the view is incomplete and the lookups of the pair are remembered one by
// one, which reports the faults as always.  Views live in a fixed table, so
// a pointer to one stays a view (of some pair, or of none).
constexpr int VIEW_NAMES_MAX = 12;
struct RememberedMethod; // messages.cpp
struct VariableView {
    Node *object_class;
    Node *method_class;
    unsigned generation;     // valid while it equals lookup_generation
    bool complete;           // names holds every name the lookups can match
    bool quote_free;         // complete, and quote is none of the names
    int count;               // names in use; none in an incomplete view
    std::uint64_t name_bits; // name_bit of every name: a name whose bit is clear is not there
                             // (every bit in an incomplete view)
    Node *names[VIEW_NAMES_MAX];
    Found found[VIEW_NAMES_MAX];
    // The superclass of method_class, read by the walk (which marks the
    // conses it reads, so the view is forgotten once it changes), when the
    // walk reached method_class; and the remembered lookup of the method a
    // sendsuper of the running method found there last, or nil.
    bool superclass_known;
    Node *method_superclass;
    RememberedMethod *super_method;
};

// The view the reads of a method try first: a view valid in this
// generation, or no_view (forget_lookups makes it that), whose classes are
// no node and which holds every bit and no name.  So the current view needs
// no test of its generation.
extern VariableView *current_view;
// The view current_view starts as: its generation is 0, which
// lookup_generation never takes, so it matches no pair.
extern VariableView no_view;

inline bool view_matches(const VariableView &view, Node *cls, Node *method_class) {
    return view.generation == lookup_generation && view.object_class == cls &&
           view.method_class == method_class;
}

// view_matches for the current view.
inline bool current_view_matches(Node *cls, Node *method_class) {
    const VariableView *view = current_view;
    return view->object_class == cls && view->method_class == method_class;
}

// Whether a method's variable hides the symbol quote, known at once in the
// current view; known_no_object_variable answers otherwise.
// known_no_quote_variable while self holds the object self.
inline bool known_no_quote_variable_in(Node *self) {
    if (current_view_matches(self->obj_class, msgclass_symbol->value) && current_view->quote_free)
        return true;
    return known_no_object_variable(quote_symbol);
}
inline bool known_no_quote_variable() {
    Node *self = self_symbol->value;
    return !is_object(self) || known_no_quote_variable_in(self);
}

// Makes the view of the pair current, making the view if there is none (its
// walk reports nothing), and gives it.
VariableView *prepare_method_view(Node *cls, Node *method_class);

// The views kept with a remembered method lookup: the latest its method's
// runs found, for different pairs (a method reached by sendsuper, or
// inherited, runs in objects of several classes, whose views differ).  A
// place with no view yet holds no_view, which matches no pair, so the
// places are tried without a test for nil.
constexpr int VIEW_HINT_PLACES = 3; // so that a remembered method lookup fills 64 bytes
struct ViewHint {
    VariableView *views[VIEW_HINT_PLACES];
};
inline ViewHint empty_view_hint() {
    ViewHint hint;
    for (VariableView *&view : hint.views)
        view = &no_view;
    return hint;
}

// A method about to run in an object of class cls, found in method_class:
// the view its reads use made current at once, from the hint when one of
// its views is still the pair's, else found and kept there.  A new pair
// takes the first place whose view is gone (none yet, or of an older
// generation), else the last, so in a steady run the pairs met first keep
// the first places and are found first.
inline void enter_method_view(ViewHint *hint, Node *cls, Node *method_class) {
    for (VariableView *view : hint->views)
        if (view_matches(*view, cls, method_class)) {
            current_view = view;
            return;
        }
    VariableView **place = &hint->views[VIEW_HINT_PLACES - 1];
    for (VariableView *&view : hint->views)
        if (view->generation != lookup_generation) {
            place = &view;
            break;
        }
    *place = prepare_method_view(cls, method_class);
}

} // namespace orvel
