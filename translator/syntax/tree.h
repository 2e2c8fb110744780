// Syntax tree: nodes laid out as runs of 16-bit words in tree space.
#pragma once
#include <cstdint>

// Node kinds; the number is stored in a node's first word.  Kind 13 is never
// made.
enum NodeKind : uint16_t {
    NK_ACTIVATE = 1,
    NK_ALTERNATE = 2,
    NK_AUGOP = 3,
    NK_REPALT = 4,
    NK_BINOP = 5,
    NK_BREAK = 6,
    NK_CASE = 7,
    NK_CCLAUSE = 8,
    NK_CLIST = 9,
    NK_CONJUNCTION = 10,
    NK_CREATE = 11,
    NK_CSET = 12,
    NK_ELIST = 14,
    NK_EMPTY = 15,
    NK_FIELD = 16,
    NK_IDENT = 17,
    NK_IF = 18,
    NK_INT = 19,
    NK_INVOKE = 20,
    NK_KEYWORD = 21,
    NK_LIMIT = 22,
    NK_LIST = 23,
    NK_LOOP = 24,
    NK_NOT = 25,
    NK_NEXT = 26,
    NK_OP = 27,
    NK_PROC = 28,
    NK_REAL = 29,
    NK_RES = 30,
    NK_RETURN = 31,
    NK_SCAN = 32,
    NK_SECTION = 33,
    NK_SLIST = 34,
    NK_STR = 35,
    NK_SUSPEND = 36,
    NK_TO = 37,
    NK_TOBY = 38,
    NK_UNOP = 39,
};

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
