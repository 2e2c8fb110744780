// The static node area: the nodes made at start-up, kept outside the heap's segments.
#include <cstring>

#include "memory/memory.h"

namespace orvel {

Node *static_nodes = nullptr;
long static_node_top = 0;
bool static_nodes_filling = false;

// Called by init_memory once the nodes of the previous start-up are released.
// The area is obtained once and kept for the whole run, like the argument
// cells; it is not counted in total_bytes (the string space of the nodes in
// it is).  A fresh start refills it from its beginning.
void init_static_nodes() {
    if (!static_nodes)
        static_nodes = static_cast<Node *>(system_allocate(STATIC_NODE_COUNT * sizeof(Node), true));
    else
        std::memset(static_cast<void *>(static_nodes), 0,
                    static_cast<std::size_t>(static_node_top) * sizeof(Node));
    static_node_top = 0;
    static_nodes_filling = false;
}

void begin_static_nodes() {
    // The heap has no segment yet, so its free list is empty and every
    // allocation reaches new_node_collecting, which takes the area's nodes.
    static_nodes_filling = static_nodes != nullptr && !free_list;
}

void end_static_nodes() {
    static_nodes_filling = false;
}

Node *take_static_node(NodeType tag) {
    if (!static_nodes_filling || static_node_top >= STATIC_NODE_COUNT)
        return nullptr;
    Node *node = &static_nodes[static_node_top++];
    node->tag = tag; // zero-filled: both cells NIL, no flag set
    node->gc_bits = GC_MARK;
    return node;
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
