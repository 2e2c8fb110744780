// The static node area: the nodes made at start-up, kept outside the heap's segments.
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "memory/memory.h"

namespace orvel {

Node *static_nodes = nullptr;
long static_node_top = 0;
bool static_nodes_filling = false;
long static_file_nodes_from = 0;
long static_file_nodes_to = 0;
bool static_area_by_vectors = true;

static void reset_static_copy(); // see mark_static_nodes

// Called by init_memory once the nodes of the previous start-up are released.
// The area is obtained once and kept for the whole run, like the argument
// cells; it is not counted in total_bytes (the string space of the nodes in
// it is).  A fresh start refills it from its beginning.  Outside a fill,
// every node of the area past static_node_top has its head and left cell
// zero, as the zero-filled area had them (its right cell, a link of the last
// fill's chain, is never read).
void init_static_nodes() {
    if (!static_nodes)
        static_nodes = static_cast<Node *>(system_allocate(STATIC_NODE_COUNT * sizeof(Node), true));
    else
        std::memset(static_cast<void *>(static_nodes), 0,
                    static_cast<std::size_t>(static_node_top) * sizeof(Node));
    static_node_top = 0;
    static_file_nodes_from = static_file_nodes_to = 0;
    static_nodes_filling = false;
    reset_static_copy();
}

// The area's nodes are laid out as a free list, first node first, in place
// of the heap's, which is empty while the heap has no segment: start-up then
// allocates by the usual fast path, and the nodes it takes are the area's
// first static_node_top ones.
void begin_static_nodes() {
    if (!static_nodes || free_list || static_node_top != 0)
        return;
    for (long i = 0; i + 1 < STATIC_NODE_COUNT; ++i)
        static_nodes[i].right = &static_nodes[i + 1];
    static_nodes[STATIC_NODE_COUNT - 1].right = nullptr;
    free_list = static_nodes;
    static_nodes_filling = true;
}

// Ends the fill: the nodes taken count as marked for good (see
// mark_static_nodes), the rest of the area is left unused and the heap's
// free list and count are empty again.  Also run by a collection that comes
// during the fill (string space or the area ran out), after which start-up
// goes on in the heap; the collector-stress build runs no collection of its
// own there (see new_node_collecting).
void end_static_nodes() {
    if (!static_nodes_filling)
        return;
    static_nodes_filling = false;
    bool in_area = free_list >= static_nodes && free_list < static_nodes + STATIC_NODE_COUNT;
    static_node_top = in_area ? free_list - static_nodes : STATIC_NODE_COUNT;
    for (long i = 0; i < static_node_top; ++i) {
        static_nodes[i].gc_bits = GC_MARK;
        if (static_nodes[i].tag == FPTR) {
            if (static_file_nodes_from == static_file_nodes_to)
                static_file_nodes_from = i;
            static_file_nodes_to = i + 1;
        }
    }
    free_list = nullptr;
    free_count = 0;
    reset_static_copy();
}

// ---- The heap nodes the area holds ----------------------------------------
// Each collection needs, as roots, the heap nodes held in the cells of the
// area's nodes.  Few of those nodes hold any (a start-up symbol set to a
// program's data, the oblist cons before a program's first symbol), and
// fewer still change between two collections, so the collector keeps a copy
// of the area as it last examined it and the list of the nodes that then
// held a heap node.  A collection compares the area with the copy, a block
// at a time; only the nodes of a block that differs are examined again, and
// the list is brought up to date.  Any store into the area, by whatever
// routine and through whatever cell, is found this way: nothing depends on
// the writers noting their stores.

// Nodes compared at a time: a block that differs is examined node by node.
constexpr long STATIC_BLOCK_NODES = 32;

static Node static_copy[STATIC_NODE_COUNT]; // the area as last examined
// The indexes of the nodes that held a heap node when last examined, in no
// particular order, and for every node whether it is on that list.
static std::uint16_t heap_holders[STATIC_NODE_COUNT];
static long heap_holder_count = 0;
static bool is_heap_holder[STATIC_NODE_COUNT];
static_assert(STATIC_NODE_COUNT <= 65536, "a node of the area is named by 16 bits");

// Whether a cell of the area's node holds a node of the heap (or an argument
// cell): anything but NIL and the area's own nodes, which are marked for good.
static inline bool holds_heap_node(const Node *node) {
    if (node->tag != LIST && node->tag != SYM && node->tag != OBJ)
        return false; // the other tags hold no node
    auto start = reinterpret_cast<std::uintptr_t>(static_nodes);
    auto size = static_cast<std::uintptr_t>(static_node_top) * sizeof(Node);
    auto outside = [&](const Node *cell) {
        return cell && reinterpret_cast<std::uintptr_t>(cell) - start >= size;
    };
    return outside(node->left) || outside(node->right);
}

// The node at index i differs from its copy: the copy takes it, and the node
// joins the list when it now holds a heap node (it leaves the list, when it
// no longer does, as the list is walked).
static void examine_static_node(long i) {
    std::memcpy(static_cast<void *>(&static_copy[i]), &static_nodes[i], sizeof(Node));
    if (!is_heap_holder[i] && holds_heap_node(&static_nodes[i])) {
        is_heap_holder[i] = true;
        heap_holders[heap_holder_count++] = static_cast<std::uint16_t>(i);
    }
}

// The copy is made afresh from the area as the fill left it: every node
// differs from an empty copy.
static void reset_static_copy() {
    std::memset(static_cast<void *>(static_copy), 0, sizeof static_copy);
    std::memset(is_heap_holder, 0, sizeof is_heap_holder);
    heap_holder_count = 0;
}

// Examines the nodes of the block [from, to) that differ from their copies.
static void examine_block(long from, long to) {
    for (long i = from; i < to; ++i)
        if (std::memcmp(&static_copy[i], &static_nodes[i], sizeof(Node)) != 0)
            examine_static_node(i);
}

static inline std::size_t area_bytes(long nodes) {
    return static_cast<std::size_t>(nodes) * sizeof(Node);
}

// The part of the area from a block on is compared in one call; where it
// differs, the first block that does is found and examined, and the part
// after it is compared in one call again.  A program that stores into the
// area between collections mostly changes one or two blocks, so the blocks
// after the last of them take one call, not one each.
static void compare_area_by_calls() {
    long from = 0;
    while (from < static_node_top && std::memcmp(&static_copy[from], &static_nodes[from],
                                                 area_bytes(static_node_top - from)) != 0) {
        // Some block from here on differs.
        for (;;) {
            long to = from + STATIC_BLOCK_NODES < static_node_top ? from + STATIC_BLOCK_NODES
                                                                  : static_node_top;
            if (std::memcmp(&static_copy[from], &static_nodes[from], area_bytes(to - from)) == 0) {
                from = to;
                continue;
            }
            examine_block(from, to);
            from = to;
            break;
        }
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
// Where the processor has 32-byte integer vectors, every block is compared
// in one pass without a call: the differences of its 32-byte pieces are
// gathered into one vector and tested once, about three instructions a
// piece where a library compare takes four or more, with no second pass
// over the area when a block differs.
static constexpr std::size_t AREA_PIECE_BYTES = 32;
static_assert(STATIC_BLOCK_NODES * sizeof(Node) % AREA_PIECE_BYTES == 0,
              "a full block is a whole number of pieces");

// The bits in which a piece of the area differs from its copy.
[[gnu::target("avx2"), gnu::always_inline]] static inline __m256i
area_piece_difference(const char *copy, const char *area, std::size_t at) {
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(copy + at)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(area + at)));
}

[[gnu::target("avx2")]] static void compare_area_by_vectors() {
    for (long from = 0; from < static_node_top; from += STATIC_BLOCK_NODES) {
        auto *copy = reinterpret_cast<const char *>(&static_copy[from]);
        auto *area = reinterpret_cast<const char *>(&static_nodes[from]);
        __m256i differ = _mm256_setzero_si256();
        bool differs;
        if (from + STATIC_BLOCK_NODES <= static_node_top) {
            constexpr std::size_t pieces = STATIC_BLOCK_NODES * sizeof(Node) / AREA_PIECE_BYTES;
#pragma GCC unroll 24
            for (std::size_t k = 0; k < pieces; ++k)
                differ = _mm256_or_si256(differ,
                                         area_piece_difference(copy, area, k * AREA_PIECE_BYTES));
            differs = !_mm256_testz_si256(differ, differ);
        } else { // the last block, shorter
            std::size_t bytes = area_bytes(static_node_top - from), at = 0;
            for (; at + AREA_PIECE_BYTES <= bytes; at += AREA_PIECE_BYTES)
                differ = _mm256_or_si256(differ, area_piece_difference(copy, area, at));
            differs = !_mm256_testz_si256(differ, differ) ||
                      std::memcmp(copy + at, area + at, bytes - at) != 0;
        }
        if (differs) [[unlikely]]
            examine_block(from, from + STATIC_BLOCK_NODES < static_node_top
                                    ? from + STATIC_BLOCK_NODES
                                    : static_node_top);
    }
}

static bool area_vectors_supported() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

static void update_heap_holders() {
    if (!static_nodes || static_node_top == 0)
        return;
#if defined(__GNUC__) && defined(__x86_64__)
    if (static_area_by_vectors && area_vectors_supported()) {
        compare_area_by_vectors();
        return;
    }
#endif
    compare_area_by_calls();
}

// A node of the area counts as marked from the moment it is taken, so no
// walk enters the area and the sweep, which never sees it, has no bit to
// clear there.  A node of the area that nothing reaches any more still keeps
// what it holds: it is never freed, and its cells are taken as roots all the
// same.
void mark_static_nodes() {
    update_heap_holders();
    for (long k = 0; k < heap_holder_count;) {
        long i = heap_holders[k];
        Node *node = &static_nodes[i];
        if (!holds_heap_node(node)) {
            is_heap_holder[i] = false;
            heap_holders[k] = heap_holders[--heap_holder_count];
            continue;
        }
        mark_node(node->left);
        mark_node(node->right);
        ++k;
    }
}

} // namespace orvel
