// Syntax tree: nodes laid out as runs of 16-bit words in tree space.
#pragma once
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

TreeRef make_bare(int kind);
TreeRef make_node0(int kind, int line, int column);
TreeRef make_node1(int kind, int line, int column, uint16_t op1);
TreeRef make_node2(int kind, int line, int column, uint16_t op1, uint16_t op2);
TreeRef make_node3(int kind, int line, int column, uint16_t op1, uint16_t op2, uint16_t op3);
TreeRef make_node4(int kind, int line, int column, uint16_t op1, uint16_t op2, uint16_t op3,
                   uint16_t op4);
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
