// Control built-ins: sequencing, conditionals, local binding, tagged bodies, loops, catch and
// throw, error signalling and the evaluation hooks.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

namespace {

// Every handler keeps the cursor of the forms it still has to evaluate in a
// protection cell: the forms are reachable from the calling form, but code
// that changes its own list structure while it runs could cut them off.

// Evaluates the forms of the list in the cell, which ends empty; the last
// value, nil when there is none.
Node *eval_forms(ProtectCell &forms) {
    Node *value = nullptr;
    while (forms.value)
        value = eval_next_arg(&forms.value);
    return value;
}

// Binds every variable of a binding list, its initial forms evaluated left to
// right: in parallel mode all at once after the last form, else each in turn.
// A symbol named twice in a parallel list gets one binding, holding the value
// of its last occurrence (as in a sequential list).  Two pending bindings of
// one symbol would be put into effect and undone in the same order, leaving
// the value of the other occurrence behind in the symbol when the frame ends.
// The caller's cells keep the rest of the list and the symbol whose initial
// form runs.  In parallel mode the last binding of a list takes effect at
// once when the group holds nothing else, as the commit of a group of one
// would put it into effect; the commit then finds nothing to do.
[[gnu::always_inline]] inline void bind_variable_list(Node *bindings, bool parallel,
                                                      ProtectCell &cursor, ProtectCell &symbol) {
    for (cursor.value = bindings; is_cons(cursor.value); cursor.value = cursor.value->cdr) {
        Node *element = cursor.value->car;
        Node *value = nullptr;
        if (is_symbol(element)) {
            symbol.value = element;
        } else if (is_cons(element)) {
            symbol.value = next_arg_of_type(SYM, &element);
            value = eval_next_arg(&element);
        } else {
            lisp_error("bad binding");
        }
        if (!parallel || (binding_top == pending_base && !cursor.value->cdr)) {
            bind_value(symbol.value, value);
        } else if (Binding *pending = pending_binding_of(symbol.value)) {
            pending->value = value;
        } else {
            bind_pending(symbol.value, value);
        }
    }
    if (parallel)
        commit_pending();
}

// The same with cells of its own.
[[gnu::noinline]] void bind_variable_list(Node *bindings, bool parallel) {
    ProtectCell cursor, symbol;
    ProtectScope scope(cursor, symbol);
    bind_variable_list(bindings, parallel, cursor, symbol);
}

// Where a parallel stepping keeps the new values until every step form has
// run: the first DO_STEP_CELLS stepped variables wait in protection cells
// that the do form pushes once, any further ones in a list of (symbol . value)
// pairs that the first stepping builds and later ones refill.  A loop turn
// therefore allocates nothing for its stepping.
constexpr int DO_STEP_CELLS = 4;
struct DoStepCells {
    ProtectCell symbol[DO_STEP_CELLS];
    ProtectCell value[DO_STEP_CELLS];
    ProtectCell overflow; // the pairs of the variables beyond the cells
};

// One stepping of do / do*: each variable with a step form gets its value,
// stored straight into the symbol (no new binding); in parallel mode only
// after every step form has been evaluated, so that each sees the values of
// the previous turn.
void step_do_variables(Node *bindings, bool parallel, DoStepCells &waiting) {
    ProtectCell cursor, symbol;
    ProtectScope scope(cursor, symbol);
    Node **next_pair = &waiting.overflow.value; // the next cons of the overflow list
    int count = 0;                              // new values waiting
    for (cursor.value = bindings; is_cons(cursor.value); cursor.value = cursor.value->cdr) {
        Node *element = cursor.value->car;
        if (!is_cons(element))
            continue;
        symbol.value = next_arg_of_type(SYM, &element);
        next_arg(&element); // the initial form
        if (!is_cons(element))
            continue;
        Node *value = eval_next_arg(&element);
        if (!parallel) {
            set_symbol_value(symbol.value, value);
        } else if (count < DO_STEP_CELLS) {
            waiting.symbol[count].value = symbol.value;
            waiting.value[count].value = value;
            ++count;
        } else {
            Node *slot = *next_pair;
            if (slot) {
                slot->car->car = symbol.value;
                slot->car->cdr = value;
            } else {
                slot = new_cons(new_cons(symbol.value, value), nullptr);
                *next_pair = slot;
            }
            next_pair = &slot->cdr;
            ++count;
        }
    }
    for (int i = 0; i < count && i < DO_STEP_CELLS; ++i)
        set_symbol_value(waiting.symbol[i].value, waiting.value[i].value);
    Node *slot = waiting.overflow.value;
    for (int i = DO_STEP_CELLS; i < count; ++i, slot = slot->cdr)
        set_symbol_value(slot->car->car, slot->car->cdr);
}

// Runs a prog-style body under a go/return context, once per turn of a loop:
// next_turn is called after each turn that ends normally and returns false
// when the loop is over.  True when a return ended it, with the returned
// value in *result (nil otherwise).
// A go resumes the context at the tail of the body that begins with its tag;
// the walk simply goes on from there inside the same context, which stays
// pushed until the loop ends or a return leaves it.  Every turn starts with
// the protection chain, the bindings, the trace stack and the argument cells
// as the first one did (each turn undoes what it did to them), so the one
// context saves for every turn what a context of its own would.
template <typename NextTurn>
bool run_prog_turns(Node *body, Node **result, NextTurn &&next_turn) {
    ProtectCell start, cursor;
    ProtectScope scope(start, cursor);
    start.value = body; // the context's label list
    Context ctx;
    push_context(&ctx, CTX_GO | CTX_RETURN, body);
    int kind = 0;
    cursor.value = body;
    for (;;) {
        kind = run_in_context(ctx, [&] {
            // The cell holds the forms after the one that runs; the walk
            // goes on from its own copy, which nothing else changes.  A turn
            // starts from the body in start, and the cell takes its forms'
            // rest before any of them runs.  The walk is tested at its end,
            // so that a form costs one test of the list.
            Node *rest = cursor.value;
            for (;;) {
                if (is_cons(rest)) [[likely]] {
                    do {
                        Node *form = rest->car;
                        rest = rest->cdr;
                        cursor.value = rest;
                        if (is_cons(form))
                            evaluate_list_form(form);
                        // else a tag
                    } while (is_cons(rest));
                }
                if (!next_turn())
                    return;
                rest = start.value;
            }
        });
        if (kind != CTX_GO)
            break;
        cursor.value = jump_value;
    }
    pop_context(&ctx);
    *result = kind == CTX_RETURN ? jump_value : nullptr;
    return kind == CTX_RETURN;
}

// A prog-style body run once.
bool run_prog_body(Node *body, Node **result) {
    return run_prog_turns(body, result, [] { return false; });
}

} // namespace

// ---- Sequencing ---------------------------------------------------------------

// (progn form...): the value of the last form; nil when there is none
Node *builtin_progn(Node *args) {
    ProtectCell forms;
    ProtectScope scope(forms);
    forms.value = args;
    return eval_forms(forms);
}

// (prog1 form1 form...): the value of form1, the others evaluated after it
Node *builtin_prog1(Node *args) {
    ProtectCell forms, kept;
    ProtectScope scope(forms, kept);
    forms.value = args;
    kept.value = eval_next_arg(&forms.value);
    eval_forms(forms);
    return kept.value;
}

// (prog2 form1 form2 form...): the value of form2, all evaluated in order
Node *builtin_prog2(Node *args) {
    ProtectCell forms, kept;
    ProtectScope scope(forms, kept);
    forms.value = args;
    eval_next_arg(&forms.value);
    kept.value = eval_next_arg(&forms.value);
    eval_forms(forms);
    return kept.value;
}

// ---- Conditionals -------------------------------------------------------------

// (cond (test form...)...): the value of the last form of the first clause
// whose test is non-nil (nil when it has no forms); nil when none is
Node *builtin_cond(Node *args) {
    ProtectCell clauses, clause;
    ProtectScope scope(clauses, clause);
    clauses.value = args;
    while (clauses.value) {
        clause.value = next_arg_of_type(LIST, &clauses.value);
        if (eval_next_arg(&clause.value))
            return eval_forms(clause);
    }
    return nullptr;
}

// (and form...): nil at the first nil value, else the last value; t for none
Node *builtin_and(Node *args) {
    ProtectCell forms;
    ProtectScope scope(forms);
    forms.value = args;
    Node *value = true_symbol;
    while (value && forms.value)
        value = eval_next_arg(&forms.value);
    return value;
}

// (or form...): the first non-nil value; nil when there is none
Node *builtin_or(Node *args) {
    ProtectCell forms;
    ProtectScope scope(forms);
    forms.value = args;
    Node *value = nullptr;
    while (!value && forms.value)
        value = eval_next_arg(&forms.value);
    return value;
}

// (if test then [else]): the value of then or of else (nil without else)
Node *builtin_if(Node *args) {
    ProtectCell then_form, else_form;
    ProtectScope scope(then_form, else_form);
    Node *test = next_arg(&args);
    then_form.value = next_arg(&args);
    if (args)
        else_form.value = next_arg(&args);
    no_more_args(args);
    return evaluate(evaluate(test) ? then_form.value : else_form.value);
}

// ---- Local binding ------------------------------------------------------------

namespace {

// Inlined into each of the two built-ins, so that each is compiled for its
// own mode.
[[gnu::always_inline]] inline Node *eval_let(Node *args, bool parallel) {
    ProtectCell body, cursor, symbol;
    ProtectScope scope(body, cursor, symbol);
    body.value = args;
    Node *bindings = next_arg_of_type(LIST, &body.value);
    long outer;
    long mark = open_binding_group(outer);
    bind_variable_list(bindings, parallel, cursor, symbol);
    Node *result = nullptr;
    while (body.value)
        result = eval_next_arg(&body.value);
    close_binding_group(outer, mark);
    return result;
}

// Every other let and let*, each compiled for its mode, out of the
// built-ins' way: the one-binding path then saves only the registers it
// needs itself.
[[gnu::noinline]] Node *eval_let_parallel(Node *args) {
    return eval_let(args, true);
}
[[gnu::noinline]] Node *eval_let_sequential(Node *args) {
    return eval_let(args, false);
}

// A let or let* whose binding list is one binding of the usual shape,
// (symbol form) with a symbol that is no keyword and a form that is none,
// runs below; every other form, and a binding stack without the room of a
// group (BINDING_GROUP_ROOM, so that the two entries below are pushed
// without growing it), goes to the general walk, which finds any fault and
// grows the stack where it always did.  Either mode
// binds such a list the same way: the form evaluated, then the binding in
// effect at once, so no group is prepared and the base of the enclosing one
// stays as it is.  While the form runs, two entries are pushed already,
// pending: a nested group lies above them, nothing counts them as in
// effect, and a jump out drops them as it drops any pending entry.  The
// first is the binding, which keeps the symbol and, in place of a value,
// the body list; the second belongs to no symbol and keeps the binding
// list's cons, whose cdr tells whether the form added bindings.  All three
// are read off the form before it runs, which may cut them off it.  The
// binding then takes effect as bind_value would have made it, the second
// entry gone, and a body that ends normally leaves it alone on top, to be
// undone straight.  Only the mark is held across the two evaluations.

// The rest of such a let whose form added bindings behind its own: the
// group the general walk opens is opened at the entry, which becomes the
// first binding as that walk makes it, and the added ones are bound, the
// body run and the group closed as there.
[[gnu::noinline]] Node *finish_lengthened_let(long mark, Node *value, Node *added, bool parallel) {
    ProtectCell body;
    ProtectScope scope(body);
    Binding &entry = binding_stack[mark];
    body.value = entry.value;
    if (parallel) {
        entry.value = value;
    } else {
        entry.value = entry.symbol->value;
        entry.pending = false;
        set_symbol_value(entry.symbol, value);
    }
    long outer = pending_base;
    pending_base = mark;
    bind_variable_list(added, parallel);
    Node *result = eval_forms(body);
    close_binding_group(outer, mark);
    return result;
}

// A body of other than one form, or of a keyword, walked as next_arg reads it.
[[gnu::noinline]] Node *eval_let_body(Node *forms) {
    ProtectCell body;
    ProtectScope scope(body);
    body.value = forms;
    return eval_forms(body);
}

// The body of such a let: one form, the usual body, needs nothing of the
// list while it runs, and is evaluated straight.
[[gnu::always_inline]] inline Node *run_let_body(Node *forms) {
    if (is_cons(forms) && !forms->cdr) [[likely]] {
        Node *form = forms->car;
        if (is_cons(form)) [[likely]]
            return evaluate_list_form(form);
        if (!is_keyword(form))
            return evaluate(form);
    }
    return eval_let_body(forms);
}

// The binding at mark undone once the body has ended normally: straight
// when it is alone on top, as unbind_to would undo it, else by unbind_to.
[[gnu::noinline]] Node *unbind_let(long mark, Node *result) {
    if (binding_top == mark + 1) {
        binding_top = mark;
        const Binding &binding = binding_stack[mark];
        set_symbol_value(binding.symbol, binding.value);
    } else {
        unbind_to(mark);
    }
    return result;
}

// The rest of such a let whose symbol is watched, so that its stores go
// through set_symbol_value.
[[gnu::noinline]] Node *finish_let_of_watched_symbol(long mark, Node *value) {
    Binding &entry = binding_stack[mark];
    Node *forms = entry.value;
    Node *symbol = entry.symbol;
    entry.value = symbol->value;
    entry.pending = false;
    set_symbol_value(symbol, value);
    return unbind_let(mark, run_let_body(forms));
}

// An index as the optimiser must take it once a call has run: what it
// derived from the index before is derived again, not kept in saved
// registers across the call.
[[gnu::always_inline]] inline long opaque_index(long index) {
    asm("" : "+r"(index));
    return index;
}

[[gnu::always_inline]] inline Node *run_single_binding_let(Node *args, Node *bindings, Node *symbol,
                                                           Node *form, bool list_form,
                                                           bool parallel) {
    long mark = binding_top;
    Binding *entries = binding_stack + mark;
    entries[0] = Binding{symbol, args->cdr, true};
    entries[1] = Binding{nullptr, bindings, true};
    binding_top = mark + 2;
    Node *value = list_form ? evaluate_list_form(form) : evaluate(form);
    // An evaluation that returns leaves the stack's top where it found it
    // (as a lambda call's entries rely on), so the second entry is on top.
    mark = opaque_index(mark);
    binding_top = mark + 1;
    Binding *entry = binding_stack + mark;
    if (Node *added = entry[1].value->cdr) [[unlikely]]
        return finish_lengthened_let(mark, value, added, parallel);
    symbol = entry->symbol;
    if (symbol->sym_flags & SYM_WATCHED) [[unlikely]]
        return finish_let_of_watched_symbol(mark, value);
    Node *forms = entry->value;
    entry->value = symbol->value;
    entry->pending = false;
    symbol->value = value;
    Node *result = run_let_body(forms);
    mark = opaque_index(mark);
    if (binding_top == mark + 1) [[likely]] {
        entry = binding_stack + mark;
        symbol = entry->symbol;
        if (!(symbol->sym_flags & SYM_WATCHED)) [[likely]] {
            binding_top = mark;
            symbol->value = entry->value;
            return result;
        }
    }
    return unbind_let(mark, result);
}

// Such a let whose form is an atom, out of the way of the usual one, whose
// form is a list; the mode matters only to a list the form lengthened.
[[gnu::noinline]] Node *run_let_of_atom_form(Node *args, Node *bindings, Node *symbol, Node *form,
                                             bool parallel) {
    return run_single_binding_let(args, bindings, symbol, form, false, parallel);
}

[[gnu::always_inline]] inline Node *eval_single_binding_let(Node *args, bool parallel) {
    Node *bindings, *element, *rest, *symbol, *form;
    if (!is_cons(args) || !is_cons(bindings = args->car) || bindings->cdr)
        goto general;
    if (!is_cons(element = bindings->car) || !is_cons(rest = element->cdr))
        goto general;
    symbol = element->car;
    if (!is_symbol(symbol) || (symbol->sym_flags & SYM_KEYWORD))
        goto general;
    if (binding_top > binding_room_limit)
        goto general;
    form = rest->car;
    if (is_cons(form))
        return run_single_binding_let(args, bindings, symbol, form, true, parallel);
    if (!is_keyword(form))
        return run_let_of_atom_form(args, bindings, symbol, form, parallel);
general:
    return parallel ? eval_let_parallel(args) : eval_let_sequential(args);
}

} // namespace

// (let (binding...) form...): the forms with the variables bound at once
Node *builtin_let(Node *args) {
    return eval_single_binding_let(args, true);
}

// (let* (binding...) form...): the forms with the variables bound in turn
Node *builtin_let_star(Node *args) {
    return eval_single_binding_let(args, false);
}

// ---- Tagged bodies ------------------------------------------------------------

namespace {

Node *eval_prog(Node *args, bool parallel) {
    ProtectCell body;
    ProtectScope scope(body);
    body.value = args;
    Node *bindings = next_arg_of_type(LIST, &body.value);
    long outer;
    long mark = open_binding_group(outer);
    bind_variable_list(bindings, parallel);
    Node *result;
    run_prog_body(body.value, &result);
    close_binding_group(outer, mark);
    return result;
}

} // namespace

// (prog (binding...) tag-or-form...): the value given to return, else nil
Node *builtin_prog(Node *args) {
    return eval_prog(args, true);
}

// (prog* (binding...) tag-or-form...): as prog, the variables bound in turn
Node *builtin_prog_star(Node *args) {
    return eval_prog(args, false);
}

// (go tag): resumes the innermost prog-style body holding the tag
Node *builtin_go(Node *args) {
    Node *tag = next_arg(&args);
    no_more_args(args);
    go_to_label(tag);
}

// (return [value]): leaves the innermost prog-style body with value (nil)
Node *builtin_return(Node *args) {
    Node *value = args ? next_arg(&args) : nullptr;
    no_more_args(args);
    return_value(value);
}

// ---- Loops --------------------------------------------------------------------

namespace {

Node *eval_do(Node *args, bool parallel) {
    ProtectCell bindings, test, results, body;
    ProtectScope scope(bindings, test, results, body);
    DoStepCells waiting;
    static_assert(DO_STEP_CELLS == 4, "step_scope names every cell");
    ProtectScope step_scope(waiting.symbol[0], waiting.symbol[1], waiting.symbol[2],
                            waiting.symbol[3], waiting.value[0], waiting.value[1], waiting.value[2],
                            waiting.value[3], waiting.overflow);
    body.value = args;
    bindings.value = next_arg_of_type(LIST, &body.value);
    long outer;
    long mark = open_binding_group(outer);
    bind_variable_list(bindings.value, parallel);
    results.value = next_arg_of_type(LIST, &body.value);
    test.value = next_arg(&results.value);
    Node *result;
    for (;;) {
        if (evaluate(test.value)) {
            result = eval_forms(results);
            break;
        }
        if (run_prog_body(body.value, &result))
            break;
        step_do_variables(bindings.value, parallel, waiting);
    }
    close_binding_group(outer, mark);
    return result;
}

} // namespace

// (do (binding...) (test result...) body...): steps the variables together
// until test is non-nil; the last result value, or the value given to return
Node *builtin_do(Node *args) {
    return eval_do(args, true);
}

// (do* (binding...) (test result...) body...): as do, bound and stepped in turn
Node *builtin_do_star(Node *args) {
    return eval_do(args, false);
}

// (dolist (var list [result]) body...): the body once per element of list, in
// var; then result with var nil, or the value given to return
Node *builtin_dolist(Node *args) {
    ProtectCell body, header, var, list, result_form;
    ProtectScope scope(body, header, var, list, result_form);
    body.value = args;
    header.value = next_arg_of_type(LIST, &body.value);
    Node *rest = header.value;
    var.value = next_arg_of_type(SYM, &rest);
    list.value = eval_next_arg_of_type(LIST, &rest);
    if (is_cons(rest))
        result_form.value = next_arg(&rest);
    long mark = binding_top;
    bind_value(var.value, nullptr);
    Node *result = nullptr;
    bool returned = false;
    if (is_cons(list.value)) {
        set_symbol_value(var.value, list.value->car);
        returned = run_prog_turns(body.value, &result, [&] {
            list.value = list.value->cdr;
            if (!is_cons(list.value))
                return false;
            set_symbol_value(var.value, list.value->car);
            return true;
        });
    }
    if (!returned) {
        set_symbol_value(var.value, nullptr);
        result = evaluate(result_form.value);
    }
    unbind_to(mark);
    return result;
}

// (dotimes (var count [result]) body...): the body with var 0 to count - 1;
// then result with var count, or the value given to return
Node *builtin_dotimes(Node *args) {
    ProtectCell body, header, var, result_form;
    ProtectScope scope(body, header, var, result_form);
    body.value = args;
    header.value = next_arg_of_type(LIST, &body.value);
    Node *rest = header.value;
    var.value = next_arg_of_type(SYM, &rest);
    int count = eval_next_arg_of_type(INT, &rest)->int_value;
    if (is_cons(rest))
        result_form.value = next_arg(&rest);
    long mark = binding_top;
    bind_value(var.value, nullptr);
    Node *result = nullptr;
    bool returned = false;
    if (count > 0) {
        int i = 0;
        set_symbol_value(var.value, new_int(i));
        returned = run_prog_turns(body.value, &result, [&] {
            if (++i >= count)
                return false;
            set_symbol_value(var.value, new_int(i));
            return true;
        });
    }
    if (!returned) {
        set_symbol_value(var.value, new_int(count));
        result = evaluate(result_form.value);
    }
    unbind_to(mark);
    return result;
}

// ---- Catch and throw ----------------------------------------------------------

// (catch tag form...): the value of the last form, or the value thrown to tag
Node *builtin_catch(Node *args) {
    ProtectCell forms, tag;
    ProtectScope scope(forms, tag);
    forms.value = args;
    tag.value = eval_next_arg(&forms.value);
    Context ctx;
    push_context(&ctx, CTX_THROW, tag.value);
    Node *result = nullptr;
    int kind = run_in_context(ctx, [&] { result = eval_forms(forms); });
    pop_context(&ctx);
    return kind ? jump_value : result;
}

// (throw tag [value]): leaves the innermost catch of tag with value (nil)
Node *builtin_throw(Node *args) {
    Node *tag = next_arg(&args);
    Node *value = args ? next_arg(&args) : nullptr;
    no_more_args(args);
    throw_to_tag(tag, value);
}

// ---- Errors -------------------------------------------------------------------

namespace {

// The message of a string argument; a string node without text has none.
const char *message_text(Node *string) {
    return string->string_text ? string->string_text : "";
}

// The optional argument shown after an error message: *unbound* (none) when
// it is absent.
Node *optional_report_arg(Node **args) {
    return *args ? next_arg(args) : unbound_marker;
}

} // namespace

// (error message [arg]): signals the error message about arg; not continuable
Node *builtin_error(Node *args) {
    Node *message = next_arg_of_type(STR, &args);
    Node *argument = optional_report_arg(&args);
    no_more_args(args);
    lisp_error_arg(message_text(message), argument);
}

// (cerror continue-message message [arg]): a continuable error; nil when continued
Node *builtin_cerror(Node *args) {
    Node *continue_message = next_arg_of_type(STR, &args);
    Node *message = next_arg_of_type(STR, &args);
    Node *argument = optional_report_arg(&args);
    no_more_args(args);
    lisp_cerror(message_text(continue_message), message_text(message), argument);
    return nullptr;
}

// (break [message [arg]]): a break loop, "**BREAK**" by default; nil when continued
Node *builtin_break(Node *args) {
    const char *message = "**BREAK**";
    if (args)
        message = message_text(next_arg_of_type(STR, &args));
    Node *argument = optional_report_arg(&args);
    no_more_args(args);
    enter_break(message, argument);
    return nullptr;
}

// (errset form [print-flag]): (value) of form, or nil when an error unwinds to
// it (reported first unless the unevaluated flag is nil)
Node *builtin_errset(Node *args) {
    ProtectCell form, flag;
    ProtectScope scope(form, flag);
    form.value = next_arg(&args);
    flag.value = args ? next_arg(&args) : true_symbol;
    no_more_args(args);
    Context ctx;
    push_context(&ctx, CTX_ERROR, flag.value);
    Node *value = nullptr;
    int kind = run_in_context(ctx, [&] { value = evaluate(form.value); });
    pop_context(&ctx);
    if (kind)
        return nullptr;
    return new_cons(value, nullptr);
}

// ---- Hooks --------------------------------------------------------------------

// (evalhook form evalhook-fn applyhook-fn): form evaluated with the hooks bound;
// the hook is not called for form itself, only for what it evaluates
Node *builtin_evalhook(Node *args) {
    Node *form = next_arg(&args);
    Node *eval_hook = next_arg(&args);
    Node *apply_hook = next_arg(&args);
    no_more_args(args);
    long mark = binding_top;
    bind_value(evalhook_symbol, eval_hook);
    bind_value(applyhook_symbol, apply_hook);
    Node *value = evaluate_unhooked(form);
    unbind_to(mark);
    return value;
}

} // namespace orvel
