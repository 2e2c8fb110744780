// The evaluator: forms, variables, function application and the binding of formal arguments.
#include <cstdio>

#include "builtins/builtins.h"
#include "eval/argument_lists.h"
#include "eval/eval.h"

namespace orvel {

Node *(*find_object_variable_hook)(Node *symbol) = nullptr;
Node *(*send_message_hook)(Node *object, Node *arg_forms) = nullptr;
Node *object_self_symbol = nullptr;
Node *(*evaluate_method_symbol_hook)(Node *symbol) = nullptr;
#ifdef ORVEL_FUZZ
long fuzz_step_budget = 0;
#endif

volatile std::sig_atomic_t interrupt_requested = 0;

// Like Ctrl-G at the console, the interrupt first ends the line on the
// screen, then aborts to the nearest error context.
void report_interrupt() {
    interrupt_requested = 0;
    std::putchar('\n');
    lisp_abort("interrupted");
}

// Before the nil test: a loop whose test is nil evaluates nothing else.
Node *evaluate_unhooked(Node *form) {
    if (interrupt_requested)
        report_interrupt();
#ifdef ORVEL_FUZZ
    if (--fuzz_step_budget < 0)
        lisp_abort("step budget exhausted");
#endif
    if (!form)
        return nullptr;
    if (form->tag == LIST)
        return evaluate_form(form);
    // A bound variable seen by no method, and a self-evaluating atom, are
    // read without running anything that could look at the trace stack, so
    // they are not recorded there.
    if (form->tag != SYM)
        return form;
    if (form->value != unbound_marker && !object_variables_visible())
        return form->value;
    trace_push(form);
    Node *value = variable_value(form);
    trace_pop();
    return value;
}

Node *variable_value(Node *symbol) {
    if (find_object_variable_hook && object_variables_visible()) {
        if (Node *cell = find_object_variable_hook(symbol))
            return cell->car;
    }
    if (symbol->value == unbound_marker) {
        ProtectCell keep;
        ProtectScope scope(keep);
        keep.value = symbol;
        // The user may give the symbol a value in the break loop and continue.
        while (symbol->value == unbound_marker)
            lisp_cerror("try evaluating symbol again", "unbound variable", symbol);
    }
    return symbol->value;
}

namespace {

// The usual formals (see plain_formal_symbols) bound at once; false, with
// nothing bound, for any other list.
inline bool bind_plain_formals(Node *formals, Node *args) {
    Node *symbols[PLAIN_FORMALS_MAX];
    int count = plain_formal_symbols(formals, args, symbols, nullptr, nullptr);
    if (count < 0)
        return false;
    bind_plain_symbols(symbols, count, args);
    return true;
}

// A closure applied to its arguments, both protected by the caller; body is
// the caller's cell for the body forms still to run.
[[gnu::always_inline]] inline Node *run_closure(Node *function, Node *args, ProtectCell &body) {
    Node *definition = function->cdr;
    if (!is_cons(definition))
        lisp_error("bad function definition");
    Node *formals = definition->car;
    if (formals && formals->tag != LIST)
        lisp_error("bad formal argument list");
    long outer_pending;
    long mark = open_binding_group(outer_pending);
    if (bind_plain_formals(formals, args)) {
        pending_base = binding_top; // as commit_pending leaves it
    } else {
        bind_formals(formals, args);
        commit_pending();
    }
    body.value = definition->cdr;
    Node *result = nullptr;
    while (body.value)
        result = eval_next_arg(&body.value);
    close_binding_group(outer_pending, mark);
    return result;
}

// The rest of a fixed-arity call whose form changed while its first values
// were evaluated (code that edits itself): the values so far and the forms
// after them make a heap argument list, checked and evaluated as the general
// path does, and the list handler takes it.
Node *finish_as_list_call(Node *fn, Node *a, Node *b, int count, Node *rest) {
    ProtectCell function, head, forms;
    ProtectScope scope(function, head, forms);
    function.value = fn;
    forms.value = rest;
    Node *tail = nullptr;
    append_new_cell(head, &tail, a);
    if (count == 2)
        append_new_cell(head, &tail, b);
    for (Node *p = forms.value; p; p = p->cdr) {
        if (p->tag != LIST)
            lisp_error("bad argument list");
        Node *cell = append_new_cell(head, &tail, nullptr);
        Node *value = evaluate(p->car);
        cell->car = value;
    }
    return function.value->handler(head.value);
}

// A call with exactly one argument form of a built-in flagged SUBR_FIXED_1.
inline Node *call_fixed_1(Node *fn, Node *forms) {
    Node *a = evaluate(forms->car);
    if (forms->cdr)
        return finish_as_list_call(fn, a, nullptr, 1, forms->cdr);
    return fn->handler1(a);
}

// A call with exactly two argument forms of a built-in flagged SUBR_FIXED_2;
// the first value is protected while the second is evaluated.
inline Node *call_fixed_2(Node *fn, Node *forms) {
    ProtectCell first;
    ProtectScope scope(first);
    first.value = evaluate(forms->car);
    Node *rest = forms->cdr;
    if (!is_cons(rest))
        return finish_as_list_call(fn, first.value, nullptr, 1, rest);
    Node *b = evaluate(rest->car);
    if (rest->cdr)
        return finish_as_list_call(fn, first.value, b, 2, rest->cdr);
    return fn->handler2(first.value, b);
}

} // namespace

// Every nested evaluation passes here, so a runaway recursion in user code
// meets the native stack guard (three quarters of the process's stack limit)
// and ends in the abort "stack overflow", which unwinds to the nearest error
// context; the remaining quarter is left for the report and the unwinding.
// The form is on the trace stack while it runs (a jump out restores the
// stack's top from its context).
Node *evaluate_form(Node *form) {
    trace_push(form);
    check_native_stack();
    ProtectCell function, args;
    ProtectScope scope(function, args);
    args.value = form->cdr;
    function.value = evaluate(form->car);
    Node *fn = function.value;
    Node *result = nullptr;
    if (!fn)
        lisp_error("bad function");
    long cells_in_use = argument_top;
    switch (fn->tag) {
    case SUBR:
        // A call of exactly one or two arguments of a built-in with a fixed
        // entry point builds no argument list.
        if ((fn->subr_flags & SUBR_FIXED_1) && is_cons(args.value) && !args.value->cdr) {
            result = call_fixed_1(fn, args.value);
        } else if ((fn->subr_flags & SUBR_FIXED_2) && is_cons(args.value) &&
                   is_cons(args.value->cdr) && !args.value->cdr->cdr) {
            result = call_fixed_2(fn, args.value);
        } else if (fn->subr_flags & SUBR_ARGS_TRANSIENT) {
            args.value = evaluate_arguments_in_cells(args.value);
            result = fn->handler(args.value);
            args.value = nullptr;
            argument_top = cells_in_use;
        } else {
            args.value = evaluate_arguments(args.value);
            result = fn->handler(args.value);
        }
        break;
    case FSUBR: result = fn->handler(args.value); break;
    case LIST:
        if (fn->car == lambda_symbol) {
            // The formals take the values; a &rest formal gets a heap copy.
            args.value = evaluate_arguments_in_cells(args.value);
            ProtectCell body;
            ProtectScope body_scope(body);
            result = run_closure(fn, args.value, body);
            args.value = nullptr;
            argument_top = cells_in_use;
        } else if (fn->car == macro_symbol) {
            // The expansion is evaluated in place of the call; the form is unchanged.
            args.value = apply_closure(fn, args.value);
            result = evaluate(args.value);
        } else {
            lisp_error("bad function type");
        }
        break;
    case OBJ:
        if (!send_message_hook)
            lisp_error("bad function");
        result = send_message_hook(fn, args.value);
        break;
    default: lisp_error("bad function");
    }
    trace_pop();
    return result;
}

namespace {

inline Node *evaluate_argument(Node *form) {
    return evaluate(form);
}

} // namespace

Node *evaluate_arguments(Node *forms) {
    return build_heap_arguments(forms, evaluate_argument);
}

Node *evaluate_arguments_in_cells(Node *forms) {
    return build_arguments_in_cells(forms, evaluate_argument, evaluate_arguments);
}

// A built-in applied by a built-in (apply of apply of ...) recurses without
// passing evaluate_form, so the native stack guard is met here too.
Node *apply_function(Node *function, Node *args) {
    check_native_stack();
    if (!function)
        lisp_error("bad function");
    // The function stays protected while it runs.  The scope's ending also
    // keeps the call from being compiled as a jump, so a built-in that
    // applies itself for ever grows the native stack and meets the guard.
    ProtectCell held;
    ProtectScope scope(held);
    held.value = function;
    if (function->tag == SUBR) {
        Node *result = function->handler(args);
        return result;
    }
    if (function->tag == LIST) {
        if (function->car == lambda_symbol)
            return apply_closure(function, args);
        lisp_error("bad function type");
    }
    lisp_error("bad function");
}

Node *apply_closure(Node *function, Node *args) {
    check_native_stack();
    // The function and its arguments are protected too: the caller may hold
    // the only reference (a closure passed as a value, an argument list built
    // on the fly), and the body may rebind the symbol the function came from.
    ProtectCell fn, arg_list, body;
    ProtectScope scope(fn, arg_list, body);
    fn.value = function;
    arg_list.value = args;
    return run_closure(function, args, body);
}

namespace {

inline bool is_marker(const Node *x) {
    return x == optional_marker || x == rest_marker || x == aux_marker;
}

// One formal of the group being prepared.  Only symbols can be bound, and a
// symbol may occur once: a second pending binding of the same symbol would
// leave the wrong saved value behind when the call ends.
void bind_formal(Node *formal, Node *value) {
    if (!is_symbol(formal))
        lisp_error("bad formal argument list");
    if (pending_binding_of(formal))
        lisp_error("bad formal argument list");
    bind_pending(formal, value);
}

} // namespace

void bind_formals(Node *formals, Node *args) {
    Node *f = formals;
    Node *a = args;
    while (is_cons(f) && !is_marker(f->car) && is_cons(a)) {
        bind_formal(f->car, a->car);
        f = f->cdr;
        a = a->cdr;
    }
    if (is_cons(f) && f->car == optional_marker) {
        f = f->cdr;
        while (is_cons(f) && !is_marker(f->car) && is_cons(a)) {
            bind_formal(f->car, a->car);
            f = f->cdr;
            a = a->cdr;
        }
        while (is_cons(f) && !is_marker(f->car)) {
            bind_formal(f->car, nullptr);
            f = f->cdr;
        }
    }
    if (is_cons(f) && f->car == rest_marker) {
        f = f->cdr;
        if (!is_cons(f) || !f->car || is_marker(f->car))
            lisp_error("symbol missing after &rest");
        // The binding may outlive the call: it never holds argument cells.
        bind_formal(f->car, heap_copy_of_arguments(a));
        f = f->cdr;
        a = nullptr;
    }
    if (is_cons(f) && f->car == aux_marker) {
        for (f = f->cdr; is_cons(f); f = f->cdr)
            bind_formal(f->car, nullptr);
    }
    if (f || a)
        lisp_error(f ? "too few arguments" : "too many arguments");
}

Node *call_eval_hook(Node *form) {
    ProtectCell hook, hook_args;
    ProtectScope scope(hook, hook_args);
    hook.value = evalhook_symbol->value;
    hook_args.value = new_cons(form, nullptr);
    long mark = binding_top;
    bind_value(evalhook_symbol, nullptr);
    bind_value(applyhook_symbol, nullptr);
    Node *result = apply_function(hook.value, hook_args.value);
    unbind_to(mark);
    return result;
}

} // namespace orvel
