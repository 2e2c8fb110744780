// The static node area: the nodes made at start-up, kept outside the heap's segments.
#include <cstddef>
#include <cstring>

#include "memory/memory.h"

namespace orvel {

Node *static_nodes = nullptr;
long static_node_top = 0;
bool static_nodes_filling = false;
long static_file_nodes_from = 0;
long static_file_nodes_to = 0;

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
}

// Each collection finds the heap nodes the area holds by one pass over it,
// in place of a walk of the start-up data from the roots: a node of the area
// counts as marked from the moment it is taken, so no walk enters the area
// and the sweep, which never sees it, has no bit to clear there.  A node of
// the area that nothing reaches any more still keeps what it holds: it is
// never freed, and its cells are taken as roots all the same.
void mark_static_nodes() {
    for (long i = 0; i < static_node_top; ++i) {
        Node *node = &static_nodes[i];
        if (node->tag != LIST && node->tag != SYM && node->tag != OBJ)
            continue; // the other tags hold no node
        if (node->left && !node_is_marked(node->left))
            mark_node(node->left);
        if (node->right && !node_is_marked(node->right))
            mark_node(node->right);
    }
}

} // namespace orvel
