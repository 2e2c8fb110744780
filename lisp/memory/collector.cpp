// Node heap: segments, the free list and the pointer-reversing mark-and-sweep collector.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "memory/memory.h"

namespace orvel {

// A block of nodes obtained at once, zero-filled, never returned.  The nodes
// follow the header in the same block.
struct Segment {
    long node_count; // nodes in this block
    Segment *next;   // older segment
};
static_assert(sizeof(Segment) % alignof(Node) == 0, "nodes follow the segment header");

static inline Node *segment_nodes(Segment *segment) {
    return reinterpret_cast<Node *>(segment + 1);
}

Node *free_list = nullptr;
static Segment *segment_list = nullptr; // newest segment first
long segment_size = 1000;
long node_count = 0;
long free_count = 0;
long segment_count = 0;
long total_bytes = 0;
long collection_count = 0;

// The marker's two walks (below): with the window ahead or without.
template <bool Window>
static void mark_from(Node *root);

ProtectCell *protect_top = nullptr;

#ifdef ORVEL_GC_STRESS
bool gc_stress_active = true;
#else
bool gc_stress_active = false;
#endif

// The process's own standard streams are never closed by the collector:
// later output (statistics, reports) still goes to them.
static inline bool is_process_stream(std::FILE *file) {
    return file == stdin || file == stdout || file == stderr;
}

// Gives back what a dead node holds outside the heap: an owned string's
// space, or its file (closed).  False when closing lost written output.
static bool release_node(Node *node) {
    if (node->tag == STR && node->string_kind == STRING_OWNED && node->string_text) {
        free_string(node->string_text);
        node->string_text = nullptr;
    } else if (node->tag == FPTR && node->file) {
        return close_fptr_file(node);
    }
    return true;
}

// Gives a previous heap back before a fresh start.  The program initialises
// once; only tests start over, and they must not leak the old heap.
static void release_heap() {
    for (long i = 0; i < static_node_top; ++i)
        release_node(&static_nodes[i]);
    while (segment_list) {
        Segment *segment = segment_list;
        Node *node = segment_nodes(segment);
        for (long i = 0; i < segment->node_count; ++i)
            release_node(&node[i]); // a fresh start: output lost earlier is not reported
        segment_list = segment->next;
        std::free(segment);
    }
}

void init_memory() {
    release_heap();
    segment_size = 1000;
    total_bytes = node_count = segment_count = free_count = collection_count = 0;
    free_list = nullptr;
    segment_list = nullptr;
    mark_unmarked_node = mark_from<false>;
    clear_symbol_roots();
    clear_bindings();
    protect_top = nullptr;
    file_output_lost = false;
    init_argument_cells();
    init_static_nodes();
    init_stack_guard();
    // Lookups remembered over the old heap name nodes that are gone.
    if (class_lookups_stale_hook)
        class_lookups_stale_hook();
}

// Growth of a heap that an allocation found full.  The collection has already
// added one segment when nothing came free; a heap of more than three
// segments that is still more than three quarters full grows further, by
// enough segments of segment_size nodes to make a quarter of it free (as far
// as the ceiling allows).  So the number of full collections while a large
// structure is built grows with the logarithm of its size, not linearly;
// small heaps keep their one-segment steps.
static void grow_full_heap() {
    if (segment_count <= 3 || segment_size <= 0 || free_count * 4 >= node_count)
        return;
    long wanted = (node_count - 4 * free_count + 3 * segment_size - 1) / (3 * segment_size);
    while (wanted-- > 0 && free_count * 4 < node_count)
        if (!add_segment())
            return;
}

Node *new_node_collecting(NodeType tag) {
    // Start-up takes the static area's nodes while it has any; they are
    // never freed, so no collection needs to run for them.
    if (static_nodes_filling && free_list) [[unlikely]]
        return take_free_node(tag);
#ifdef ORVEL_GC_STRESS
    if (gc_stress_active)
        collect_garbage();
#endif
    if (!free_list) {
        collect_garbage();
        grow_full_heap();
        if (!free_list)
            lisp_abort("insufficient node space");
    }
    return take_free_node(tag);
}

// A tag outside 1..8 met while marking means the heap is corrupt: stop at once.
[[noreturn]] static void corrupt_heap(const char *scan, int tag) {
    std::printf("bad node type (%d) found during %s scan\n", tag, scan);
    std::fflush(stdout);
    std::exit(2); // distinct from the statuses of a normal run (0) and a failed start (1)
}

// What the marker does with a node of each tag: walk its two cells (LIST,
// SYM, OBJ), mark it alone (the tags whose cells hold no node), or stop on
// a corrupt tag (FREE and every value from NODE_TYPE_LIMIT up).
enum MarkClass : std::uint8_t {
    MARK_CORRUPT = 0,
    MARK_LEAF = 1,
    MARK_WALK = 2,
};

static constexpr std::array<std::uint8_t, 256> mark_classes = [] {
    std::array<std::uint8_t, 256> classes{}; // MARK_CORRUPT
    for (NodeType leaf : {SUBR, FSUBR, INT, STR, FPTR})
        classes[leaf] = MARK_LEAF;
    for (NodeType walked : {LIST, SYM, OBJ})
        classes[walked] = MARK_WALK;
    return classes;
}();

static inline std::uint8_t mark_class(const Node *n) {
    return mark_classes[n->tag];
}

static inline bool is_marked(const Node *n) {
    return node_is_marked(n);
}

// The first look at a node the walk reaches unmarked: a corrupt tag stops
// the program; otherwise the node is marked and its class returned.
static inline std::uint8_t mark_reached(Node *n) {
    std::uint8_t mark_as = mark_class(n);
    if (mark_as == MARK_CORRUPT)
        corrupt_heap("left", n->tag);
    n->gc_bits |= GC_MARK;
    return mark_as;
}

// A cell whose content needs no walk of its own: NIL, a node marked
// already, or a node without pointers, which is marked here.  False for an
// unmarked node that holds pointers or has a corrupt tag: the walk must go
// there (and reports the tag when it arrives).  A node without pointers has
// nothing below it, so marking it before or after its elder siblings'
// subtrees makes no difference.
static inline bool settle_cell(Node *child) {
    if (!child || is_marked(child))
        return true;
    if (mark_class(child) != MARK_LEAF)
        return false;
    child->gc_bits |= GC_MARK;
    return true;
}

// Depth-first walk, car before cdr, in constant space.  While a node is on
// the path from the root, one of its cells holds the link to its parent
// instead of its child: the left cell when GC_LEFT is set, the right cell
// otherwise.  Every reversed cell is restored on the way back.  Cells that
// need no walk (settle_cell) are dealt with in place, without a reversal.
// The root is unmarked.
// In line in each walk that calls it, as when there was one walk: a call
// would make each walk save registers for it on every root.
[[gnu::always_inline]] static inline void mark_by_reversal(Node *current) {
    Node *parent = nullptr;
    for (;;) {
        // Advance as far as unmarked nodes lead.
        while (!is_marked(current)) {
            if (mark_reached(current) == MARK_LEAF)
                break;
            if (!settle_cell(current->left)) {
                current->gc_bits |= GC_LEFT;
                Node *child = current->left;
                current->left = parent;
                parent = current;
                current = child;
            } else if (!settle_cell(current->right)) {
                current->gc_bits &= static_cast<std::uint8_t>(~GC_LEFT);
                Node *child = current->right;
                current->right = parent;
                parent = current;
                current = child;
            } else {
                break;
            }
        }
        // Retreat until a parent still has its right subtree to walk.
        for (;;) {
            if (!parent)
                return;
            if (parent->gc_bits & GC_LEFT) {
                Node *back = parent->left;
                parent->left = current;
                if (mark_class(parent) != MARK_WALK) // cannot happen: checked on arrival
                    corrupt_heap("right", parent->tag);
                if (!settle_cell(parent->right)) {
                    parent->gc_bits &= static_cast<std::uint8_t>(~GC_LEFT);
                    current = parent->right;
                    parent->right = back;
                    break; // walk the right subtree
                }
                current = parent;
                parent = back;
            } else {
                Node *back = parent->right;
                parent->right = current;
                current = parent;
                parent = back;
            }
        }
    }
}

// Right cells whose walk waits until the left subtree beside them is
// marked.  Fixed in size and obtained with the program; when it is full,
// the left subtree is marked by pointer reversal instead, so data of any
// depth is marked in this space and no more.
static constexpr std::size_t mark_stack_size = 1024;
static Node *mark_stack[mark_stack_size];

// A chain of right cells (a list) is walked one node at a time, each found
// only when the one before has arrived, so a list whose conses are spread
// over the heap would wait for each in turn.  Conses made one after another
// with garbage between them lie at steps of a few hundred bytes, mostly in
// one direction and often at the same step again; so the nodes at one to
// four times the last step further on are fetched early.  A wrong guess
// costs a fetch and nothing else (a prefetch never faults).
static constexpr int mark_prefetch_steps = 4;

// Always in line: left as a call, the compiler may take a routine that only
// prefetches for one without effect and drop the call.
[[gnu::always_inline]] static inline void prefetch_along_chain(const Node *from, const Node *next) {
    auto at = reinterpret_cast<std::uintptr_t>(next);
    std::uintptr_t step = at - reinterpret_cast<std::uintptr_t>(from);
    for (int k = 1; k <= mark_prefetch_steps; ++k)
        __builtin_prefetch(
            reinterpret_cast<const void *>(at + static_cast<std::uintptr_t>(k) * step), 1);
}

// In a heap far larger than the core's own caches the guesses are not
// enough: a list built by consing onto its front while other data is made
// lies mostly in one direction through memory, a few hundred bytes to a
// kilobyte a step, each car next to its cons (most often the node just
// above it), too sparse for the machine's own fetching ahead, which follows
// dense runs only, and too irregular for guesses of the same step again.
// So in such a heap, after a sparse short step, the walk fetches the memory
// ahead of it: the lines that the step brings into a window
// mark_window_bytes ahead, in the direction of the step, so that every line
// on the way is fetched about once, the cars with the conses.  After a
// dense step (which the machine follows by itself) or a longer one it
// guesses as above.  A small heap, whose nodes the caches hold, keeps the
// guesses alone: there the window's fetches are work for nothing.  Which
// walk a heap gets is decided when it grows (add_segment sets
// mark_unmarked_node to one walk or the other), not in the walk nor for
// each root.
static constexpr std::uintptr_t cache_line_bytes = 64;
static constexpr std::uintptr_t mark_window_bytes = 1024;
static constexpr std::uintptr_t mark_near_step = 16 * cache_line_bytes; // the longest short step
static constexpr std::uintptr_t mark_dense_step = 2 * cache_line_bytes; // and the longest dense one

[[gnu::always_inline]] static inline void prefetch_window_ahead(const Node *from,
                                                                const Node *next) {
    auto at = reinterpret_cast<std::uintptr_t>(next);
    std::uintptr_t step = at - reinterpret_cast<std::uintptr_t>(from);
    std::uintptr_t first, stride, lines;
    // Longer than a dense step and no longer than a short one, up or down;
    // otherwise the guesses.
    if (step - mark_dense_step - 1 < mark_near_step - mark_dense_step) {
        first = at + mark_window_bytes;
        stride = cache_line_bytes;
        lines = step / cache_line_bytes + 1;
    } else if (0 - step - mark_dense_step - 1 < mark_near_step - mark_dense_step) {
        first = at - mark_window_bytes;
        stride = 0 - cache_line_bytes;
        lines = (0 - step) / cache_line_bytes + 1;
    } else {
        prefetch_along_chain(from, next);
        return;
    }
    for (std::uintptr_t k = 0; k < lines; ++k)
        __builtin_prefetch(reinterpret_cast<const void *>(first + k * stride), 1);
}

// The walk along a chain of right cells (a list) whose left cells need no
// walk of their own (an atom, NIL or a node marked already), the common
// shape of a long list: next is the unmarked node the last right cell holds,
// not a node without pointers, and from the node that held it.  Each node of
// the chain is marked with its left cell and the walk goes on along its
// right cell, with nothing kept and no test of a node's class made twice.
// Returns NIL when the chain ends in a cell that needs no walk, or the first
// node of it that needs the general step (a left cell to walk, or a corrupt
// tag, which that step reports), still unmarked.  Window chooses the
// window ahead over the guesses alone.
template <bool Window>
static inline Node *mark_along_chain(const Node *from, Node *next) {
    if (mark_class(next) != MARK_WALK)
        return next;
    for (;;) {
        if constexpr (Window)
            prefetch_window_ahead(from, next);
        else
            prefetch_along_chain(from, next);
        Node *left = next->left;
        if (left && !is_marked(left)) {
            if (mark_class(left) != MARK_LEAF)
                return next;
            left->gc_bits |= GC_MARK;
        }
        next->gc_bits |= GC_MARK;
        Node *right = next->right;
        if (!right || is_marked(right))
            return nullptr;
        if (std::uint8_t right_class = mark_class(right); right_class != MARK_WALK) {
            if (right_class != MARK_LEAF)
                return right;
            right->gc_bits |= GC_MARK;
            return nullptr;
        }
        from = next;
        next = right;
    }
}

// Marks everything reachable from root, car before cdr, in the order of the
// pointer-reversing walk.  A right cell is the last thing to walk below its
// node, so the walk goes on to it without keeping anything; a right cell
// waiting for a left subtree goes onto mark_stack.  Every cell holds what
// it held before once the walk is over.
template <bool Window>
static void mark_from(Node *root) {
    Node **top = mark_stack;
    Node **const full = mark_stack + mark_stack_size;
    Node *node = root; // unmarked
    for (;;) {
        if (mark_reached(node) == MARK_WALK) {
            Node *left = node->left;
            Node *right = node->right;
            bool left_settled = settle_cell(left);
            bool right_settled = settle_cell(right);
            if (!left_settled) {
                if (right_settled) {
                    node = left;
                    continue;
                }
                if (top != full) {
                    *top++ = right;
                    node = left;
                    continue;
                }
                mark_by_reversal(left);
                if (!is_marked(right)) {
                    node = right;
                    continue;
                }
            } else if (!right_settled) {
                node = mark_along_chain<Window>(node, right);
                if (node)
                    continue;
            }
        }
        // Take the newest waiting right cell still unmarked.
        do {
            if (top == mark_stack)
                return;
            node = *--top;
            // The next one to come off the stack is wanted soon.
            if (top != mark_stack)
                __builtin_prefetch(top[-1], 1);
        } while (is_marked(node));
    }
}

void (*mark_unmarked_node)(Node *root) = mark_from<false>;

// Tags of the nodes that may hold something outside the heap (string space,
// an open file), which the sweep gives back when such a node dies.
static constexpr std::array<bool, 256> holds_outside = [] {
    std::array<bool, 256> table{};
    table[STR] = table[FPTR] = true;
    return table;
}();

// What the sweep does with a node, by its tag and collector bits together
// (the index tag + 256 * gc_bits, so every value of the two bytes is in
// bounds): free it at once (SWEEP_FREE), or look again (SWEEP_OTHER: a
// marked node, or a dead one that holds something outside the heap).  One
// test in place of two for the usual node of a mostly dead segment.
enum SweepClass : std::uint8_t {
    SWEEP_FREE = 0,
    SWEEP_OTHER = 1,
};

static constexpr std::array<std::uint8_t, 65536> sweep_classes = [] {
    std::array<std::uint8_t, 65536> classes{};
    for (std::size_t head = 0; head < classes.size(); ++head) {
        std::size_t tag = head & 0xff, bits = head >> 8;
        if ((bits & GC_MARK) || holds_outside[tag])
            classes[head] = SWEEP_OTHER;
    }
    return classes;
}();

// The node's tag and collector bits as one index of sweep_classes.
static inline unsigned sweep_head(const Node *node) {
    return node->tag | static_cast<unsigned>(node->gc_bits) << 8;
}

// Out of the sweep's loop, which meets such a node seldom.
[[gnu::noinline, gnu::cold]] static void release_dead_node(Node *node) {
    if (!release_node(node))
        file_output_lost = true;
}

// How a sweep goes over the nodes, chosen by how much of the heap the last
// sweep freed (the next is likely to free about as much: a small program's
// heap is mostly garbage, a large live structure's mostly marked).
// Counting costs an instruction for each node counted, so a sweep counts
// the nodes of the kind it expects fewer of, and the others follow from
// each segment's size; a marked node is counted more cheaply than a freed
// one.  Only the sweep's speed depends on the choice (measured on the
// workloads in bench/lisp).
enum SweepMode : std::uint8_t {
    SWEEP_MOSTLY_DEAD, // more than 4/5 freed: one test a node (sweep_classes), marked counted
    SWEEP_MIXED,       // 2/5 to 4/5 freed: the mark tested first, marked counted
    SWEEP_MOSTLY_LIVE, // the rest: the mark tested first, freed counted
};

static SweepMode sweep_mode_for(long freed, long nodes) {
    if (freed * 5 > nodes * 4)
        return SWEEP_MOSTLY_DEAD;
    return freed * 5 > nodes * 2 ? SWEEP_MIXED : SWEEP_MOSTLY_LIVE;
}

// Sweeps every segment onto the free list and returns how many nodes it
// freed.
template <SweepMode Mode>
static long sweep_all_segments() {
    constexpr bool count_marked = Mode != SWEEP_MOSTLY_LIVE;
#if defined(__GNUC__) && defined(__SSE2__)
    // The zero that clears a free node's head and left cell is held in one
    // register for the whole sweep: written as a plain clear, it is made
    // afresh for every node.
    using ClearWords [[gnu::vector_size(16)]] = long long;
    static_assert(sizeof(ClearWords) == offsetof(Node, right), "head and left cell");
    ClearWords zero = {0, 0};
    asm("" : "+x"(zero)); // opaque, so it stays in its register
    auto clear_head = [&zero](Node *node) {
        std::memcpy(static_cast<void *>(node), &zero, sizeof zero);
    };
#else
    auto clear_head = [](Node *node) {
        std::memset(static_cast<void *>(node), 0, offsetof(Node, right));
    };
#endif
    Node *list = nullptr;
    long freed = 0;
    for (Segment *segment = segment_list; segment; segment = segment->next) {
        Node *node = segment_nodes(segment);
        Node *const end = node + segment->node_count;
        long counted = 0;
#pragma GCC unroll 4
        for (; node != end; ++node) {
            if constexpr (Mode == SWEEP_MOSTLY_DEAD) {
                unsigned head = sweep_head(node);
                if (sweep_classes[head] != SWEEP_FREE) [[unlikely]] {
                    if (head & GC_MARK << 8) {
                        node->gc_bits = 0;
                        ++counted;
                        continue;
                    }
                    release_dead_node(node);
                }
            } else {
                if (node->gc_bits & GC_MARK) {
                    node->gc_bits = 0;
                    if constexpr (count_marked)
                        ++counted;
                    continue;
                }
                if (holds_outside[node->tag]) [[unlikely]]
                    release_dead_node(node);
            }
            // A free node's head (tag FREE, gc_bits, its flag byte and the
            // name prefix) and its left cell (NIL) are all zero.
            clear_head(node);
            node->right = list;
            list = node;
            if constexpr (!count_marked)
                ++counted;
        }
        freed += count_marked ? segment->node_count - counted : counted;
    }
    free_list = list;
    return freed;
}

static SweepMode sweep_mode = SWEEP_MOSTLY_DEAD;

// Rebuilds the free list from every unmarked node, segment by segment from
// the newest and upwards through each: the last free node of the oldest
// segment ends at its head.  Marked nodes only lose their flag bits.
static void sweep_segments() {
    long freed = sweep_mode == SWEEP_MOSTLY_DEAD ? sweep_all_segments<SWEEP_MOSTLY_DEAD>()
                 : sweep_mode == SWEEP_MIXED     ? sweep_all_segments<SWEEP_MIXED>()
                                                 : sweep_all_segments<SWEEP_MOSTLY_LIVE>();
    free_count = freed;
    sweep_mode = sweep_mode_for(freed, node_count);
}

void collect_garbage() {
    end_static_nodes(); // the sweep below rebuilds the heap's own free list
    mark_symbol_roots();
    mark_binding_roots();
    mark_trace_roots();
    for (ProtectCell *cell = protect_top; cell; cell = cell->next)
        mark_node(cell->value);
    mark_argument_cells();
    mark_static_nodes();
    check_list_indexes_after_marking();
    sweep_segments();
    clear_argument_cell_bits();
    if (!free_list)
        add_segment();
    ++collection_count;
}

bool add_segment() {
    // A size of 0 or below, or one no single request can hold, fails like a
    // refused request: the heap stays as it was.
    if (segment_size <= 0)
        return false;
    auto count = static_cast<std::size_t>(segment_size);
    if (count > (SIZE_MAX - sizeof(Segment)) / sizeof(Node))
        return false;
    // The heap has a ceiling of its own.  A host that overcommits memory
    // never refuses a request, so without it a runaway (a list printed into
    // itself, a huge expand) would grow until the system kills the process;
    // with it the request is refused and allocation ends, as on a small
    // machine, in "insufficient node space".
    if (node_count + segment_size > max_heap_nodes)
        return false;
    std::size_t bytes = sizeof(Segment) + count * sizeof(Node);
    auto *segment = static_cast<Segment *>(system_allocate(bytes, true));
    if (!segment)
        return false;
    segment->node_count = segment_size;
    segment->next = segment_list;
    segment_list = segment;
    Node *node = segment_nodes(segment);
    for (std::size_t i = 0; i < count; ++i) {
        node[i].right = free_list;
        free_list = &node[i];
    }
    total_bytes += static_cast<long>(bytes);
    node_count += segment_size;
    free_count += segment_size;
    ++segment_count;
    mark_unmarked_node = node_count > mark_window_heap_nodes ? mark_from<true> : mark_from<false>;
    return true;
}

// Nodes, Free nodes and Segments count the heap's segments only, Total their
// bytes, string space and the trace stack: the static area of the start-up
// nodes and the argument cells are in none of them.
void print_memory_stats() {
    std::printf("Nodes:       %ld\n", node_count);
    std::printf("Free nodes:  %ld\n", free_count);
    std::printf("Segments:    %ld\n", segment_count);
    std::printf("Allocate:    %ld\n", segment_size);
    std::printf("Total:       %ld\n", total_bytes);
    std::printf("Collections: %ld\n", collection_count);
}

bool verify_heap() {
    long nodes = 0, segments = 0, free_nodes = 0;
    for (long i = 0; i < static_node_top; ++i) {
        const Node &node = static_nodes[i];
        if (node.gc_bits != GC_MARK || node.tag == FREE || node.tag >= NODE_TYPE_LIMIT)
            return false;
    }
    for (Segment *segment = segment_list; segment; segment = segment->next) {
        ++segments;
        nodes += segment->node_count;
        Node *node = segment_nodes(segment);
        for (long i = 0; i < segment->node_count; ++i) {
            if (node[i].gc_bits != 0 || node[i].tag >= NODE_TYPE_LIMIT)
                return false;
            if (node[i].tag == FREE && node[i].left)
                return false;
        }
    }
    for (Node *node = free_list; node; node = node->right) {
        if (node->tag != FREE || ++free_nodes > nodes)
            return false;
    }
    return nodes == node_count && segments == segment_count && free_nodes == free_count;
}

// ---- Typed constructors -----------------------------------------------

Node *new_cons_collecting(Node *car, Node *cdr) {
    ProtectCell keep_car, keep_cdr;
    ProtectScope scope(keep_car, keep_cdr);
    keep_car.value = car;
    keep_cdr.value = cdr;
    Node *cons = new_node_collecting(LIST);
    cons->car = keep_car.value;
    cons->cdr = keep_cdr.value;
    return cons;
}

Node *append_new_cell(ProtectCell &head, Node **tail, Node *value) {
    Node *cell = new_cons(value, nullptr);
    if (*tail)
        (*tail)->cdr = cell;
    else
        head.value = cell;
    *tail = cell;
    return cell;
}

Node *new_int_collecting(int value) {
    Node *node = new_node_collecting(INT);
    node->int_value = static_cast<std::int16_t>(value);
    return node;
}

Node *new_string(const char *text) {
    ProtectCell keep;
    ProtectScope scope(keep);
    keep.value = new_node(STR);
    // The node is still textless (NULL) while copy_string may collect.
    keep.value->string_kind = STRING_OWNED;
    keep.value->string_text = copy_string(text);
    return keep.value;
}

Node *new_static_string(const char *text) {
    Node *node = new_node(STR);
    node->string_kind = STRING_STATIC;
    node->string_text = const_cast<char *>(text);
    return node;
}

Node *new_fptr(std::FILE *file) {
    Node *node = new_node(FPTR);
    node->file = file;
    node->saved_char = 0;
    node->file_mode = FILE_INPUT;
    return node;
}

// ---- Files of FPTR nodes ----------------------------------------------

bool file_output_lost = false;

bool close_fptr_file(Node *fptr) {
    std::FILE *file = fptr->file;
    fptr->file = nullptr;
    fptr->saved_char = 0;
    if (!file || is_process_stream(file))
        return true;
    // A write that failed earlier (a buffer flushed to a full disk) leaves
    // the error indicator set even when the final flush succeeds.
    bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0)
        failed = true;
    return !(failed && fptr->file_mode == FILE_OUTPUT);
}

static void close_node_file(Node *node) {
    if (node->tag == FPTR && node->file && !is_process_stream(node->file) && !close_fptr_file(node))
        file_output_lost = true;
}

void close_open_files() {
    for (long i = static_file_nodes_from; i < static_file_nodes_to; ++i)
        close_node_file(&static_nodes[i]);
    for (Segment *segment = segment_list; segment; segment = segment->next) {
        Node *node = segment_nodes(segment);
        for (long i = 0; i < segment->node_count; ++i)
            close_node_file(&node[i]);
    }
}

} // namespace orvel
