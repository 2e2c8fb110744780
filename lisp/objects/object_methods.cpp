// The built-in methods: new, isnew, answer, ivars and cvars of Class; class, show, isnew and
// sendsuper of Object.
#include "builtins/builtins.h"
#include "eval/eval.h"
#include "io/io.h"
#include "objects/objects.h"

namespace orvel {

// A method node can be taken out of a message list and called as a function
// anywhere, self then being whatever it is there; only an object is a receiver.
// While the method runs the receiver stays reachable as the value of self.
Node *method_receiver() {
    Node *receiver = self_symbol->value;
    if (!is_object(receiver))
        lisp_error("bad argument type");
    return receiver;
}

namespace {

// The one list argument of ivars and cvars: a proper list of symbols none of
// which is already a variable of the receiver or of its ancestors (names
// repeated within the list itself are not looked for).  Gives the list and
// its length; the caller stores it.
Node *variable_list_argument(Node *args, Node *receiver, int *count) {
    Node *names = next_arg_of_type(LIST, &args);
    no_more_args(args);
    ChainFollower follower{names};
    int n = 0;
    Node *p = names;
    for (; is_cons(p); p = p->cdr) {
        if (!is_symbol(p->car))
            lisp_error("bad variable list");
        if (variable_defined(receiver, p->car))
            lisp_error("multiply defined variable");
        ++n;
        // A list that loops is no proper list either.
        if (chain_loops(follower, p->cdr, cdr_of))
            lisp_error("bad variable list");
    }
    if (p)
        lisp_error("bad variable list");
    *count = n;
    return names;
}

// Instance count of a superclass; a class without one has none to inherit.
int inherited_count(Node *superclass) {
    return superclass ? ivar_count(superclass, CLASS_IVARTOTAL) : 0;
}

} // namespace

// (cls 'new args...): a new instance of cls with every value nil; its
// arguments are for the isnew that execute_method sends next.
Node *method_class_new(Node *) {
    Node *cls = method_receiver();
    int total = ivar_count(cls, CLASS_IVARTOTAL);
    ProtectCell values;
    ProtectScope scope(values);
    values.value = make_nil_list(total);
    Node *object = new_node(OBJ);
    object->obj_class = cls;
    object->obj_ivals = values.value;
    return object;
}

// (cls 'isnew [superclass]): makes cls a subclass of superclass (default
// Object) inheriting its instance count; cls
Node *method_class_isnew(Node *args) {
    Node *superclass = args ? next_arg_of_type(OBJ, &args) : object_class;
    no_more_args(args);
    Node *cls = method_receiver();
    // Counted and allocated first, so that an error changes nothing.
    Node *total = new_int(ivar_count(superclass, CLASS_IVARTOTAL));
    set_ivar(cls, CLASS_SUPERCLASS, superclass);
    set_ivar(cls, CLASS_IVARTOTAL, total);
    return cls;
}

// (cls 'answer selector formals body): defines or redefines the method of
// selector as (formals . body); cls
Node *method_class_answer(Node *args) {
    Node *selector = next_arg_of_type(SYM, &args);
    Node *formals = next_arg_of_type(LIST, &args);
    Node *body = next_arg_of_type(LIST, &args);
    no_more_args(args);
    Node *cls = method_receiver();
    ProtectCell entry;
    ProtectScope scope(entry);
    entry.value = find_or_add_message(cls, selector);
    Node *method = new_cons(formals, body);
    set_cdr(entry.value, method);
    return cls;
}

// (cls 'ivars names): the instance variables cls declares, after those it
// inherits; cls
Node *method_class_ivars(Node *args) {
    Node *cls = method_receiver();
    int n = 0;
    Node *names = variable_list_argument(args, cls, &n);
    ProtectCell count, total;
    ProtectScope scope(count, total);
    int inherited = inherited_count(get_ivar(cls, CLASS_SUPERCLASS));
    count.value = new_int(n);
    total.value = new_int(n + inherited);
    set_ivar(cls, CLASS_IVARS, names);
    set_ivar(cls, CLASS_IVARCNT, count.value);
    set_ivar(cls, CLASS_IVARTOTAL, total.value);
    return cls;
}

// (cls 'cvars names): the class variables of cls, every one (again) nil; cls
Node *method_class_cvars(Node *args) {
    Node *cls = method_receiver();
    int n = 0;
    Node *names = variable_list_argument(args, cls, &n);
    Node *values = make_nil_list(n);
    set_ivar(cls, CLASS_CVARS, names);
    set_ivar(cls, CLASS_CVALS, values);
    return cls;
}

// (obj 'class): the class of obj
Node *method_object_class(Node *args) {
    no_more_args(args);
    return method_receiver()->obj_class;
}

// (obj 'show [file]): prints the instance values of obj, escaped, on a line
// of their own, to file or *standard-output*; obj
Node *method_object_show(Node *args) {
    Node *stream = args ? next_arg_of_type(FPTR, &args) : standard_output_symbol->value;
    no_more_args(args);
    Node *object = method_receiver();
    // Values that hold the object itself print it in brackets, not its values
    // again; a looping list among the values is cut and deep nesting guarded by
    // the printer itself.
    print_expr(stream, object->obj_ivals, true);
    print_newline(stream);
    return object;
}

// (obj 'isnew): obj
Node *method_object_isnew(Node *args) {
    no_more_args(args);
    return method_receiver();
}

// (obj 'sendsuper selector args...): runs the method of selector that the
// running method overrides.  The lookup starts at the superclass of the class
// in which the running method was found (the msgclass where sendsuper was
// sent), not at that of obj's own class: for a method inherited by obj's class
// that sends its own selector on, the latter would find the same method again
// and recurse for ever.  Sent where no method runs (msgclass no class), the
// lookup starts at the superclass of obj's own class.  The arguments, already
// evaluated once, are evaluated again as the method's argument forms.
Node *method_object_sendsuper(Node *args) {
    Node *selector = next_arg_of_type(SYM, &args);
    Node *object = method_receiver();
    return send_to_superclass(object, selector, args, sender_class());
}

Node *send_to_superclass(Node *object, Node *selector, Node *args, Node *method_class) {
    if (!is_object(method_class))
        method_class = object->obj_class;
    // The superclass read in place; superclass_of reports a class without one.
    Node *cell = nullptr;
    if (is_object(method_class)) {
        cell = method_class->obj_ivals;
        for (int i = 0; i < CLASS_SUPERCLASS && is_cons(cell); ++i)
            cell = cell->cdr;
    }
    Node *superclass = is_cons(cell) ? cell->car : superclass_of(method_class);
    Node *entry = superclass ? lookup_method(superclass, selector) : nullptr;
    if (!entry)
        lisp_error("no method for this message");
    return execute_method(object, entry, args);
}

} // namespace orvel
