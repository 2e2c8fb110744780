// Built-ins of definitions, symbols and property lists: defun, defmacro, gensym, make-symbol,
// intern, symbol-name, symbol-value, symbol-plist, get, remprop.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

namespace {

// gensym keeps the prefix and the number of the next generated name.
constexpr std::size_t GENSYM_PREFIX_MAX = 100; // characters kept of a prefix
// Longest decimal text of a 16-bit counter: "-32768".
constexpr std::size_t GENSYM_NUMBER_MAX = 6;

char gensym_prefix[GENSYM_PREFIX_MAX + 1] = "G"; // NUL-terminated
std::int16_t gensym_counter = 1;                 // wraps from 32767 to -32768

// The text of a string argument; a textless string counts as empty.
const char *string_text_of(const Node *string) {
    return string->string_text ? string->string_text : "";
}

// (defun name formals body...) and (defmacro ...): the list (kind formals
// body...) shares the body forms of the defining form.
Node *define_function(Node *args, Node *kind_symbol) {
    ProtectCell form, definition;
    ProtectScope scope(form, definition);
    form.value = args;
    Node *name = next_arg_of_type(SYM, &args);
    Node *formals = next_arg_of_type(LIST, &args);
    definition.value = new_cons(formals, args);
    definition.value = new_cons(kind_symbol, definition.value);
    assign_symbol(name, definition.value);
    return name;
}

} // namespace

void init_symbol_builtins() {
    std::strcpy(gensym_prefix, "G");
    gensym_counter = 1;
}

// (defun name formals body...): name's value becomes (lambda formals body...)
Node *builtin_defun(Node *args) {
    return define_function(args, lambda_symbol);
}

// (defmacro name formals body...): name's value becomes (macro formals body...)
Node *builtin_defmacro(Node *args) {
    return define_function(args, macro_symbol);
}

// (gensym [prefix-or-number]): a new uninterned symbol named prefix and counter.
// A prefix longer than GENSYM_PREFIX_MAX characters keeps its first
// GENSYM_PREFIX_MAX: the stored prefix never outgrows its buffer and the call
// still succeeds.  The name buffer has room for the longest prefix and the
// longest counter, so a generated name is never cut.
Node *builtin_gensym(Node *args) {
    Node *given = nullptr;
    if (args) {
        given = next_arg(&args);
        if (!is_int(given) && !is_string(given))
            lisp_error("bad argument type");
    }
    no_more_args(args);
    if (is_int(given)) {
        gensym_counter = given->int_value;
    } else if (given) {
        const char *text = string_text_of(given);
        std::size_t length = 0;
        while (length < GENSYM_PREFIX_MAX && text[length])
            ++length;
        std::memcpy(gensym_prefix, text, length);
        gensym_prefix[length] = '\0';
    }
    char name[GENSYM_PREFIX_MAX + GENSYM_NUMBER_MAX + 1];
    std::snprintf(name, sizeof name, "%s%d", gensym_prefix, gensym_counter);
    gensym_counter = static_cast<std::int16_t>(gensym_counter + 1);
    return make_symbol(name, STRING_OWNED);
}

// (make-symbol string): a new uninterned symbol named by a copy of the text
Node *builtin_make_symbol(Node *args) {
    ProtectCell string; // owns the text while the symbol is made
    ProtectScope scope(string);
    string.value = next_arg_of_type(STR, &args);
    no_more_args(args);
    return make_symbol(string_text_of(string.value), STRING_OWNED);
}

// (intern string): the interned symbol of that name, made if absent; nil for "nil"
Node *builtin_intern(Node *args) {
    ProtectCell string; // owns the text while the symbol is made
    ProtectScope scope(string);
    string.value = next_arg_of_type(STR, &args);
    no_more_args(args);
    return intern(string_text_of(string.value), STRING_OWNED);
}

// (symbol-name symbol): the print-name string itself, not a copy
Node *builtin_symbol_name(Node *args) {
    Node *symbol = next_arg_of_type(SYM, &args);
    no_more_args(args);
    return symbol->sym_info->car;
}

// (symbol-value symbol): the value of the symbol's own cell; while it is
// unbound a continuable "unbound variable" is raised again after each continue
Node *builtin_symbol_value(Node *args) {
    Node *symbol = next_arg_of_type(SYM, &args);
    no_more_args(args);
    if (symbol->value == unbound_marker) {
        ProtectCell keep; // the break loop allocates
        ProtectScope scope(keep);
        keep.value = symbol;
        while (symbol->value == unbound_marker)
            lisp_cerror("try evaluating symbol again", "unbound variable", symbol);
    }
    return symbol->value;
}

// (symbol-plist symbol): the property list itself
Node *builtin_symbol_plist(Node *args) {
    Node *symbol = next_arg_of_type(SYM, &args);
    no_more_args(args);
    return symbol->sym_info->cdr;
}

// (get symbol indicator): the indicator's value, nil when absent
Node *builtin_get(Node *args) {
    Node *symbol = next_arg_of_type(SYM, &args);
    Node *indicator = next_arg_of_type(SYM, &args);
    no_more_args(args);
    return get_property(symbol, indicator);
}
namespace {

// A fixed call of get whose arguments are not two symbols that are no
// keywords: their checks report the fault.
[[gnu::cold, gnu::noinline]] Node *get_with_checks(Node *a, Node *b) {
    positional_of_type(SYM, a);
    positional_of_type(SYM, b);
    return get_property(a, b);
}

} // namespace

// Two symbols that are no keywords are looked up without a frame; any other
// pair goes to the checks in tail position.
Node *fixed_get(Node *a, Node *b) {
    if (is_symbol(a) && !(a->sym_flags & SYM_KEYWORD) && is_symbol(b) &&
        !(b->sym_flags & SYM_KEYWORD)) [[likely]]
        return get_property(a, b);
    return get_with_checks(a, b);
}

// (remprop symbol indicator): nil; every pair of that indicator is unlinked
Node *builtin_remprop(Node *args) {
    Node *symbol = next_arg_of_type(SYM, &args);
    Node *indicator = next_arg_of_type(SYM, &args);
    no_more_args(args);
    remove_property(symbol, indicator);
    return nullptr;
}

} // namespace orvel
