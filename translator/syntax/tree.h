// Syntax tree: nodes laid out as runs of 16-bit words in tree space.
#pragma once
#include <cassert>
#include <cstdint>

// Node kinds, from node_kinds.def; the number is stored in a node's first word.
enum NodeKind : uint16_t {
#define NODE_KIND(id, number, name, operands) NK_##id = number,
#include "syntax/node_kinds.def"
#undef NODE_KIND
};
constexpr int NK_LAST = NK_UNOP; // the highest kind number

// Name and operand count of each kind, indexed by kind; a number that no
// kind has holds a null name.
struct NodeKindInfo {
    const char *name; // lower-case name, as tree dumps print it
    uint8_t operands; // operand words after the line and column
};
struct NodeKindTable {
    NodeKindInfo row[NK_LAST + 1];
};
constexpr NodeKindTable build_node_kind_table() {
    NodeKindTable table{};
    int previous = 0;
    bool ascending = true;
#define NODE_KIND(id, number, name, operands)                                                      \
    table.row[number] = NodeKindInfo{name, operands};                                              \
    ascending = ascending && number > previous;                                                    \
    previous = number;
#include "syntax/node_kinds.def"
#undef NODE_KIND
    if (!ascending)
        table.row[0].operands = 0xFF; // caught by the static_assert below
    return table;
}
inline constexpr NodeKindTable node_kind_table = build_node_kind_table();
static_assert(node_kind_table.row[0].operands == 0, "node_kinds.def rows must ascend by number");
inline const NodeKindInfo &node_kind_info(int kind) {
    return node_kind_table.row[kind];
}
inline bool is_node_kind(int kind) {
    return kind >= 1 && kind <= NK_LAST && node_kind_table.row[kind].name != nullptr;
}

// A node is named by the word offset of its first word in tree space.
// Children are stored in operand words as such offsets.
using TreeRef = uint16_t;
constexpr TreeRef TREE_NULL = 0xFFFF; // no node (the end-of-file token's value)

// Tree space: tree_base[0 .. tree_limit) with tree_free the next free word.
// Offsets stay below 32768 because tree_words is a positive 16-bit setting.
extern uint16_t *tree_base;
extern uint32_t tree_free;
extern uint32_t tree_limit;

// Ends the run: a node does not fit in tree space.
[[noreturn]] void tree_space_full();

// Takes n words; a node that ends exactly at the limit fits.  Inline, with
// the node builders: the scanner and the grammar actions make a node for
// nearly every token.
inline TreeRef take_tree_words(uint32_t n) {
    uint32_t start = tree_free;
    if (start + n > tree_limit)
        tree_space_full();
    tree_free = start + n;
    return static_cast<TreeRef>(start);
}

// A node of n operands; its kind must have n (node_kinds.def).
inline TreeRef start_tree_node(uint32_t words, int kind, int line, int column) {
    assert(is_node_kind(kind) && node_kind_info(kind).operands + 3u == words);
    TreeRef n = take_tree_words(words);
    tree_base[n] = static_cast<uint16_t>(kind);
    tree_base[n + 1] = static_cast<uint16_t>(line);
    tree_base[n + 2] = static_cast<uint16_t>(column);
    return n;
}

// A node of its kind word alone (NK_EMPTY, which has no position).
inline TreeRef make_bare(int kind) {
    assert(kind == NK_EMPTY);
    TreeRef n = take_tree_words(1);
    tree_base[n] = static_cast<uint16_t>(kind);
    return n;
}
inline TreeRef make_node0(int kind, int line, int column) {
    return start_tree_node(3, kind, line, column);
}
inline TreeRef make_node1(int kind, int line, int column, uint16_t op1) {
    TreeRef n = start_tree_node(4, kind, line, column);
    tree_base[n + 3] = op1;
    return n;
}
inline TreeRef make_node2(int kind, int line, int column, uint16_t op1, uint16_t op2) {
    TreeRef n = start_tree_node(5, kind, line, column);
    tree_base[n + 3] = op1;
    tree_base[n + 4] = op2;
    return n;
}
inline TreeRef make_node3(int kind, int line, int column, uint16_t op1, uint16_t op2,
                          uint16_t op3) {
    TreeRef n = start_tree_node(6, kind, line, column);
    tree_base[n + 3] = op1;
    tree_base[n + 4] = op2;
    tree_base[n + 5] = op3;
    return n;
}
inline TreeRef make_node4(int kind, int line, int column, uint16_t op1, uint16_t op2, uint16_t op3,
                          uint16_t op4) {
    TreeRef n = start_tree_node(7, kind, line, column);
    tree_base[n + 3] = op1;
    tree_base[n + 4] = op2;
    tree_base[n + 5] = op3;
    tree_base[n + 6] = op4;
    return n;
}
// Empties tree space (after each procedure and before each source).
void reset_tree_space();

// Field access.  Line and column must not be read from an NK_EMPTY node.
inline uint16_t tree_kind(TreeRef n) {
    return tree_base[n];
}
inline int16_t tree_line(TreeRef n) {
    return static_cast<int16_t>(tree_base[n + 1]);
}
inline int16_t tree_column(TreeRef n) {
    return static_cast<int16_t>(tree_base[n + 2]);
}
// Operand i (1..4) of a node, as a plain value or a child offset.
inline uint16_t &tree_operand(TreeRef n, int i) {
    return tree_base[n + 2 + i];
}
inline TreeRef tree_child(TreeRef n, int i) {
    return tree_base[n + 2 + i];
}
// Words of tree space in use.
inline uint32_t tree_words_used() {
    return tree_free;
}
