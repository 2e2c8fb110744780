// Built-ins of evaluation and assignment: eval, apply, funcall, quote, backquote, set, setq,
// baktrace.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

Node *builtin_eval(Node *args) {
    Node *expr = next_arg(&args);
    no_more_args(args);
    return evaluate(expr);
}

namespace {

// apply and funcall take a symbol as the name of its function.
Node *apply_named(Node *function, Node *arg_list) {
    if (is_symbol(function))
        function = evaluate(function);
    return apply_function(function, arg_list);
}

} // namespace

Node *builtin_apply(Node *args) {
    Node *function = next_arg(&args);
    Node *arg_list = next_arg(&args);
    no_more_args(args);
    return apply_named(function, arg_list);
}

Node *builtin_funcall(Node *args) {
    Node *function = next_arg(&args);
    return apply_named(function, args);
}

namespace {

// A quote form of any other shape than one argument that is no keyword: its
// fetches report the fault.
[[gnu::cold, gnu::noinline]] Node *quote_with_checks(Node *args) {
    Node *form = next_arg(&args);
    no_more_args(args);
    return form;
}

} // namespace

// The usual form is taken without a frame; any other goes to the checks in
// tail position.
Node *builtin_quote(Node *args) {
    if (is_cons(args) && !args->cdr && !is_keyword(args->car)) [[likely]]
        return args->car;
    return quote_with_checks(args);
}

Node *builtin_backquote(Node *args) {
    Node *template_form = next_arg(&args);
    no_more_args(args);
    return expand_backquote(template_form);
}

Node *builtin_set(Node *args) {
    Node *symbol = next_arg_of_type(SYM, &args);
    Node *value = next_arg(&args);
    no_more_args(args);
    assign_symbol(symbol, value);
    return value;
}

namespace {

// The symbol and the rest of the form are kept while a value form runs: it
// may cut them from the setq form, and an uninterned symbol is then
// reachable from nothing else.
[[gnu::noinline]] Node *setq_pairs(Node *args) {
    ProtectCell rest, symbol;
    ProtectScope scope(rest, symbol);
    rest.value = args;
    Node *value = nullptr;
    while (rest.value) {
        symbol.value = next_arg_of_type(SYM, &rest.value);
        value = eval_next_arg(&rest.value);
        assign_symbol(symbol.value, value);
    }
    return value;
}

// One symbol and one form of any other shape than the quick path's: the
// symbol is kept while the form runs, as setq_pairs keeps it.
[[gnu::noinline]] Node *setq_one_pair(Node *args) {
    ProtectCell symbol;
    ProtectScope scope(symbol);
    symbol.value = next_arg_of_type(SYM, &args);
    Node *value = eval_next_arg(&args);
    assign_symbol(symbol.value, value);
    return value;
}

// The store of the quick path when the attention word is set or the symbol
// is watched: the symbol is kept again while the store runs.
[[gnu::noinline]] Node *setq_attended_store(Node *symbol, Node *value) {
    ProtectCell kept;
    ProtectScope scope(kept);
    kept.value = symbol;
    assign_symbol(symbol, value);
    return value;
}

} // namespace

// The usual call, one symbol and one form, needs nothing of the form after
// the value form but the symbol; any other shape goes the general way.  A
// symbol that is no keyword and a LIST value form, the commonest pair, take
// the quick path: its cell is pushed by hand, holding the symbol from the
// start, and popped before the store, which nothing between can collect;
// the store itself is made here only while it is a plain one (a jump out of
// the form restores the chain from its context).  Any other pair goes to
// setq_one_pair, whose fetches report the faults in the same order.
Node *builtin_setq(Node *args) {
    if (is_cons(args) && is_cons(args->cdr) && !args->cdr->cdr) [[likely]] {
        Node *symbol = args->car;
        Node *form = args->cdr->car;
        if (is_symbol(symbol) && !(symbol->sym_flags & SYM_KEYWORD) && is_cons(form)) [[likely]] {
            ProtectCell kept{symbol, protect_top};
            protect_top = &kept;
            Node *value = evaluate_list_form(form);
            protect_top = kept.next;
            symbol = kept.value;
            // set_symbol_value's store for a symbol that is not watched;
            // calling it here, with its rare path inline, costs a setq about
            // five instructions more.
            if (evaluation_attention == ATTENTION_NONE && !(symbol->sym_flags & SYM_WATCHED))
                [[likely]] {
                symbol->value = value;
                return value;
            }
            return setq_attended_store(symbol, value);
        }
        return setq_one_pair(args);
    }
    return setq_pairs(args);
}

Node *builtin_baktrace(Node *args) {
    int levels = -1;
    if (args)
        levels = next_arg_of_type(INT, &args)->int_value;
    no_more_args(args);
    print_backtrace(levels);
    return nullptr;
}

} // namespace orvel
