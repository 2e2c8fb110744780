// Tree space: node construction by bumping a free position.
#include "syntax/tree.h"

#include <cassert>

#include "driver/diagnostics.h"

uint16_t *tree_base = nullptr;
uint32_t tree_free = 0;
uint32_t tree_limit = 0;

namespace {

// Takes n words; a node that ends exactly at the limit fits.
inline TreeRef take_words(uint32_t n) {
    uint32_t start = tree_free;
    if (start + n > tree_limit)
        fatal_error("out of tree space");
    tree_free = start + n;
    return static_cast<TreeRef>(start);
}

// A node of n operands; its kind must have n (node_kinds.def).
inline TreeRef start_node(uint32_t words, int kind, int line, int column) {
    assert(is_node_kind(kind) && node_kind_info(kind).operands + 3u == words);
    TreeRef n = take_words(words);
    tree_base[n] = static_cast<uint16_t>(kind);
    tree_base[n + 1] = static_cast<uint16_t>(line);
    tree_base[n + 2] = static_cast<uint16_t>(column);
    return n;
}

} // namespace

TreeRef make_bare(int kind) {
    assert(kind == NK_EMPTY);
    TreeRef n = take_words(1);
    tree_base[n] = static_cast<uint16_t>(kind);
    return n;
}

TreeRef make_node0(int kind, int line, int column) {
    return start_node(3, kind, line, column);
}

TreeRef make_node1(int kind, int line, int column, uint16_t op1) {
    TreeRef n = start_node(4, kind, line, column);
    tree_base[n + 3] = op1;
    return n;
}

TreeRef make_node2(int kind, int line, int column, uint16_t op1, uint16_t op2) {
    TreeRef n = start_node(5, kind, line, column);
    tree_base[n + 3] = op1;
    tree_base[n + 4] = op2;
    return n;
}

TreeRef make_node3(int kind, int line, int column, uint16_t op1, uint16_t op2, uint16_t op3) {
    TreeRef n = start_node(6, kind, line, column);
    tree_base[n + 3] = op1;
    tree_base[n + 4] = op2;
    tree_base[n + 5] = op3;
    return n;
}

TreeRef make_node4(int kind, int line, int column, uint16_t op1, uint16_t op2, uint16_t op3,
                   uint16_t op4) {
    TreeRef n = start_node(7, kind, line, column);
    tree_base[n + 3] = op1;
    tree_base[n + 4] = op2;
    tree_base[n + 5] = op3;
    tree_base[n + 6] = op4;
    return n;
}

void reset_tree_space() {
    tree_free = 0;
}
