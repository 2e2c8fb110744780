// Evaluator of orvel: evaluation and binding, contexts for non-local exits, errors, the break loop
// and the trace stack.
#pragma once

#include <csignal>
#include <cstdint>

#include "memory/memory.h"

namespace orvel {

// ---- Evaluation ---------------------------------------------------------
// Set by the console's interrupt handler (Ctrl-C at a terminal), which sets
// evaluation_attention too; every evaluation tests it, and a set flag ends
// the evaluation as the abort "interrupted".  Whoever clears it calls
// refresh_evaluation_attention.
extern volatile std::sig_atomic_t interrupt_requested;
[[noreturn]] void report_interrupt();

inline Node *evaluate(Node *form);     // consults *evalhook*
Node *evaluate_unhooked(Node *form);   // records the form on the trace stack
Node *evaluate_form(Node *form);       // a LIST form: recorded, dispatched on its function
Node *evaluate_arguments(Node *forms); // fresh list of the values, left to right
// The same list, built of argument cells while they last (see memory.h); the
// caller gives the cells back by restoring argument_top once the call is over.
Node *evaluate_arguments_in_cells(Node *forms);
Node *variable_value(Node *symbol);               // "unbound variable" is continuable
Node *apply_function(Node *function, Node *args); // args already evaluated
Node *apply_closure(Node *function, Node *args);  // lambda or macro list
void bind_formals(Node *formals, Node *args);     // every formal becomes pending
Node *expand_backquote(Node *template_form);
Node *call_eval_hook(Node *form);
#ifdef ORVEL_FUZZ
// Fuzz build only: evaluations left before a runaway program is cut off with
// the abort "step budget exhausted" (and every evaluation after it); the fuzz
// target sets it before each input.
extern long fuzz_step_budget;
#endif

// ---- Dynamic binding ----------------------------------------------------
// One binding on the binding stack.  In effect, value holds what the symbol
// had before the binding (put back when it ends); pending, the new value,
// not yet stored in the symbol.
struct Binding {
    Node *symbol;
    Node *value;
    bool pending;
};
// The binding stack, oldest first; entries are named by index (the array may
// move when it grows).  A mark is a value of binding_top.  Both counts are 0
// when nothing is bound and no group is prepared.
extern Binding *binding_stack;
extern long binding_capacity; // entries the array holds
extern long binding_top;      // entries in use
extern long pending_base;     // first entry of the group being prepared
// While binding_top is at most binding_room_limit, BINDING_GROUP_ROOM more
// entries fit without growing the stack (grow_binding_stack keeps it
// binding_capacity less that room): a lambda call's values go straight into
// that room (see call_lambda).
constexpr long BINDING_GROUP_ROOM = 8;
extern long binding_room_limit;

// Makes room for one more entry; aborts with "insufficient node space" when
// the stack cannot grow.
void grow_binding_stack();
inline Binding &push_binding() {
    if (binding_top == binding_capacity)
        grow_binding_stack();
    return binding_stack[binding_top++];
}

// Takes effect at once.
inline void bind_value(Node *symbol, Node *value) {
    Binding &binding = push_binding();
    binding.symbol = symbol;
    binding.value = symbol->value;
    binding.pending = false;
    set_symbol_value(symbol, value);
}

// Prepared, not yet in effect.
inline void bind_pending(Node *symbol, Node *value) {
    Binding &binding = push_binding();
    binding.symbol = symbol;
    binding.value = value;
    binding.pending = true;
}

// The prepared group takes effect, newest first, as the group is undone in
// the opposite order.
[[gnu::always_inline]] inline void commit_pending() {
    for (long i = binding_top; i-- > pending_base;) {
        Binding &binding = binding_stack[i];
        if (!binding.pending)
            continue;
        Node *new_value = binding.value;
        binding.value = binding.symbol->value;
        set_symbol_value(binding.symbol, new_value);
        binding.pending = false;
    }
    pending_base = binding_top;
}

// Undoes bindings down to mark, newest first.  A store into a watched
// symbol only recomputes the attention word, which never looks at the
// binding stack, so the stack's top is kept in a register and stored once.
inline void unbind_to(long mark) {
    long top = binding_top;
    if (top <= mark)
        return;
    const Binding *entries = binding_stack;
    do {
        const Binding &binding = entries[--top];
        if (!binding.pending)
            set_symbol_value(binding.symbol, binding.value);
    } while (top > mark);
    binding_top = top;
}

// A binding group: the start of an enclosing group that is still being
// prepared is kept in outer_pending while this group is prepared and in
// effect.  open_binding_group returns the unbinding mark.
inline long open_binding_group(long &outer_pending) {
    outer_pending = pending_base;
    pending_base = binding_top;
    return binding_top;
}
inline void close_binding_group(long outer_pending, long mark) {
    unbind_to(mark);
    pending_base = outer_pending;
}

// The pending binding of symbol in the group being prepared, or NULL; valid
// until the next binding is made.
inline Binding *pending_binding_of(Node *symbol) {
    for (long i = binding_top; i-- > pending_base;)
        if (binding_stack[i].pending && binding_stack[i].symbol == symbol)
            return &binding_stack[i];
    return nullptr;
}
// The newest binding in effect (pending ones skipped), or NULL.
const Binding *newest_binding_in_effect();

// Collector root: every symbol and value on the stack.
void mark_binding_roots();
// Empties the stack without restoring anything (a fresh heap).
void clear_bindings();

// ---- Object-system hooks --------------------------------------------------
// Installed by the object system at start-up; NULL while there is none.
// find_object_variable: the cons whose car holds the instance or class
// variable of that name visible to the running method, or NIL.
extern Node *(*find_object_variable_hook)(Node *symbol);
// send_message: called for a form whose function is an OBJ, with the object
// and the unevaluated argument forms.
extern Node *(*send_message_hook)(Node *object, Node *arg_forms);
// The symbol self of the object system, installed with the hook.  While its
// value is not an object no method is running and find_object_variable finds
// nothing, so variable references skip the hook.  A hook installed without
// it (NULL) is always consulted.
extern Node *object_self_symbol;
inline bool object_variables_visible() {
    return !object_self_symbol || is_object(object_self_symbol->value);
}
// Installed with object_self_symbol and called only while that is set and a
// method runs (the attention word is ATTENTION_METHOD only while both are
// installed, so evaluate calls it without a test): the value of a symbol
// read inside the method, given at once when the object system knows it
// without reporting anything, else through recorded_variable_value (the
// usual path, which records it and reports).
extern Node *(*quiet_method_symbol_hook)(Node *symbol);
// A symbol's value read as evaluate reads a symbol that needs attention:
// the symbol recorded on the trace stack while variable_value runs.
Node *recorded_variable_value(Node *symbol);

// A LIST form goes straight to evaluate_form, which records it on the trace
// stack, a bound symbol is its value and any other atom itself.  Only while
// evaluation_attention is set (see memory.h) is more tested first: inside a
// method, a symbol goes to the object system's quiet_method_symbol_hook;
// otherwise a set *evalhook* is called with the form, and a pending
// interrupt, nil and a symbol a method may see go to evaluate_unhooked, as
// an unbound symbol always does.  Nothing done in place can raise an error,
// allocate or look at the trace stack; on every other path the form is kept alive while it is
// evaluated (by its frame on the trace stack, or a protect cell below the stack's last level or for
// the hook), so a caller need not protect a form it evaluates.  (The fuzz build counts every
// evaluation against its step budget in evaluate_unhooked, so there every form goes there.)
inline Node *evaluate(Node *form) {
#ifdef ORVEL_FUZZ
    if (evalhook_symbol->value)
        return call_eval_hook(form);
    return evaluate_unhooked(form);
#else
    if (int attention = evaluation_attention) [[unlikely]] {
        if (attention == ATTENTION_METHOD) {
            // The word says self is an object and no interrupt is pending, so
            // the object system gives a symbol's value, or takes the usual
            // path itself.
            if (form && form->tag == SYM)
                return quiet_method_symbol_hook(form);
        } else {
            if (evalhook_symbol->value)
                return call_eval_hook(form);
            if (interrupt_requested || !form || (form->tag == SYM && object_variables_visible()))
                return evaluate_unhooked(form);
        }
        if (!form)
            return nullptr;
    } else if (!form) {
        return nullptr;
    }
    if (form->tag == LIST)
        return evaluate_form(form);
    if (form->tag != SYM)
        return form;
    if (form->value != unbound_marker)
        return form->value;
    return evaluate_unhooked(form);
#endif
}

// ---- Contexts -------------------------------------------------------------
enum ContextKind : int {
    CTX_GO = 1,
    CTX_RETURN = 2,
    CTX_THROW = 4,
    CTX_ERROR = 8,
};

// One resumable place; lives in the activation of the routine that pushed it.
struct Context {
    int kinds;                      // set of ContextKind accepted
    Node *expr;                     // GO: body list; THROW: tag; ERROR: print flag
    Context *prev;                  // next outer context
    ProtectCell *saved_protect_top; // restored on resumption
    long saved_binding_top;         // binding-stack mark
    long saved_pending_base;        // start of the group being prepared
    int saved_trace_top;
    long saved_argument_top; // argument cells of the abandoned calls are given back
    int saved_break_level;   // a jump out of break loops lowers the level
};

// The one exception type of orvel: thrown only by jump_to_context, caught only
// at the resume point of the context it names (see run_in_context).
struct ContextJump {
    Context *target;
    int kind;
};

extern Context *context_top; // innermost context, NULL when none
extern Node *jump_value;     // value carried by the last non-local exit

void push_context(Context *ctx, int kinds, Node *expr);
Context *pop_context(Context *ctx); // returns the new context_top
[[noreturn]] void jump_to_context(Context *ctx, int kind, Node *value);

// The resume point of a pushed context: runs body; returns 0 when it ends
// normally, or the kind delivered when a jump resumes ctx (the jump has
// already restored the state saved in ctx).  Jumps aimed at other contexts
// pass through.  The caller pops ctx afterwards in both cases.
template <typename Body>
inline int run_in_context(Context &ctx, Body &&body) {
    try {
        body();
        return 0;
    } catch (const ContextJump &jump) {
        if (jump.target != &ctx)
            throw;
        // The scopes left on the way popped their cells; the chain is the one
        // the context saved.
        protect_top = ctx.saved_protect_top;
        return jump.kind;
    }
}

[[noreturn]] void go_to_label(Node *label);
[[noreturn]] void return_value(Node *value);
[[noreturn]] void throw_to_tag(Node *tag, Node *value);
[[noreturn]] void error_unwind(const char *message, Node *argument);

// ---- Trace stack ------------------------------------------------------------
// One level of the trace stack.  A LIST form being evaluated keeps in its
// frame what the call needs protected (the frame is a collector root, so the
// evaluator holds no protect cells of its own at these levels): the function
// once it is known, the argument forms or values, and one value more (the
// first value of a two- or three-argument call, the body still to run); a
// three-argument call of a built-in keeps its second value in function once
// it has read the function's entry points, and an if run in the frame keeps
// its two branches in function and value.  A symbol's frame
// holds only the symbol.  Every slot is valid while the frame
// is at or below trace_top.
struct TraceFrame {
    Node *form;
    Node *function;
    Node *args;
    Node *value;
};
constexpr int TRACE_STACK_SIZE = 500;
extern TraceFrame *trace_stack; // TRACE_STACK_SIZE entries, obtained at start-up
extern int trace_top;           // innermost entry, -1 when empty; may exceed the array
bool init_trace_stack();        // false when the array cannot be obtained
inline void trace_push(Node *form) {
    if (++trace_top < TRACE_STACK_SIZE)
        trace_stack[trace_top] = TraceFrame{form, nullptr, nullptr, nullptr};
}
inline void trace_pop() {
    --trace_top;
}
// Collector root: every slot of the recorded levels.
void mark_trace_roots();
Node *current_form();        // innermost recorded form, or *unbound*
void print_backtrace(int n); // n < 0: every level

// ---- Errors and the break loop ---------------------------------------------
extern int break_level; // break loops now active

// All error messages are texts that live for the whole run.  The argument
// *unbound* means "no argument".
[[noreturn]] void lisp_error(const char *message); // argument: current_form
[[noreturn]] void lisp_error_arg(const char *message, Node *argument);
// Returns when the user continues.
void lisp_cerror(const char *continue_message, const char *message, Node *argument);
[[noreturn]] void lisp_abort(const char *message);     // no break loop, no argument
void enter_break(const char *message, Node *argument); // returns on continue
void dispatch_error(const char *continue_message, const char *message, Node *argument,
                    bool continuable);
void print_error(const char *kind, const char *continue_message, const char *message,
                 Node *argument);
void break_loop(const char *kind, const char *continue_message, const char *message, Node *argument,
                bool continuable);

} // namespace orvel
