// Node heap: segments, the free list, string space and the pointer-reversing mark-and-sweep
// collector.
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

Node *binding_list = nullptr;
Node *pending_bindings = nullptr;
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
    clear_symbol_roots();
    binding_list = pending_bindings = nullptr;
    protect_top = nullptr;
    file_output_lost = false;
    init_argument_cells();
    init_stack_guard();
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

Node *new_node(NodeType tag) {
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
    Node *node = free_list;
    free_list = node->right;
    --free_count;
    node->tag = tag;
    node->right = nullptr;
    return node;
}

char *new_string_space(long n) {
    auto size = static_cast<std::size_t>(n) + 1;
    char *space = static_cast<char *>(system_allocate(size, false));
    if (!space) {
        collect_garbage();
        space = static_cast<char *>(system_allocate(size, false));
        if (!space)
            lisp_error("insufficient string space");
    }
    total_bytes += n + 1;
    return space;
}

char *copy_string(const char *text) {
    long length = static_cast<long>(std::strlen(text));
    char *space = new_string_space(length);
    std::memcpy(space, text, static_cast<std::size_t>(length) + 1);
    return space;
}

void free_string(char *text) {
    total_bytes -= static_cast<long>(std::strlen(text)) + 1;
    std::free(text);
}

// A tag outside 1..8 met while marking means the heap is corrupt: stop at once.
[[noreturn]] static void corrupt_heap(const char *scan, int tag) {
    std::printf("bad node type (%d) found during %s scan\n", tag, scan);
    std::fflush(stdout);
    std::exit(2); // distinct from the statuses of a normal run (0) and a failed start (1)
}

static inline bool holds_pointers(const Node *n) {
    return n->tag == LIST || n->tag == SYM || n->tag == OBJ;
}

static inline bool left_check(const Node *n) {
    if (n->tag == FREE || n->tag >= NODE_TYPE_LIMIT)
        corrupt_heap("left", n->tag);
    return holds_pointers(n) && n->left;
}

static inline bool right_check(const Node *n) {
    if (n->tag == FREE || n->tag >= NODE_TYPE_LIMIT)
        corrupt_heap("right", n->tag);
    return holds_pointers(n) && n->right;
}

// Depth-first walk, car before cdr, in constant space.  While a node is on
// the path from the root, one of its cells holds the link to its parent
// instead of its child: the left cell when GC_LEFT is set, the right cell
// otherwise.  Every reversed cell is restored on the way back.
void mark_node(Node *root) {
    if (!root)
        return;
    Node *current = root;
    Node *parent = nullptr;
    for (;;) {
        // Advance as far as unmarked nodes lead.
        while (!(current->gc_bits & GC_MARK)) {
            current->gc_bits |= GC_MARK;
            if (left_check(current)) {
                current->gc_bits |= GC_LEFT;
                Node *child = current->left;
                current->left = parent;
                parent = current;
                current = child;
            } else if (right_check(current)) {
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
                if (right_check(parent)) {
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

static void sweep_segments() {
    free_list = nullptr;
    free_count = 0;
    for (Segment *segment = segment_list; segment; segment = segment->next) {
        Node *node = segment_nodes(segment);
        Node *end = node + segment->node_count;
        for (; node != end; ++node) {
            if (node->gc_bits & GC_MARK) {
                node->gc_bits = 0;
                continue;
            }
            if (!release_node(node))
                file_output_lost = true;
            node->tag = FREE;
            node->gc_bits = 0;
            node->file_mode = FILE_INPUT;
            node->left = nullptr;
            node->right = free_list;
            free_list = node;
            ++free_count;
        }
    }
}

void collect_garbage() {
    mark_symbol_roots();
    mark_node(binding_list);
    mark_node(pending_bindings);
    for (ProtectCell *cell = protect_top; cell; cell = cell->next)
        mark_node(cell->value);
    mark_argument_cells();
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
    return true;
}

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

Node *new_cons(Node *car, Node *cdr) {
    ProtectCell keep_car, keep_cdr;
    ProtectScope scope(keep_car, keep_cdr);
    keep_car.value = car;
    keep_cdr.value = cdr;
    Node *cons = new_node(LIST);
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

Node *new_int(int value) {
    Node *node = new_node(INT);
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

void close_open_files() {
    for (Segment *segment = segment_list; segment; segment = segment->next) {
        Node *node = segment_nodes(segment);
        for (long i = 0; i < segment->node_count; ++i)
            if (node[i].tag == FPTR && node[i].file && !is_process_stream(node[i].file) &&
                !close_fptr_file(&node[i]))
                file_output_lost = true;
    }
}

} // namespace orvel
