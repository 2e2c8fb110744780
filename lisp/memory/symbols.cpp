// Symbols: making and interning them in the sorted oblist, property lists, the start-up symbols.
#include <cstring>

#include "memory/memory.h"

namespace orvel {

Node *oblist_symbol = nullptr;
Node *unbound_marker = nullptr;
Node *true_symbol = nullptr;
Node *quote_symbol = nullptr;
Node *function_symbol = nullptr;
Node *backquote_symbol = nullptr;
Node *comma_symbol = nullptr;
Node *comma_at_symbol = nullptr;
Node *lambda_symbol = nullptr;
Node *macro_symbol = nullptr;
Node *eql_symbol = nullptr;
Node *continue_symbol = nullptr;
Node *quit_symbol = nullptr;
Node *car_symbol = nullptr;
Node *cdr_symbol = nullptr;
Node *get_symbol = nullptr;
Node *symbol_value_symbol = nullptr;
Node *symbol_plist_symbol = nullptr;
Node *test_keyword = nullptr;
Node *test_not_keyword = nullptr;
Node *optional_marker = nullptr;
Node *rest_marker = nullptr;
Node *aux_marker = nullptr;
Node *standard_input_symbol = nullptr;
Node *standard_output_symbol = nullptr;
Node *evalhook_symbol = nullptr;
Node *applyhook_symbol = nullptr;
Node *tracenable_symbol = nullptr;
Node *tracelimit_symbol = nullptr;
Node *breakenable_symbol = nullptr;
Node *type_symbols[NODE_TYPE_LIMIT] = {};

Node *make_symbol(const char *name, int kind) {
    ProtectCell symbol;
    ProtectScope scope(symbol);
    symbol.value = new_node(SYM);
    // A keyword evaluates to itself; every other new symbol starts unbound.
    symbol.value->value = name[0] == ':' ? symbol.value : unbound_marker;
    symbol.value->sym_info = new_node(LIST);
    Node *print_name = new_node(STR);
    symbol.value->sym_info->car = print_name;
    // The print name stays textless (NULL) while copy_string may collect.
    char *text = kind == STRING_STATIC ? const_cast<char *>(name) : copy_string(name);
    print_name = symbol.value->sym_info->car;
    print_name->string_kind = kind == STRING_STATIC ? STRING_STATIC : STRING_OWNED;
    print_name->string_text = text;
    return symbol.value;
}

const char *symbol_name(const Node *sym) {
    return sym->sym_info->car->string_text;
}

Node *intern(const char *name, int kind) {
    if (std::strcmp(name, "nil") == 0)
        return nullptr;
    // The oblist is sorted by unsigned byte order, which strcmp follows.
    Node *before = nullptr;
    Node *at = oblist_symbol->value;
    for (; at; before = at, at = at->cdr) {
        int order = std::strcmp(symbol_name(at->car), name);
        if (order == 0)
            return at->car;
        if (order > 0)
            break;
    }
    // before and at stay reachable from the oblist while the new entry is
    // built; it is linked in only once it is complete.
    ProtectCell entry;
    ProtectScope scope(entry);
    entry.value = new_node(LIST);
    Node *symbol = make_symbol(name, kind);
    entry.value->car = symbol;
    entry.value->cdr = at;
    if (before)
        before->cdr = entry.value;
    else
        oblist_symbol->value = entry.value;
    return symbol;
}

Node *intern_static(const char *name) {
    return intern(name, STRING_STATIC);
}

// ---- Property lists: (indicator value indicator value ...) ---------------

Node *find_property(Node *sym, Node *indicator) {
    for (Node *pair = sym->sym_info->cdr; is_cons(pair) && is_cons(pair->cdr);
         pair = pair->cdr->cdr) {
        if (pair->car == indicator)
            return pair->cdr;
    }
    return nullptr;
}

Node *get_property(Node *sym, Node *indicator) {
    Node *cell = find_property(sym, indicator);
    return cell ? cell->car : nullptr;
}

void put_property(Node *sym, Node *value, Node *indicator) {
    if (Node *cell = find_property(sym, indicator)) {
        cell->car = value;
        return;
    }
    ProtectCell keep_sym, keep_indicator, rest;
    ProtectScope scope(keep_sym, keep_indicator, rest);
    keep_sym.value = sym;
    keep_indicator.value = indicator;
    rest.value = new_cons(value, sym->sym_info->cdr);
    Node *pair = new_cons(keep_indicator.value, rest.value);
    keep_sym.value->sym_info->cdr = pair;
}

void remove_property(Node *sym, Node *indicator) {
    Node *previous_value = nullptr; // value cons of the last pair kept
    Node *pair = sym->sym_info->cdr;
    while (is_cons(pair) && is_cons(pair->cdr)) {
        Node *next = pair->cdr->cdr;
        if (pair->car == indicator) {
            if (previous_value)
                previous_value->cdr = next;
            else
                sym->sym_info->cdr = next;
        } else {
            previous_value = pair->cdr;
        }
        pair = next;
    }
}

// ---- Equality -----------------------------------------------------------

bool is_eq(const Node *a, const Node *b) {
    return a == b;
}

bool is_eql(const Node *a, const Node *b) {
    if (a == b)
        return true;
    if (!a || !b || a->tag != b->tag)
        return false;
    if (a->tag == INT)
        return a->int_value == b->int_value;
    if (a->tag == STR) {
        const char *x = a->string_text ? a->string_text : "";
        const char *y = b->string_text ? b->string_text : "";
        return std::strcmp(x, y) == 0;
    }
    return false;
}

// Recursive on the car (guarded against native stack exhaustion), iterative
// along the cdr chain.
bool is_equal(const Node *a, const Node *b) {
    for (;;) {
        if (is_eql(a, b))
            return true;
        if (!is_cons(a) || !is_cons(b))
            return false;
        check_native_stack();
        if (!is_equal(a->car, b->car))
            return false;
        a = a->cdr;
        b = b->cdr;
    }
}

// ---- Start-up symbols ---------------------------------------------------

void init_symbols() {
    unbound_marker = nullptr; // not yet made: *oblist* starts with no value
    oblist_symbol = make_symbol("*oblist*", STRING_STATIC);
    oblist_symbol->value = new_cons(oblist_symbol, nullptr);
    unbound_marker = intern_static("*unbound*");
    unbound_marker->value = unbound_marker;
}

namespace {

enum StartValue { KEEP, SELF, SET_NIL, SET_TRUE, CONSOLE_INPUT, CONSOLE_OUTPUT };

struct StartupSymbol {
    const char *name;
    Node **handle;
    StartValue start_value;
};

// Interned in this order; a name that already names a built-in keeps its value.
const StartupSymbol startup_symbols[] = {
    {"t",                 &true_symbol,            SELF          },
    {"quote",             &quote_symbol,           KEEP          },
    {"function",          &function_symbol,        KEEP          },
    {"backquote",         &backquote_symbol,       KEEP          },
    {"comma",             &comma_symbol,           KEEP          },
    {"comma-at",          &comma_at_symbol,        KEEP          },
    {"lambda",            &lambda_symbol,          KEEP          },
    {"macro",             &macro_symbol,           KEEP          },
    {"eql",               &eql_symbol,             KEEP          },
    {"continue",          &continue_symbol,        KEEP          },
    {"quit",              &quit_symbol,            KEEP          },
    {"car",               &car_symbol,             KEEP          },
    {"cdr",               &cdr_symbol,             KEEP          },
    {"get",               &get_symbol,             KEEP          },
    {"symbol-value",      &symbol_value_symbol,    KEEP          },
    {"symbol-plist",      &symbol_plist_symbol,    KEEP          },
    {":test",             &test_keyword,           KEEP          },
    {":test-not",         &test_not_keyword,       KEEP          },
    {"&optional",         &optional_marker,        KEEP          },
    {"&rest",             &rest_marker,            KEEP          },
    {"&aux",              &aux_marker,             KEEP          },
    {"*standard-input*",  &standard_input_symbol,  CONSOLE_INPUT },
    {"*standard-output*", &standard_output_symbol, CONSOLE_OUTPUT},
    {"*evalhook*",        &evalhook_symbol,        SET_NIL       },
    {"*applyhook*",       &applyhook_symbol,       SET_NIL       },
    {"*tracenable*",      &tracenable_symbol,      SET_NIL       },
    {"*tracelimit*",      &tracelimit_symbol,      SET_NIL       },
    {"*breakenable*",     &breakenable_symbol,     SET_TRUE      },
    {"SUBR",              &type_symbols[SUBR],     KEEP          },
    {"FSUBR",             &type_symbols[FSUBR],    KEEP          },
    {"LIST",              &type_symbols[LIST],     KEEP          },
    {"SYM",               &type_symbols[SYM],      KEEP          },
    {"INT",               &type_symbols[INT],      KEEP          },
    {"STR",               &type_symbols[STR],      KEEP          },
    {"OBJ",               &type_symbols[OBJ],      KEEP          },
    {"FPTR",              &type_symbols[FPTR],     KEEP          },
};

} // namespace

void init_startup_symbols() {
    for (const StartupSymbol &entry : startup_symbols) {
        Node *symbol = intern_static(entry.name);
        *entry.handle = symbol;
        switch (entry.start_value) {
        case KEEP: break;
        case SELF: symbol->value = symbol; break;
        case SET_NIL: symbol->value = nullptr; break;
        case SET_TRUE: symbol->value = true_symbol; break;
        // The symbol is interned, so it keeps the new node alive.
        case CONSOLE_INPUT: symbol->value = new_fptr(stdin); break;
        case CONSOLE_OUTPUT: symbol->value = new_fptr(stdout); break;
        }
    }
}

} // namespace orvel
