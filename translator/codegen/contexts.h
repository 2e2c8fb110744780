// Translation contexts: the loop, case and create stacks that break, next,
// default clauses and the context checks of return and suspend consult.
#pragma once

#include <cstdint>

#include "syntax/tree.h"

enum LoopKind : int16_t {
    LOOP_EVERY_CONTROL, // the control expression of an every loop
    LOOP_BODY,          // a while, until or repeat loop, or the do clause of every
};

struct LoopContext {
    int16_t next_label;  // label next jumps to; 0 where next is not allowed
    int16_t break_label; // label break jumps to; 0 where break is not allowed
    int16_t mark_depth;  // marks in force since the loop was entered, its own included
    int16_t kind;        // a LoopKind
};

struct CaseContext {
    int16_t end_label;      // label behind the whole case expression
    TreeRef default_clause; // result expression of the default clause, or TREE_NULL
};

struct CreateContext {
    int16_t next_label; // the loop record's labels when the create was entered
    int16_t break_label;
};

// Room above the base record of each stack: loops may be nested 19 deep in one
// procedure, case and create expressions 9 deep.  A deeper nesting is refused
// with a fatal error rather than written past the stacks (see contexts.cpp).
constexpr int MAX_LOOPS = 19;
constexpr int MAX_CASES = 9;
constexpr int MAX_CREATES = 9;

extern LoopContext loop_stack[MAX_LOOPS + 1];
extern int loop_top; // index of the top record; 0 is the procedure level
extern CaseContext case_stack[MAX_CASES + 1];
extern int case_top; // 0 is the base, which holds no case
extern CreateContext create_stack[MAX_CREATES + 1];
extern int create_top; // 0 is the base; above it, translation is inside a create

// Empties all three stacks and gives the procedure level no break or next label.
void reset_contexts();

inline LoopContext &top_loop() {
    return loop_stack[loop_top];
}
void push_loop(const LoopContext &loop);
void pop_loop();

inline CaseContext &top_case() {
    return case_stack[case_top];
}
void push_case(int16_t end_label);
void pop_case();

inline bool inside_create() {
    return create_top > 0;
}
// Saves the top loop record's labels and clears them, so that break and next
// directly inside the co-expression are refused.
void enter_create();
// Gives the top loop record its labels back.
void leave_create();
