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
    symbol.value->sym_flags = name[0] == ':' ? SYM_KEYWORD : 0;
    symbol.value->name_prefix = name_prefix_of(name);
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

Node *symbol_table = nullptr;

// Whether list is a proper list (finite, NIL-ended) of symbols only.  The
// slow pointer moves one cons for every two of the fast one and meets it only
// on a cycle.
static bool is_symbol_list(const Node *list) {
    const Node *slow = list;
    const Node *fast = list;
    for (;;) {
        for (int step = 0; step < 2; ++step) {
            if (!fast)
                return true;
            if (!is_cons(fast) || !is_symbol(fast->car))
                return false;
            fast = fast->cdr;
        }
        slow = slow->cdr;
        if (fast && fast == slow)
            return false;
    }
}

// The list that interning walks is the value of *oblist*, as long as that is
// a proper list of symbols: the interpreter's own table (the start-up value,
// which it stays while nobody sets or binds *oblist*) or any such list a
// program put there, into which new symbols then go.  Any other value (a
// number, an improper or circular list, a list holding a non-symbol) is
// never followed: the name is looked up in, and a new symbol entered into,
// the interpreter's own table, and the value of *oblist* is left as it is.
// The own table is a collector root of its own, so every symbol ever entered
// in it stays alive whatever *oblist* holds.
//
// The list is sorted by unsigned byte order, which strcmp follows.  While
// the oblist index describes it, bisection finds the first member not less
// than the name and the member before it, which is where the walk from the
// head stops; otherwise (a list that is not sorted, or no memory for the
// index) the list is walked.
Node *intern(const char *name, int kind) {
    // Most names are told apart by their first four bytes, kept in the
    // symbol node itself; "nil" is the one name of its prefix.
    const std::uint32_t prefix = name_prefix_of(name);
    if (prefix == name_prefix_of("nil"))
        return nullptr;
    Node *list = oblist_symbol->value;
    bool indexed = oblist_index_covers(list);
    bool in_value = indexed || list == symbol_table || is_symbol_list(list);
    if (!in_value) {
        list = symbol_table;
        indexed = oblist_index_covers(list);
    }
    long position = 0; // of at in the index
    Node *before = nullptr;
    Node *at = list;
    if (indexed) {
        position = oblist_index_search(name, prefix);
        before = oblist_index_cons(position - 1);
        at = oblist_index_cons(position);
        if (at && compare_symbol_name(at->car, name, prefix) == 0)
            return at->car;
    } else {
        // The own table is walked whatever a program stored into it: a
        // member that is not a symbol names nothing and is passed over, and
        // an atom in place of a cdr ends the walk (a new symbol goes before
        // it, so the list keeps its end).
        for (; is_cons(at); before = at, at = at->cdr) {
            if (!is_symbol(at->car))
                continue;
            int order = compare_symbol_name(at->car, name, prefix);
            if (order == 0)
                return at->car;
            if (order > 0)
                break;
        }
    }
    // before and at stay reachable from the list while the new entry is
    // built; it is linked in only once it is complete.  A collection on the
    // way keeps the index: the list is reached and nothing changes it.
    ProtectCell entry;
    ProtectScope scope(entry);
    entry.value = new_node(LIST);
    Node *symbol = make_symbol(name, kind);
    entry.value->car = symbol;
    entry.value->cdr = at;
    // The stores below change the list the index describes in the one way
    // oblist_index_insert then records.
    if (before) {
        set_cdr(before, entry.value);
    } else if (in_value) {
        if (list == symbol_table)
            symbol_table = entry.value;
        set_symbol_value(oblist_symbol, entry.value);
        list = entry.value;
    } else {
        // A new first symbol of the own table goes into its first cons, and
        // the symbol that was there moves to the new cons after it: the
        // table keeps its first cons, so when *oblist* gets the table back
        // (a binding ends) it still holds the whole table.
        entry.value->car = list->car;
        entry.value->cdr = list->cdr;
        set_car(list, symbol);
        set_cdr(list, entry.value);
        position = 1;
    }
    if (indexed)
        oblist_index_insert(position, entry.value, list);
    return symbol;
}

Node *intern_static(const char *name) {
    return intern(name, STRING_STATIC);
}

// ---- Property lists: (indicator value indicator value ...) ---------------

void add_property(Node *sym, Node *value, Node *indicator) {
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
                set_cdr(previous_value, next);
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
    symbol_table = new_cons(oblist_symbol, nullptr);
    set_symbol_value(oblist_symbol, symbol_table);
    unbound_marker = intern_static("*unbound*");
    set_symbol_value(unbound_marker, unbound_marker);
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

void clear_symbol_roots() {
    clear_oblist_index();
    oblist_symbol = symbol_table = unbound_marker = nullptr;
    evaluation_attention =
        ATTENTION_FULL; // the old heap's symbols are gone: until start-up recomputes it
    for (const StartupSymbol &entry : startup_symbols)
        *entry.handle = nullptr;
}

void mark_symbol_roots() {
    mark_node(oblist_symbol);
    mark_node(symbol_table);
    mark_node(unbound_marker);
    for (const StartupSymbol &entry : startup_symbols)
        mark_node(*entry.handle);
}

void init_startup_symbols() {
    for (const StartupSymbol &entry : startup_symbols) {
        Node *symbol = intern_static(entry.name);
        *entry.handle = symbol;
        switch (entry.start_value) {
        case KEEP: break;
        case SELF: set_symbol_value(symbol, symbol); break;
        case SET_NIL: set_symbol_value(symbol, nullptr); break;
        case SET_TRUE: set_symbol_value(symbol, true_symbol); break;
        // The symbol is interned, so it keeps the new node alive.
        case CONSOLE_INPUT: set_symbol_value(symbol, new_fptr(stdin)); break;
        case CONSOLE_OUTPUT: set_symbol_value(symbol, new_fptr(stdout)); break;
        }
    }
    // *evalhook* exists now, and the object system (set up before) has its self.
    refresh_evaluation_attention();
}

} // namespace orvel
