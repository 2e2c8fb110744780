// The evaluator: forms, variables, function application and the binding of formal arguments.
#include <cstdio>

#include "builtins/builtins.h"
#include "eval/argument_lists.h"
#include "eval/eval.h"

namespace orvel {

Node *(*find_object_variable_hook)(Node *symbol) = nullptr;
Node *(*send_message_hook)(Node *object, Node *arg_forms) = nullptr;
Node *object_self_symbol = nullptr;
Node *(*quiet_method_symbol_hook)(Node *symbol) = nullptr;
#ifdef ORVEL_FUZZ
long fuzz_step_budget = 0;
#endif

volatile std::sig_atomic_t interrupt_requested = 0;
volatile std::sig_atomic_t evaluation_attention = ATTENTION_FULL; // until start-up computes it

// The word is written first and the interrupt flag read after it: an
// interrupt that arrives while the word is computed has set the flag before
// that read, or it sets the word itself after the write.  Without a self
// symbol, an installed variable hook is consulted on every read (a stand-in
// used by tests), so the word stays set; with none at all, a fresh heap.
void refresh_evaluation_attention() {
    Node *hook_symbol = evalhook_symbol;
    Node *self = object_self_symbol;
    int attention;
    if (!hook_symbol || hook_symbol->value) {
        attention = ATTENTION_FULL;
    } else if (self) {
        // The object system names its self symbol at start-up, before the
        // first store this sees.
        if (!(self->sym_flags & SYM_WATCHED)) [[unlikely]]
            self->sym_flags |= SYM_WATCHED;
        // Reads inside a method go straight to the quiet hook (see
        // evaluate), so without one every read is attended.
        if (!quiet_method_symbol_hook) [[unlikely]]
            attention = ATTENTION_FULL;
        else
            attention = is_object(self->value) ? ATTENTION_METHOD : ATTENTION_NONE;
    } else {
        attention =
            find_object_variable_hook || quiet_method_symbol_hook ? ATTENTION_FULL : ATTENTION_NONE;
    }
    if (hook_symbol && !(hook_symbol->sym_flags & SYM_WATCHED)) [[unlikely]]
        hook_symbol->sym_flags |= SYM_WATCHED;
    evaluation_attention = attention;
    if (interrupt_requested)
        evaluation_attention = ATTENTION_FULL;
}

// Entering a method with nothing else to attend to makes the word
// ATTENTION_METHOD (only while the quiet hook is installed, as above); the
// interrupt flag is read after the write, as above.  Within a method, self
// becoming another object changes nothing.
void note_object_store(Node *symbol) {
    if (symbol != object_self_symbol || !quiet_method_symbol_hook) {
        evaluation_attention = ATTENTION_FULL;
    } else if (evaluation_attention == ATTENTION_NONE) {
        evaluation_attention = ATTENTION_METHOD;
        if (interrupt_requested)
            evaluation_attention = ATTENTION_FULL;
    }
}

// Like Ctrl-G at the console, the interrupt first ends the line on the
// screen, then aborts to the nearest error context.
void report_interrupt() {
    interrupt_requested = 0;
    refresh_evaluation_attention();
    std::putchar('\n');
    lisp_abort("interrupted");
}

namespace {

// A symbol below the trace stack's last level is kept alive by a protect
// cell instead of its frame.
[[gnu::noinline]] Node *deep_variable_value(Node *symbol) {
    ProtectCell kept;
    ProtectScope scope(kept);
    kept.value = symbol;
    return variable_value(symbol);
}

} // namespace

// A symbol read on the usual path: recorded on the trace stack while its
// value is found (by the object system first), so what it reports shows
// where it was read.
Node *recorded_variable_value(Node *symbol) {
    trace_push(symbol);
    Node *value =
        trace_top < TRACE_STACK_SIZE ? variable_value(symbol) : deep_variable_value(symbol);
    trace_pop();
    return value;
}

namespace {

// evaluate_unhooked once a read inside a method is ruled out; out of line,
// so that such a read sets up no frame.
[[gnu::noinline]] Node *evaluate_attended(Node *form);

} // namespace

// Always out of line: it is evaluate's rare path, and inlined into
// evaluate_form it only crowds that frame.
[[gnu::noinline]] Node *evaluate_unhooked(Node *form) {
#ifndef ORVEL_FUZZ
    // A symbol read inside a method, tested first: the attention word
    // ATTENTION_METHOD says self is an object and no interrupt is pending
    // (the interrupt handler makes the word ATTENTION_FULL), and the object
    // system gives the value, or takes the usual path itself.
    if (evaluation_attention == ATTENTION_METHOD && form && form->tag == SYM &&
        quiet_method_symbol_hook) [[likely]]
        return quiet_method_symbol_hook(form);
#endif
    return evaluate_attended(form);
}

namespace {

// Before the nil test: a loop whose test is nil evaluates nothing else.
Node *evaluate_attended(Node *form) {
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
    // The attention word ATTENTION_METHOD says self is an object.
    if (evaluation_attention != ATTENTION_METHOD && !object_variables_visible()) {
        if (form->value != unbound_marker)
            return form->value;
    } else if (quiet_method_symbol_hook && object_self_symbol) {
        // Inside a method most reads are answered by the object system at
        // once; it takes the usual path for whatever could report.
        return quiet_method_symbol_hook(form);
    }
    return recorded_variable_value(form);
}

} // namespace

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

// A closure's body forms, run once its formals are bound (body is the
// caller's protected slot for the forms still to run); the value of the
// last.  A body of one form, the usual one, needs nothing of the body list
// while the form runs (the loop would leave body empty by then): the form is
// evaluated straight, and body is left as it was.
[[gnu::always_inline]] inline Node *run_body_forms(Node *definition, Node *&body) {
    Node *forms = definition->cdr;
    if (is_cons(forms) && !forms->cdr) [[likely]] {
        // A LIST form that needs no attention goes to evaluate_form from
        // here; a keyword is a fault the loop reports.
        Node *form = forms->car;
#ifndef ORVEL_FUZZ
        if (is_cons(form) && evaluation_attention != ATTENTION_FULL) [[likely]]
            return evaluate_form(form);
#endif
        if (!is_keyword(form))
            return evaluate(form);
    }
    Node *result = nullptr;
    body = forms;
    while (body)
        result = eval_next_arg(&body);
    return result;
}

// The same with the binding group closed afterwards.
[[gnu::always_inline]] inline Node *run_body(Node *definition, Node *&body, long outer_pending,
                                             long mark) {
    Node *result = run_body_forms(definition, body);
    close_binding_group(outer_pending, mark);
    return result;
}

// A closure applied to its arguments, both protected by the caller; body is
// the caller's protected slot for the body forms still to run.  It is
// compiled into each caller, so a lambda call is one native frame.
[[gnu::always_inline]] inline Node *run_closure(Node *function, Node *args, Node *&body) {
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
    return run_body(definition, body, outer_pending, mark);
}

// The rest of a fixed-arity call whose form changed while its first values
// were evaluated (code that edits itself): the values so far (count of a, b
// and c) and the forms after them make a heap argument list, checked and
// evaluated as the general path does, and the built-in's list handler takes
// it.  The values not yet in the list are protected while it is built.
[[gnu::noinline, gnu::cold]] Node *finish_as_list_call(BuiltinHandler handler, Node *a, Node *b,
                                                       Node *c, int count, Node *rest) {
    ProtectCell head, forms, second, third;
    ProtectScope scope(head, forms, second, third);
    forms.value = rest;
    second.value = b;
    third.value = c;
    Node *tail = nullptr;
    if (count >= 1)
        append_new_cell(head, &tail, a);
    if (count >= 2)
        append_new_cell(head, &tail, second.value);
    if (count == 3)
        append_new_cell(head, &tail, third.value);
    // The cons whose form runs stays in forms (the form may cut it from the
    // list), and the forms after it are those its cdr holds once it has run.
    for (; forms.value; forms.value = forms.value->cdr) {
        Node *p = forms.value;
        if (p->tag != LIST)
            lisp_error("bad argument list");
        Node *cell = append_new_cell(head, &tail, nullptr);
        Node *value = evaluate(p->car);
        cell->car = value;
    }
    return handler(head.value);
}

// A call with exactly one argument form of a built-in flagged SUBR_FIXED_1.
// The function and the forms are read from the call's protected slots
// again after each evaluation (nothing changes them meanwhile), so that the
// caller keeps nothing of its own across the evaluations.
inline Node *call_fixed_1(Node *&function, Node *&forms) {
    Node *a = evaluate(forms->car);
    if (forms->cdr)
        return finish_as_list_call(function->handler, a, nullptr, nullptr, 1, forms->cdr);
    return function->handler1(a);
}

// ---- Integer operations -------------------------------------------------
// A call of a built-in flagged SUBR_INT_OPERATION (+ - * / rem and the
// comparisons) whose first argument form is a call of a fold running
// nothing but fixed entries is tried in place first (see
// int_operation_in_place): the first form is computed without being
// evaluated and without a node of its own, and when the second form is an
// integer or a symbol holding one, the whole call is.  Otherwise the first
// value computed becomes an INT node as its evaluation would have made it,
// and the second form is evaluated as usual, with no node held on the
// native stack (see call_int_operation_2).  The fuzz build counts every
// evaluation, so it has none of this.
#ifndef ORVEL_FUZZ
// Whether form, a cons, is worth a try to compute in place.
inline bool worth_in_place(const Node *form) {
    return !(form->list_flags & LIST_NOT_IN_PLACE);
}

// The rest of a two-argument call of fn whose forms are in forms, the
// caller's protected slot, that int_operation_in_place did not finish: the
// first value it computed (value) becomes a node, and the second form, which
// it could not compute, is flagged not to be tried again when a cons; or,
// where it computed none (PURE_INT_NONE), the first form is flagged so and
// evaluated.  The value is kept in first, and the second form evaluated.
// Its end repeats call_fixed_2's: one routine shared by both cost the
// callers registers (objects 0.2% more instructions).
[[gnu::always_inline]] inline Node *run_int_operation_2(Node *fn, Node *&forms, Node *&first,
                                                        int value) {
    Node *rest = forms->cdr;
    if (value != PURE_INT_NONE) {
        if (is_cons(rest) && is_cons(rest->car))
            rest->car->list_flags |= LIST_NOT_IN_PLACE;
        first = new_int(value);
    } else {
        Node *form = forms->car;
        form->list_flags |= LIST_NOT_IN_PLACE;
        first = evaluate(form);
        rest = forms->cdr; // the form may have changed the call
    }
    if (!is_cons(rest))
        return finish_as_list_call(fn->handler, first, nullptr, nullptr, 1, rest);
    forms = rest;
    Node *b = evaluate(rest->car);
    if (rest->cdr)
        return finish_as_list_call(fn->handler, first, b, nullptr, 2, rest->cdr);
    return fn->handler2(first, b);
}

// The same below the trace stack's last level, where the first value is
// kept in a cell of this call.
[[gnu::noinline, gnu::cold]] Node *call_int_operation_2_deep(Node *fn, Node *&forms, int value) {
    ProtectCell first;
    ProtectScope scope(first);
    return run_int_operation_2(fn, forms, first.value, value);
}

// run_int_operation_2 out of line, so that call_fixed_2 stays small.
// Within the trace stack the call's own frame (the innermost one while its
// forms run) keeps the first value in its value slot, as call_fixed_2 keeps
// it; this frame holds no node, so a recursion through the second form
// costs little more native stack than through call_fixed_2.
[[gnu::noinline]] Node *call_int_operation_2(Node *fn, Node *&forms, int value) {
    int depth = trace_top;
    if (depth >= TRACE_STACK_SIZE) [[unlikely]]
        return call_int_operation_2_deep(fn, forms, value);
    return run_int_operation_2(fn, forms, trace_stack[depth].value, value);
}
#endif

// A call with exactly two argument forms of a built-in flagged SUBR_FIXED_2;
// the first value is kept in the protected slot first while the second is
// evaluated, and the cons of the second form in forms (the form may cut it
// from the list: its cdr is read once the form has run).  An integer
// operation whose first form is a cons worth a try is tried in place (see
// "Integer operations" above).  A first form that is a cons of any other
// call, or not computed in place, is flagged LIST_NOT_IN_PLACE the first
// time, so that later the test costs one look at the flag.  (The fuzz build counts each
// evaluation against its step budget, so there every form is evaluated.)
inline Node *call_fixed_2(Node *&function, Node *&forms, Node *&first) {
    Node *form = forms->car;
#ifndef ORVEL_FUZZ
    if (is_cons(form) && worth_in_place(form)) [[unlikely]] {
        if (function->subr_flags & SUBR_INT_OPERATION) {
            IntInPlace in_place = int_operation_in_place(function, forms);
            if (in_place.first == INT_IN_PLACE_DONE) [[likely]]
                return in_place.value;
            return call_int_operation_2(function, forms, in_place.first);
        }
        form->list_flags |= LIST_NOT_IN_PLACE;
    }
#endif
    first = evaluate(form);
    Node *rest = forms->cdr;
    if (!is_cons(rest))
        return finish_as_list_call(function->handler, first, nullptr, nullptr, 1, rest);
    forms = rest;
    Node *b = evaluate(rest->car);
    if (rest->cdr)
        return finish_as_list_call(function->handler, first, b, nullptr, 2, rest->cdr);
    return function->handler2(first, b);
}

// A call with exactly three argument forms of a built-in with a
// three-argument entry point, row of fixed_table_3 (see SUBR_FIXED_3_SHIFT;
// the row's list handler is the built-in's own): the first value is kept in
// the protected slot first and the second in second while the later forms
// run, and forms holds the cons whose form runs (the form may cut it from
// the list: its cdr is read once the form has run).  A form that changed
// meanwhile is finished through the list.
[[gnu::always_inline]] inline Node *run_fixed_3(const FixedEntry3 &row, Node *&forms, Node *&first,
                                                Node *&second) {
    first = evaluate(forms->car);
    Node *rest = forms->cdr;
    if (!is_cons(rest))
        return finish_as_list_call(row.handler, first, nullptr, nullptr, 1, rest);
    forms = rest;
    Node *b = evaluate(rest->car);
    second = b;
    rest = forms->cdr;
    if (!is_cons(rest))
        return finish_as_list_call(row.handler, first, b, nullptr, 2, rest);
    forms = rest;
    Node *c = evaluate(rest->car);
    rest = forms->cdr;
    if (rest)
        return finish_as_list_call(row.handler, first, second, c, 3, rest);
    return row.three(first, second, c);
}

// The same below the trace stack's last level, where the values are kept in
// cells of this call.
[[gnu::noinline, gnu::cold]] Node *call_fixed_3_deep(const FixedEntry3 &row, Node *&forms) {
    ProtectCell first, second;
    ProtectScope scope(first, second);
    return run_fixed_3(row, forms, first.value, second.value);
}

// A three-argument call of fn (see run_fixed_3) whose forms are in forms,
// the caller's protected slot.  The call needs the function no more once
// its row is known, so within the trace stack the call's own frame (the
// innermost one while its forms run, whose args slot forms is) keeps the
// values: the first in value, the second in function.
[[gnu::noinline]] Node *call_fixed_3(Node *fn, Node *&forms) {
    const FixedEntry3 &row = fixed_table_3[(fn->subr_flags >> SUBR_FIXED_3_SHIFT) - 1];
    int depth = trace_top;
    if (depth >= TRACE_STACK_SIZE) [[unlikely]]
        return call_fixed_3_deep(row, forms);
    TraceFrame &frame = trace_stack[depth];
    return run_fixed_3(row, frame.args, frame.value, frame.function);
}

// A built-in's call through a list of the argument values, kept in args
// while the handler runs.
[[gnu::noinline]] Node *call_with_list(Node *fn, Node *&args) {
    if (fn->subr_flags & SUBR_ARGS_TRANSIENT) {
        long cells_in_use = argument_top;
        args = evaluate_arguments_in_cells(args);
        Node *result = fn->handler(args);
        args = nullptr;
        argument_top = cells_in_use;
        return result;
    }
    args = evaluate_arguments(args);
    return fn->handler(args);
}

// A lambda applied to the values of the argument forms in args through a
// list of them; the formals take the values, a &rest formal gets a heap
// copy.  body is a protected slot for run_closure.
[[gnu::noinline]] Node *call_lambda_with_list(Node *fn, Node *&args, Node *&body) {
    long cells_in_use = argument_top;
    // Built here, not through evaluate_arguments_in_cells, which stays
    // compiled into call_with_list alone.
    args = build_arguments_in_cells(
        args, [](Node *form) { return evaluate(form); }, evaluate_arguments);
    Node *result = run_closure(fn, args, body);
    args = nullptr;
    argument_top = cells_in_use;
    return result;
}

// One cell more for an argument list being built: an argument cell while
// they last, else a heap cons (a collection may run first).
inline Node *next_argument_cell() {
    if (argument_cells && argument_top < ARGUMENT_CELL_COUNT) {
        Node *cell = &argument_cells[argument_top++];
        cell->tag = LIST;
        cell->car = nullptr;
        cell->cdr = nullptr;
        return cell;
    }
    return new_node(LIST);
}

// The argument list of a lambda call that cannot bind from its pending
// entries: the count values waiting in the entries from base on, then the
// values of the forms in rest, left to right, in argument cells while they
// last and heap conses after them, as evaluate_arguments_in_cells builds
// one.  The entries keep their values alive until the list holds them, and
// are then dropped (pending, they changed no symbol).
[[gnu::noinline, gnu::cold]] Node *arguments_from_entries(long base, int count, Node *rest) {
    ProtectCell head, cursor;
    ProtectScope scope(head, cursor);
    cursor.value = rest;
    Node *tail = nullptr;
    auto link = [&](Node *cell) {
        if (tail)
            tail->cdr = cell;
        else
            head.value = cell;
        tail = cell;
    };
    for (int i = 0; i < count; ++i) {
        Node *cell = next_argument_cell();
        link(cell);
        cell->car = binding_stack[base + i].value;
    }
    binding_top = base;
    // cursor holds the cons whose form runs (the form may cut it from the
    // list: its cdr is read once the form has run).
    for (; cursor.value; cursor.value = cursor.value->cdr) {
        Node *p = cursor.value;
        if (p->tag != LIST)
            lisp_error("bad argument list");
        Node *cell = next_argument_cell();
        link(cell);
        Node *value = evaluate(p->car);
        cell->car = value;
    }
    return head.value;
}

inline bool is_marker(const Node *x) {
    return x == optional_marker || x == rest_marker || x == aux_marker;
}

// The same for a symbol, whose print name is looked at first: the three
// markers' names begin with '&', the usual formal's do not.
inline bool is_marker_symbol(const Node *symbol) {
    return (symbol->name_prefix >> 24) == '&' && is_marker(symbol);
}

// The finding recorded in a cons of formals (see LIST_PLAIN_FORMALS): the
// epoch above the length of the list from that cons, at most
// PLAIN_FORMALS_MAX, in the low PLAIN_FORMALS_LENGTH_BITS bits.  The stamp of
// a recorded epoch (from 1 on) is never that of epoch 0.  The length is
// added, which is the same as setting those bits (it is below them) and
// folds into the count's computation.
inline std::uint32_t plain_formals_stamp(std::uint32_t epoch, int length) {
    static_assert(PLAIN_FORMALS_MAX < (1 << PLAIN_FORMALS_LENGTH_BITS));
    return (epoch << PLAIN_FORMALS_LENGTH_BITS) + static_cast<std::uint32_t>(length);
}

// Whether formals, a cons, were found the usual ones, exactly count of them,
// and no cons of them has changed since.
inline bool formals_known_plain(const Node *formals, int count) {
    return (formals->list_flags & LIST_PLAIN_FORMALS) &&
           formals->name_prefix == plain_formals_stamp(plain_formals_epoch, count);
}

// Records that formals, just found the usual ones, length of them, are so.
// A list with an argument cell is left unrecorded: a cell is used again
// without a store through set_car or set_cdr.
[[gnu::noinline]] void remember_plain_formals(Node *formals, int length) {
    std::uint32_t epoch = plain_formals_epoch;
    if (!epoch)
        return;
    for (Node *f = formals; f; f = f->cdr)
        if (is_argument_cell(f))
            return;
    for (Node *f = formals; f; f = f->cdr, --length) {
        f->list_flags |= LIST_PLAIN_FORMALS;
        f->name_prefix = plain_formals_stamp(epoch, length);
    }
}

// The same for formals not known to be the usual ones: each is checked, and
// a list found the usual ones is remembered.
[[gnu::noinline]] bool check_formals(Node *formals, Binding *entry, int count) {
    int i = 0;
    Node *f = formals;
    for (; is_cons(f); f = f->cdr, ++i) {
        Node *formal = f->car;
        if (i == count || !is_symbol(formal) || is_marker_symbol(formal))
            return false;
        for (int j = 0; j < i; ++j)
            if (entry[j].symbol == formal)
                return false;
        entry[i].symbol = formal;
    }
    if (f || i != count)
        return false;
    if (formals)
        remember_plain_formals(formals, count);
    return true;
}

// Formals known the usual ones (see formals_known_plain): waiting values
// in the pending entries from base on take effect in order, each entry
// taking its formal, and the formal after them is bound to last in the
// entry above them, which becomes the stack's top; the binding stack is then
// as bind_plain_symbols would leave it.
[[gnu::always_inline]] inline void commit_known_plain_formals(Node *formals, long base, int waiting,
                                                              Node *last) {
    Binding *entry = binding_stack + base;
    Node *f = formals;
    for (int i = 0; i < waiting; ++i, f = f->cdr) {
        Node *symbol = f->car;
        Node *value = entry[i].value;
        entry[i] = Binding{symbol, symbol->value, false};
        set_symbol_value(symbol, value);
    }
    Node *symbol = f->car;
    entry[waiting] = Binding{symbol, symbol->value, false};
    set_symbol_value(symbol, last);
    binding_top = base + waiting + 1;
    pending_base = binding_top; // as commit_pending leaves it
}

// count values wait in the pending entries from base on.  When formals are
// the usual ones (see plain_formal_symbols), exactly count of them, each
// entry takes its formal and the group takes effect in order, leaving the
// binding stack as bind_plain_symbols would; for any other list nothing is
// bound and the result is false.
inline bool commit_plain_formals(Node *formals, long base, int count) {
    Binding *entry = binding_stack + base;
    if (is_cons(formals) && formals_known_plain(formals, count)) {
        // Each entry takes its formal as it takes effect.
        Node *f = formals;
        for (int i = 0; i < count; ++i, f = f->cdr) {
            Node *symbol = f->car;
            Node *value = entry[i].value;
            entry[i] = Binding{symbol, symbol->value, false};
            set_symbol_value(symbol, value);
        }
        pending_base = binding_top; // as commit_pending leaves it
        return true;
    }
    if (!check_formals(formals, entry, count))
        return false;
    for (int i = 0; i < count; ++i) {
        Node *symbol = entry[i].symbol;
        Node *value = entry[i].value;
        entry[i].value = symbol->value;
        entry[i].pending = false;
        set_symbol_value(symbol, value);
    }
    pending_base = binding_top; // as commit_pending leaves it
    return true;
}

// The rest of a lambda call that cannot bind from its pending entries (see
// call_lambda): the group opened for them is closed, and the list of the
// values so far and of the forms in rest goes to run_closure, which binds or
// reports the fault.  Kept out of line, so that the usual call's frame is
// small.
[[gnu::noinline, gnu::cold]] Node *finish_lambda_with_list(Node *fn, Node *&args, Node *&body,
                                                           long mark, int count, Node *rest,
                                                           long outer_pending) {
    long cells_in_use = argument_top;
    args = arguments_from_entries(mark, count, rest);
    pending_base = outer_pending;
    Node *result = run_closure(fn, args, body);
    args = nullptr;
    argument_top = cells_in_use;
    return result;
}

// A lambda applied to the values of the argument forms in args.  Each value
// goes straight into a pending entry of the call's binding group (no
// argument list), which keeps it alive while the later forms run; the
// entries belong to no symbol yet, and a nested call's bindings lie above
// them and are gone by the time its evaluation returns.  Room for
// PLAIN_FORMALS_MAX entries (binding_room_limit) is made sure of first, so
// no entry is pushed onto a stack that must grow (a stack without that room
// takes the list path, which grows it where it always did).  Once every
// form has run, the usual formals take the entries, and formals known to be
// the usual ones take the last value straight, without an entry of its own
// first; any other formals, a definition that is no lambda's, or more forms
// than PLAIN_FORMALS_MAX, go the list's way with the values computed so far,
// which reports every fault as it always has.
// body is the caller's protected slot for the body forms still to run.
[[gnu::noinline]] Node *call_lambda(Node *fn, Node *&args, Node *&body) {
    static_assert(PLAIN_FORMALS_MAX <= BINDING_GROUP_ROOM);
    if (binding_top > binding_room_limit) [[unlikely]]
        return call_lambda_with_list(fn, args, body);
    long outer_pending;
    long mark = open_binding_group(outer_pending);
    Node *p = args;
    Node *definition;
    if (p) {
        if (p->tag != LIST)
            lisp_error("bad argument list");
        // args holds the cons whose form runs (the form may cut it from the
        // list: its cdr is read once the form has run).  A value waits in an
        // entry once the next form is seen, so the entries above mark count
        // every value but the last, which is held here while the formals are
        // checked (that neither allocates nor runs code).
        Node *last;
        for (;;) {
            args = p;
            last = evaluate(p->car);
            p = p->cdr;
            if (!p)
                break;
            long top = binding_top;
            binding_stack[top] = Binding{nullptr, last, true};
            binding_top = ++top;
            if (p->tag != LIST)
                lisp_error("bad argument list");
            if (top - mark == PLAIN_FORMALS_MAX)
                return finish_lambda_with_list(fn, args, body, mark, PLAIN_FORMALS_MAX, p,
                                               outer_pending);
        }
        int waiting = static_cast<int>(binding_top - mark);
        definition = fn->cdr;
        if (is_cons(definition)) {
            Node *formals = definition->car;
            if (is_cons(formals) && formals_known_plain(formals, waiting + 1)) {
                // The waiting entries take their formals as they take effect,
                // then the last formal is bound to the last value.
                commit_known_plain_formals(formals, mark, waiting, last);
                Node *result = run_body_forms(definition, body);
                // A body that ends normally leaves the stack as it found it,
                // the group's entries on top, all in effect: they are undone
                // straight, newest first.  Anything else takes the general way.
                long top = binding_top;
                if (top == mark + waiting + 1) [[likely]] {
                    const Binding *entry = binding_stack + top;
                    do {
                        --entry;
                        set_symbol_value(entry->symbol, entry->value);
                    } while (--top > mark);
                    binding_top = mark;
                    pending_base = outer_pending;
                } else {
                    close_binding_group(outer_pending, mark);
                }
                return result;
            }
        }
        binding_stack[binding_top++] = Binding{nullptr, last, true};
    }
    int count = static_cast<int>(binding_top - mark);
    definition = fn->cdr;
    if (is_cons(definition) && commit_plain_formals(definition->car, mark, count)) {
        return run_body(definition, body, outer_pending, mark);
    }
    return finish_lambda_with_list(fn, args, body, mark, count, nullptr, outer_pending);
}

// The rarer functions: a macro, an object, and the faults.
[[gnu::noinline]] Node *call_other_function(Node *fn, Node *&args) {
    switch (fn->tag) {
    case LIST:
        if (fn->car == macro_symbol) {
            // The expansion is evaluated in place of the call; the form is unchanged.
            args = apply_closure(fn, args);
            return evaluate(args);
        }
        lisp_error("bad function type");
    case OBJ:
        if (!send_message_hook)
            lisp_error("bad function");
        return send_message_hook(fn, args);
    default: lisp_error("bad function");
    }
}

[[noreturn, gnu::noinline, gnu::cold]] void report_bad_function() {
    lisp_error("bad function");
}

// evaluate, with a LIST form that needs no attention handed to
// evaluate_form from here: compiled into the if's frame, where evaluate
// itself is called out of line.
[[gnu::always_inline]] inline Node *evaluate_in_place(Node *form) {
#ifndef ORVEL_FUZZ
    if (is_cons(form) && evaluation_attention != ATTENTION_FULL) [[likely]]
        return evaluate_form(form);
#endif
    return evaluate(form);
}

// evaluate for a form's function position, where a bound symbol is the
// rule: that case is tested first, then a symbol read inside a method,
// handed to the object system's quiet read as evaluate hands it on; the
// rest go through evaluate.
[[gnu::always_inline]] inline Node *evaluate_function_position(Node *head) {
#ifndef ORVEL_FUZZ
    if (head && head->tag == SYM) [[likely]] {
        int attention = evaluation_attention;
        if (!attention && head->value != unbound_marker) [[likely]]
            return head->value;
        if (attention == ATTENTION_METHOD)
            return quiet_method_symbol_hook(head);
    }
#endif
    return evaluate(head);
}

// An if of two or three argument forms, none a keyword, runs here; any other
// shape goes to the built-in, which reports the fault.  The branches stay in
// the protected slots while the test runs (the test may edit the form).
inline Node *run_if(Node *fn, Node *forms, Node *&then_form, Node *&else_form) {
    if (is_cons(forms) && is_cons(forms->cdr)) {
        Node *rest = forms->cdr->cdr;
        if (!rest || (is_cons(rest) && !rest->cdr && !is_keyword(rest->car))) {
            Node *test = forms->car;
            then_form = forms->cdr->car;
            if (!is_keyword(test) && !is_keyword(then_form)) {
                else_form = rest ? rest->car : nullptr;
                return evaluate_in_place(evaluate_in_place(test) ? then_form : else_form);
            }
        }
    }
    return fn->handler(forms);
}

// A cond runs here, its clauses walked as the built-in walks them, with the
// same fetches (so each fault is the one it reports) and the clause list
// still to try and the forms still to run of the chosen clause kept in the
// protected slots while a form runs (a form may edit the cond).
[[gnu::always_inline]] inline Node *run_cond(Node *&clauses, Node *&clause) {
    while (clauses) {
        clause = next_arg_of_type(LIST, &clauses);
        if (evaluate_in_place(next_arg(&clause))) {
            Node *value = nullptr;
            while (clause)
                value = evaluate_in_place(next_arg(&clause));
            return value;
        }
    }
    return nullptr;
}

// A LIST form once recorded: its function is evaluated and called.  The
// three slots are protected for the whole call; args starts as the
// argument forms.
[[gnu::always_inline]] inline Node *run_form(Node *form, Node *&function, Node *&args,
                                             Node *&value) {
    Node *fn = evaluate_function_position(form->car);
    function = fn;
    if (!fn)
        report_bad_function();
    // Built-ins first, the commonest function of a form, then special forms
    // and lambdas: tested in that order, not as one switch, so that a
    // built-in's call takes a single test.
    if (fn->tag == SUBR) [[likely]] {
        // A call of exactly one, two or three arguments of a built-in with a
        // fixed entry point builds no argument list.  The forms' count is
        // seen first, then the entry point for it.
        Node *forms = args;
        if (is_cons(forms)) {
            Node *rest = forms->cdr;
            if (!rest) {
                if (fn->subr_flags & SUBR_FIXED_1)
                    return call_fixed_1(function, args);
            } else if ((fn->subr_flags & SUBR_FIXED_2) && is_cons(rest)) {
                Node *more = rest->cdr;
                if (!more)
                    return call_fixed_2(function, args, value);
                // A built-in with a three-argument entry point has a
                // two-argument one too, so the test is made here only.
                if ((fn->subr_flags >> SUBR_FIXED_3_SHIFT) && is_cons(more) && !more->cdr)
                    return call_fixed_3(fn, args);
            }
        }
        return call_with_list(fn, args);
    }
    if (fn->tag == FSUBR) {
        if (fn->handler == builtin_if)
            return run_if(fn, args, function, value);
        if (fn->handler == builtin_cond)
            return run_cond(args, value);
        return fn->handler(args);
    }
    if (fn->tag == LIST && fn->car == lambda_symbol)
        return call_lambda(fn, args, value);
    return call_other_function(fn, args);
}

// Below the trace stack's last level a form is counted but not recorded, and
// its slots are protect cells.
[[gnu::noinline]] Node *evaluate_deep_form(Node *form) {
    trace_push(form);
    check_native_stack();
    ProtectCell kept_form, function, args, value;
    ProtectScope scope(kept_form, function, args, value);
    kept_form.value = form;
    args.value = form->cdr;
    Node *result = run_form(form, function.value, args.value, value.value);
    trace_pop();
    return result;
}

} // namespace

// Every nested evaluation passes here, so a runaway recursion in user code
// meets the native stack guard (three quarters of the process's stack limit)
// and ends in the abort "stack overflow", which unwinds to the nearest error
// context; the remaining quarter is left for the report and the unwinding.
// The form is on the trace stack while it runs (a jump out restores the
// stack's top from its context), and its frame there holds what the call
// keeps protected.
Node *evaluate_form(Node *form) {
    int depth = trace_top + 1;
    if (depth >= TRACE_STACK_SIZE) [[unlikely]]
        return evaluate_deep_form(form);
    trace_top = depth;
    TraceFrame &frame = trace_stack[depth];
    frame = TraceFrame{form, nullptr, form->cdr, nullptr};
    check_native_stack();
    Node *result = run_form(form, frame.function, frame.args, frame.value);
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
    return run_closure(function, args, body.value);
}

namespace {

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
    hook_args.value = form; // alive while its list is made
    hook_args.value = new_cons(hook_args.value, nullptr);
    long mark = binding_top;
    bind_value(evalhook_symbol, nullptr);
    bind_value(applyhook_symbol, nullptr);
    Node *result = apply_function(hook.value, hook_args.value);
    unbind_to(mark);
    return result;
}

} // namespace orvel
