// Node memory of orvel: nodes and their cells, allocation, protection chain, collector, symbols.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace orvel {

struct Node;

// Every built-in has this shape: one argument list in, one node out.
using BuiltinHandler = Node *(*)(Node *args);
// Some built-ins also take a call of exactly one or two arguments as the
// values themselves (see SUBR_FIXED_1 and SUBR_FIXED_2).
using FixedHandler1 = Node *(*)(Node *a);
using FixedHandler2 = Node *(*)(Node *a, Node *b);
using FixedHandler3 = Node *(*)(Node *a, Node *b, Node *c); // see SUBR_FIXED_3_SHIFT

// Type tags.  Only LIST, SYM and OBJ nodes hold node pointers in their cells.
enum NodeType : std::uint8_t {
    FREE = 0,  // left NIL, right = next node of the free list
    SUBR = 1,  // handler; arguments evaluated
    FSUBR = 2, // handler; arguments passed unevaluated
    LIST = 3,  // car, cdr
    SYM = 4,   // sym_info (print name . plist), value
    INT = 5,   // int_value
    STR = 6,   // string_kind, string_text
    OBJ = 7,   // obj_class, obj_ivals
    FPTR = 8,  // file, saved_char
};
constexpr int NODE_TYPE_LIMIT = 9; // tags 1..8 are valid in a live node

// Collector flag bits of gc_bits; both are 0 outside a collection, except
// that a node of the static area (see below) keeps GC_MARK for good.
enum GcBit : std::uint8_t {
    GC_MARK = 1, // node reached in this collection
    GC_LEFT = 2, // while marking: the left cell holds the reversed link
};

// String ownership, the string_kind cell of a STR node.
enum StringKind : int {
    STRING_OWNED = 0,  // text released with free_string when the node is collected
    STRING_STATIC = 1, // text lives for the whole run
};

// Direction of the file of an FPTR node, its file_mode.
enum FileMode : std::uint8_t {
    FILE_INPUT = 0,  // read from (the default of every FPTR node)
    FILE_OUTPUT = 1, // written to: closing it reports whether its text was written in full
};

// Flags of a SUBR node, its subr_flags.
enum SubrFlag : std::uint8_t {
    // The handler uses its argument list only while it runs, so the list may
    // be made of argument cells (see below) instead of heap conses.
    SUBR_ARGS_TRANSIENT = 1,
    // A call with exactly one (two) argument forms may go to handler1
    // (handler2) with the values, no argument list built; any other call
    // goes to handler with the list.
    SUBR_FIXED_1 = 2,
    SUBR_FIXED_2 = 4,
    // The fixed entries combine two integers with one operation, whose code
    // (see int_operation_of in builtins.h) the node's name_prefix holds: a
    // call whose operands are all integers read without running anything
    // may be computed without evaluating them (see pure_int_value).
    SUBR_INT_OPERATION = 8,
};
// The bits of subr_flags from this one up hold the number, counted from 1,
// of the built-in's row in fixed_table_3 (builtins.h), or 0: a call with
// exactly three argument forms of a numbered built-in flagged SUBR_FIXED_2
// goes to that row's handler with the values, no argument list built.
constexpr int SUBR_FIXED_3_SHIFT = 4;

// Flags of a SYM node, its sym_flags.  SYM_KEYWORD is fixed when the symbol
// is made (a print name never changes); SYM_WATCHED is set on the symbols
// whose values the evaluator's attention word depends on (see
// set_symbol_value).
enum SymFlag : std::uint8_t {
    SYM_KEYWORD = 1, // the print name starts with ':'
    SYM_WATCHED = 2, // a store into the value cell recomputes evaluation_attention
};

// Flags of a LIST node, its list_flags: the indexes whose lists hold the
// cons.  A store into the car or cdr of a cons that already exists goes
// through set_car or set_cdr, which mark those indexes stale; a fresh cons
// belongs to no index, so building one needs nothing.  The sweep clears the
// flags of every node it frees.
enum ListFlag : std::uint8_t {
    LIST_IN_OBLIST_INDEX = 1,  // a cons of the list the oblist index describes
    LIST_IN_CLASS_LOOKUPS = 2, // a cons a remembered class-variable lookup read
    // A cons of a lambda's formals the evaluator found the usual ones (symbols
    // only, no & marker, none twice): from such a cons on the list was so in
    // the epoch its name_prefix names.  A store into any cons so flagged
    // moves plain_formals_epoch on, so the finding holds only while no cons
    // of the list has changed; a freed cons loses the flag in the sweep.
    LIST_PLAIN_FORMALS = 4,
    // A form found not worth computing in place as an argument of an
    // integer operation (see int_operand in the evaluator): the first
    // argument form of a fixed call of any other built-in, or a form that
    // was no call of folds of integers then.  It is evaluated as usual from
    // then on, without another try.  Only a hint: with or without it a form
    // evaluates to the same; no index is built on it, so a store into the
    // cons just leaves it.
    LIST_NOT_IN_PLACE = 8,
};
// The current epoch of LIST_PLAIN_FORMALS findings, from 1 on; 0 once it
// has run through every value up to PLAIN_FORMALS_EPOCH_LAST, when no
// finding is recorded any more.  The name_prefix of a flagged cons holds
// the epoch above PLAIN_FORMALS_LENGTH_BITS bits of the list's length.
constexpr int PLAIN_FORMALS_LENGTH_BITS = 4;
constexpr std::uint32_t PLAIN_FORMALS_EPOCH_LAST = (1u << (32 - PLAIN_FORMALS_LENGTH_BITS)) - 1;
extern std::uint32_t plain_formals_epoch;

// One datum.  The two cells are named per type; all names of one cell alias
// the same storage, and a freed node has both cells all-zero (NIL).
struct Node {
    std::uint8_t tag;     // NodeType
    std::uint8_t gc_bits; // GcBit flags
    union {
        std::uint8_t file_mode;  // FPTR: FileMode
        std::uint8_t subr_flags; // SUBR: SubrFlag bits
        std::uint8_t sym_flags;  // SYM: SymFlag bits
        std::uint8_t list_flags; // LIST: ListFlag bits
    };                           // 0 in every other node
    // SYM: the first four bytes of the print name as one number, the first
    // byte most significant, zeros after the end of a shorter name; numbers
    // order as the names' first four bytes do.  Fixed when the symbol is made.
    // LIST flagged LIST_PLAIN_FORMALS: the epoch and length of that finding.
    // SUBR flagged SUBR_INT_OPERATION: the code of its integer operation.
    std::uint32_t name_prefix;
    union {
        Node *left;
        Node *car;              // LIST
        Node *sym_info;         // SYM: a LIST (print-name STR . property list)
        Node *obj_class;        // OBJ
        BuiltinHandler handler; // SUBR, FSUBR
        std::int16_t int_value; // INT: signed 16-bit, wraps
        int string_kind;        // STR: StringKind
        std::FILE *file;        // FPTR: NULL once closed
    };
    union {
        Node *right;
        Node *cdr;              // LIST
        Node *value;            // SYM: the symbol *unbound* when it has none
        Node *obj_ivals;        // OBJ
        char *string_text;      // STR: NUL-terminated, may be NULL
        int saved_char;         // FPTR: one pushed-back character, 0 none, -1 end of input
        FixedHandler1 handler1; // SUBR flagged SUBR_FIXED_1
        FixedHandler2 handler2; // SUBR flagged SUBR_FIXED_2
    };
};

// Segments are counted in Total by their bytes: the record keeps its size.
static_assert(sizeof(Node) == 24, "a node is a tag word and two cells");

// ---- Node-memory state -------------------------------------------------
// The counters are kept wider than 16 bits so that a large heap never makes
// them wrap; they print with the same formats.
extern Node *free_list;       // FREE nodes linked through right
extern long segment_size;     // nodes per new segment ("Allocate")
extern long node_count;       // nodes in all segments ("Nodes")
extern long free_count;       // length of free_list ("Free nodes")
extern long segment_count;    // segments obtained ("Segments")
extern long total_bytes;      // bytes held from the system allocator ("Total")
extern long collection_count; // collections run ("Collections")

// Under the collector-stress build every allocation runs a full collection
// while this is true; tests that build very large data may switch it off.
extern bool gc_stress_active;

// ---- Protection chain -------------------------------------------------
// A native routine that holds nodes across an allocation keeps them in
// ProtectCells of its own activation; the chain is a collector root.
struct ProtectCell {
    Node *value = nullptr;       // the node kept alive
    ProtectCell *next = nullptr; // the cell below
};
extern ProtectCell *protect_top;

// Pushes the cells in argument order (the last ends on top), each with value
// NIL; returns the previous protect_top, which the caller assigns back to
// protect_top on every normal way out.
template <typename... Cells>
inline ProtectCell *protect_cells(Cells &...cells) {
    ProtectCell *previous = protect_top;
    ((cells.value = nullptr, cells.next = protect_top, protect_top = &cells), ...);
    return previous;
}

// The usual form: the cells of one activation, pushed when the scope opens
// and popped on every way out of it.  A jump through a context restores the
// chain saved in the context itself, whatever the scopes it leaves do.
//     ProtectCell list, item;
//     ProtectScope scope(list, item);
class ProtectScope {
  public:
    template <typename... Cells>
    explicit ProtectScope(Cells &...cells) : saved_(protect_cells(cells...)) {}
    ~ProtectScope() { protect_top = saved_; }
    ProtectScope(const ProtectScope &) = delete;
    ProtectScope &operator=(const ProtectScope &) = delete;

  private:
    ProtectCell *saved_; // protect_top before the scope's cells
};

// ---- Allocation and collection ------------------------------------------
void init_memory();
// Every request to the system allocator: bytes, zero-filled when asked; NULL
// when refused.  Released with std::free.
void *system_allocate(std::size_t bytes, bool zeroed);
// A fresh node of the tag with both cells NIL; may collect; aborts with
// "insufficient node space" when no node can be had.
inline Node *new_node(NodeType tag);
Node *new_node_collecting(NodeType tag); // new_node when a collection may run first
char *new_string_space(long n);          // n + 1 bytes; may collect
char *copy_string(const char *text);
void free_string(char *text);
void release_kept_strings(); // the blocks kept for reuse go back to the system
void collect_garbage();
// Most nodes the heap may hold (about 400 MB of nodes): add_segment refuses
// a segment that would pass it.
#ifdef ORVEL_FUZZ
// The fuzz build runs thousands of programs a second: each gets a small heap,
// so a growing structure meets "insufficient node space" quickly.
constexpr long max_heap_nodes = 32L * 1024;
#else
constexpr long max_heap_nodes = 16L * 1024 * 1024;
#endif
bool add_segment();
// A heap of more nodes than this, far more than a core's own caches hold,
// has its lists marked with the memory ahead of the walk fetched early.
constexpr long mark_window_heap_nodes = 64L * 1024;
void print_memory_stats();
// Whether a node (not NIL) was reached by the marking of the collection under
// way: valid inside collect_garbage between the marking of the roots and the
// sweep, which clears every mark.
inline bool node_is_marked(const Node *n) {
    return n->gc_bits & GC_MARK;
}
// Marks everything reachable from root, neither NIL nor marked: the walk
// for the heap's size, chosen when the heap grows.
extern void (*mark_unmarked_node)(Node *root);
// Marks everything reachable from one root.  Most roots (start-up symbols,
// bindings of values marked already) need nothing: they are settled here,
// without a call.
inline void mark_node(Node *root) {
    if (root && !node_is_marked(root))
        mark_unmarked_node(root);
}
// Inspection for tests: the counters agree with the segments and the free
// list, no collector bit is left set, and every node has a valid tag.
bool verify_heap();

// Whether the next allocation is sure to be taken from the free list as it
// stands, with no collection first.
inline bool allocation_cannot_collect() {
#ifdef ORVEL_GC_STRESS
    if (gc_stress_active)
        return false;
#endif
    return free_list != nullptr;
}

// Unlinks the head of a non-empty free list: its left cell and collector bits
// are already clear (a new segment is zero-filled, the sweep clears what it
// frees).
inline Node *take_free_node(NodeType tag) {
    Node *node = free_list;
    free_list = node->right;
    --free_count;
    node->tag = tag;
    node->right = nullptr;
    return node;
}

inline Node *new_node(NodeType tag) {
    if (allocation_cannot_collect())
        return take_free_node(tag);
    return new_node_collecting(tag);
}

// Typed constructors.  Node arguments are protected across the allocation.
// new_cons and new_int take the head of the free list in line when no
// collection can run first; otherwise their out-of-line halves protect what
// they hold and go through new_node_collecting.  Either way the node is the
// one new_node would give.
Node *new_cons_collecting(Node *car, Node *cdr);
Node *new_int_collecting(int value);
inline Node *new_cons(Node *car, Node *cdr) {
    if (allocation_cannot_collect()) [[likely]] {
        Node *cons = take_free_node(LIST);
        cons->car = car;
        cons->cdr = cdr;
        return cons;
    }
    return new_cons_collecting(car, cdr);
}
// Stored modulo 65536 as signed 16-bit.
inline Node *new_int(int value) {
    if (allocation_cannot_collect()) [[likely]] {
        Node *node = take_free_node(INT);
        node->int_value = static_cast<std::int16_t>(value);
        return node;
    }
    return new_int_collecting(value);
}
Node *new_string(const char *text);        // owned copy of the text
Node *new_static_string(const char *text); // text used in place, never released
Node *new_fptr(std::FILE *file);           // FILE_INPUT

// A list built front to back: a fresh cons holding value is linked after
// *tail, or becomes the list in head while it is empty, and is the new tail.
// head (a protected cell of the caller) keeps the list alive; returns the cons.
Node *append_new_cell(ProtectCell &head, Node **tail, Node *value);

// ---- Stores into existing conses ------------------------------------------
// An index over a list (see ListFlag) is valid only while the list stays as
// it was when the index was made or last updated.  Every store into a cons
// that may already belong to a list goes through these two routines.
void mark_list_indexes_stale(std::uint8_t flags); // every index named in flags
inline void set_car(Node *cons, Node *value) {
    if (cons->list_flags) [[unlikely]]
        mark_list_indexes_stale(cons->list_flags);
    cons->car = value;
}
inline void set_cdr(Node *cons, Node *value) {
    if (cons->list_flags) [[unlikely]]
        mark_list_indexes_stale(cons->list_flags);
    cons->cdr = value;
}
// Once per collection, after marking and before the sweep: an index any of
// whose conses is no longer reached is stale, since the sweep frees them and
// their addresses may be used again for other lists.
void check_list_indexes_after_marking();
// The object system's remembered lookups (LIST_IN_CLASS_LOOKUPS), installed
// with it at start-up; NULL while there is none.
extern void (*class_lookups_stale_hook)();
extern void (*class_lookups_check_hook)();

// ---- Argument cells -----------------------------------------------------
// The argument list of a call whose function uses it only while it runs (a
// built-in flagged SUBR_ARGS_TRANSIENT, or a lambda, whose formals take the
// values) is built of cells of a fixed area, used as a stack, instead of heap
// conses: most calls then allocate no node for their arguments, and the
// collector runs that much less often.  A cell is a LIST record outside every
// segment.  The area is obtained once, by the first init_memory; when it
// cannot be had, or a list would pass its end, heap conses are used as
// before, so nothing but speed depends on it.
constexpr long ARGUMENT_CELL_COUNT = 1L << 16;
extern Node *argument_cells; // the area, or NULL when it could not be had
extern long argument_top;    // cells in use, from the area's start
inline bool is_argument_cell(const Node *n) {
    auto at = reinterpret_cast<std::uintptr_t>(n);
    auto start = reinterpret_cast<std::uintptr_t>(argument_cells);
    return argument_cells &&
           at - start < static_cast<std::uintptr_t>(ARGUMENT_CELL_COUNT) * sizeof(Node);
}
// A heap list of the elements of list from its first argument cell on, with
// the heap conses it may end in shared; a list without argument cells is
// returned as it is.  For a binding that outlives the call (&rest).
Node *heap_copy_of_arguments(Node *list);
void init_argument_cells();      // by init_memory: obtains the area once, empties it
void mark_argument_cells();      // collector roots: the cells in use
void clear_argument_cell_bits(); // after the sweep

// ---- Static nodes ---------------------------------------------------------
// The nodes start-up makes (the built-ins' symbols, print names and SUBR
// nodes, the oblist's conses, the start-up symbols and classes) live as long
// as the run and are reached by every collection.  They are taken from a
// fixed area outside every segment instead of the heap, so the segments hold
// only the program's data and a program's first collections come that much
// later.  The area's nodes count as marked for good and are never swept or
// freed; the heap nodes held in their cells (a symbol's value may be a heap
// node) are collector roots, found by comparing the area with a copy of it
// (see mark_static_nodes), so a store into the area needs no routine of its
// own; stores into its conses go through set_car and set_cdr as for any
// cons.  The area is obtained once, by the first init_memory, and refilled by
// each start-up; when it cannot be had, or start-up makes more nodes than it
// holds, the rest come from the heap as before, so nothing but speed depends
// on it.
constexpr long STATIC_NODE_COUNT = 2048;
extern Node *static_nodes;        // the area, or NULL when it could not be had
extern long static_node_top;      // nodes in use, from the area's start
extern bool static_nodes_filling; // between begin_static_nodes and end_static_nodes
// The FPTR nodes of the area (the console's streams) lie at the indexes from
// static_file_nodes_from up to static_file_nodes_to: close_open_files looks
// there only.  Both are 0 when there is none.
extern long static_file_nodes_from;
extern long static_file_nodes_to;
// Whether n is a node of the area (taken or not): such a node, once taken,
// counts as marked in every collection.
inline bool is_static_node(const Node *n) {
    auto at = reinterpret_cast<std::uintptr_t>(n);
    auto start = reinterpret_cast<std::uintptr_t>(static_nodes);
    return static_nodes &&
           at - start < static_cast<std::uintptr_t>(STATIC_NODE_COUNT) * sizeof(Node);
}
void init_static_nodes(); // by init_memory: obtains the area once, empties it
// Start-up allocates from the area between these two calls; begin only on a
// heap that has no segment yet (right after init_memory).  While the fill
// lasts the free list is the area's, and free_count means nothing.
void begin_static_nodes();
void end_static_nodes();
// Collector roots: the heap nodes held in the cells of the area's nodes.
void mark_static_nodes();
// Whether the area may be compared with its copy by 32-byte vectors where
// the processor has them (true), or only by library compares; both find the
// same changes, and tests run each.
extern bool static_area_by_vectors;

// ---- Files of FPTR nodes ------------------------------------------------
// Closes the node's file and leaves the node closed (file NULL).  The
// process's own standard streams stay open for later output.  False when the
// file was opened for output and a write to it or the final flush failed:
// its text is incomplete.
bool close_fptr_file(Node *fptr);
// Set when an output file closed by the collector or by close_open_files
// lost text; nobody could be told at that moment.
extern bool file_output_lost;
// Closes every file still open in a node, at the end of the run (the
// process's own streams stay open).
void close_open_files();

// Fast type tests; NIL is of no type.
inline bool is_cons(const Node *n) {
    return n && n->tag == LIST;
}
inline bool is_symbol(const Node *n) {
    return n && n->tag == SYM;
}
inline bool is_int(const Node *n) {
    return n && n->tag == INT;
}
inline bool is_string(const Node *n) {
    return n && n->tag == STR;
}
inline bool is_object(const Node *n) {
    return n && n->tag == OBJ;
}
inline bool is_fptr(const Node *n) {
    return n && n->tag == FPTR;
}

// ---- Native stack guard -----------------------------------------------
// Recursion over user data (reading, printing, comparing) and in user code
// checks this guard; when the native stack is nearly used up the operation
// is abandoned with the abort "stack overflow" (no break loop: a break loop
// at that depth would have no stack left to work with).
extern std::uintptr_t stack_limit_address; // lowest frame address allowed
extern std::uintptr_t break_limit_address; // lowest frame address for a break loop
// Sets both limits from the calling thread's stack bounds, keeping a fixed
// reserve for unwinding and error reports; called by init_memory.
void init_stack_guard();
// Runs body(argc, argv) on a thread with a stack of a size of the
// interpreter's own choosing, whatever stack limit and environment the
// process started with, and returns its result.
int run_on_interpreter_stack(int (*body)(int, char **), int argc, char **argv);
[[noreturn]] void report_stack_overflow();
// Whether the native stack still has room for a break loop.
inline bool native_stack_allows_break() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) >= break_limit_address;
}
inline void check_native_stack() {
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stack_limit_address)
        report_stack_overflow();
}

// ---- Symbols ----------------------------------------------------------
// Global handles of the start-up symbols, compared by identity.
extern Node *oblist_symbol;  // *oblist*: its value is the sorted oblist
extern Node *unbound_marker; // *unbound*
extern Node *true_symbol;    // t
extern Node *quote_symbol;
extern Node *function_symbol;
extern Node *backquote_symbol;
extern Node *comma_symbol;
extern Node *comma_at_symbol;
extern Node *lambda_symbol;
extern Node *macro_symbol;
extern Node *eql_symbol;
extern Node *continue_symbol;
extern Node *quit_symbol;
extern Node *car_symbol;
extern Node *cdr_symbol;
extern Node *get_symbol;
extern Node *symbol_value_symbol;
extern Node *symbol_plist_symbol;
extern Node *test_keyword;           // :test
extern Node *test_not_keyword;       // :test-not
extern Node *optional_marker;        // &optional
extern Node *rest_marker;            // &rest
extern Node *aux_marker;             // &aux
extern Node *standard_input_symbol;  // *standard-input*
extern Node *standard_output_symbol; // *standard-output*
extern Node *evalhook_symbol;
extern Node *applyhook_symbol;
extern Node *tracenable_symbol;
extern Node *tracelimit_symbol;
extern Node *breakenable_symbol;
extern Node *type_symbols[NODE_TYPE_LIMIT]; // SUBR..FPTR by tag; [0] unused

// The name text must stay valid while these allocate (for kind 1, for good).
Node *make_symbol(const char *name, int kind); // not interned
Node *intern(const char *name, int kind);      // NIL for "nil"
Node *intern_static(const char *name);
inline const char *symbol_name(const Node *sym) {
    return sym->sym_info->car->string_text;
}
inline std::uint32_t name_prefix_of(const char *name) {
    std::uint32_t prefix = 0;
    for (int i = 0; i < 4; ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        prefix = prefix << 8 | byte;
        if (!byte)
            return prefix << 8 * (3 - i);
    }
    return prefix;
}
inline bool is_keyword(const Node *n) {
    return is_symbol(n) && (n->sym_flags & SYM_KEYWORD);
}

// Property lists: (indicator value indicator value ...).  The walk is inline:
// get and setf of a property make it once per call.
inline Node *find_property(Node *sym, Node *indicator) { // cons holding the value, or NIL
    for (Node *pair = sym->sym_info->cdr; is_cons(pair) && is_cons(pair->cdr);
         pair = pair->cdr->cdr) {
        if (pair->car == indicator)
            return pair->cdr;
    }
    return nullptr;
}
inline Node *get_property(Node *sym, Node *indicator) {
    Node *cell = find_property(sym, indicator);
    return cell ? cell->car : nullptr;
}
// A new pair (indicator value) in front of the list, whatever it holds; may
// collect.
void add_property(Node *sym, Node *value, Node *indicator);
inline void put_property(Node *sym, Node *value, Node *indicator) {
    if (Node *cell = find_property(sym, indicator))
        set_car(cell, value);
    else
        add_property(sym, value, indicator);
}

// What evaluate must look at besides the form, an Attention: nonzero while
// an interrupt is pending, *evalhook* has a value, or a method may see
// object variables (see refresh_evaluation_attention in the evaluator).  The
// interrupt handler sets it with interrupt_requested.  While it is
// ATTENTION_NONE, a symbol's value cell is its value for every evaluation.
extern volatile std::sig_atomic_t evaluation_attention;
enum Attention : int {
    ATTENTION_NONE = 0,
    ATTENTION_METHOD = 1, // self is an object, and nothing else needs attention
    ATTENTION_FULL = 2,   // a hook, an interrupt, or a variable hook without a self symbol
};
// An object stored into a watched symbol: a hook that is not nil, or self
// while a method runs.
void note_object_store(Node *symbol);
// Recomputes evaluation_attention from the state it summarises, and marks
// the symbols it depends on SYM_WATCHED; called at start-up, after every
// store into a watched symbol and whenever the interrupt flag or the object
// system's hooks change.
void refresh_evaluation_attention();
// Every store into a symbol's value cell: a watched symbol refreshes the
// attention word, so the word is never stale.  An object stored into one
// needs attention whatever the rest is, which spares the recomputation when
// a method is entered.
inline void set_symbol_value(Node *symbol, Node *value) {
    symbol->value = value;
    if (symbol->sym_flags & SYM_WATCHED) [[unlikely]] {
        if (is_object(value))
            note_object_store(symbol);
        else
            refresh_evaluation_attention();
    }
}

Node *find_property(Node *sym, Node *indicator); // cons holding the value, or NIL
Node *get_property(Node *sym, Node *indicator);
void put_property(Node *sym, Node *value, Node *indicator);
void remove_property(Node *sym, Node *indicator);

bool is_eq(const Node *a, const Node *b);
bool is_eql(const Node *a, const Node *b);
bool is_equal(const Node *a, const Node *b);

// The interpreter's own table of interned symbols, sorted by print name: the
// value of *oblist* while no program has set or bound it (see intern).
extern Node *symbol_table;
// Collector roots of this module: *oblist*, the own table and every global
// symbol handle.  init_memory clears them all: none may point into a heap
// that is given back.
void mark_symbol_roots();
void clear_symbol_roots(); // also drops the oblist index (see below)

// ---- The oblist index ---------------------------------------------------
// A sorted vector of the conses of one list of symbols, by which intern
// finds a name, or the member a new symbol goes after, by binary search
// instead of a walk from the list's head.  It describes the list only while
// that list is exactly as intern left it (see ListFlag and set_car).

// Compares a symbol's print name with a name whose prefix is given, in the
// order of the oblist: negative, zero or positive as strcmp.
inline int compare_symbol_name(const Node *symbol, const char *name, std::uint32_t prefix) {
    if (symbol->name_prefix != prefix)
        return symbol->name_prefix < prefix ? -1 : 1;
    // A prefix that holds the end of the name is the whole name.
    if ((prefix & 0xff) == 0)
        return 0;
    return std::strcmp(symbol_name(symbol) + 4, name + 4);
}
// Whether the index describes the list whose first cons is list, building it
// afresh when it is stale or describes another list and list is a proper,
// sorted list of symbols in heap conses (NIL included).  False when it
// cannot be had: the caller walks the list.
bool oblist_index_covers(Node *list);
// The position of the first member not less than name (the count when there
// is none), and the cons there, or at position - 1, or NIL off either end.
long oblist_index_search(const char *name, std::uint32_t prefix);
Node *oblist_index_cons(long position);
// entry, a fresh cons, has been linked into the list at position (after the
// cons at position - 1, or as the new first cons); head is the list's first
// cons now.  Keeps the index in step, or drops it when it cannot grow.
void oblist_index_insert(long position, Node *entry, Node *head);
void clear_oblist_index();
void check_oblist_index_after_marking();
void mark_oblist_index_stale();

// First symbol set-up step, right after init_memory: *oblist* and *unbound*.
void init_symbols();
// The remaining start-up symbols, in their fixed order, with their values;
// run after the built-ins are installed.
void init_startup_symbols();

} // namespace orvel
