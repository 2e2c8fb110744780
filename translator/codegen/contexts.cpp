// Translation contexts: the fixed loop, case and create stacks.
#include "codegen/contexts.h"

#include "codegen/codegen.h"

LoopContext loop_stack[MAX_LOOPS + 1];
int loop_top = 0;
CaseContext case_stack[MAX_CASES + 1];
int case_top = 0;
CreateContext create_stack[MAX_CREATES + 1];
int create_top = 0;

void reset_contexts() {
    loop_top = 0;
    loop_stack[0] = LoopContext{0, 0, 0, LOOP_BODY};
    case_top = 0;
    case_stack[0] = CaseContext{0, TREE_NULL};
    create_top = 0;
}

// The stacks keep their fixed room; nesting beyond it ends the run like any
// other exhausted fixed area, so a translation is never silently wrong.
void push_loop(const LoopContext& loop) {
    if (loop_top == MAX_LOOPS) codegen_fatal("loops nested too deeply");
    loop_stack[++loop_top] = loop;
}

void pop_loop() { --loop_top; }

void push_case(int16_t end_label) {
    if (case_top == MAX_CASES) codegen_fatal("case expressions nested too deeply");
    case_stack[++case_top] = CaseContext{end_label, TREE_NULL};
}

void pop_case() { --case_top; }

void enter_create() {
    if (create_top == MAX_CREATES) codegen_fatal("create expressions nested too deeply");
    LoopContext& loop = top_loop();
    create_stack[++create_top] = CreateContext{loop.next_label, loop.break_label};
    loop.next_label = 0;
    loop.break_label = 0;
}

void leave_create() {
    LoopContext& loop = top_loop();
    loop.next_label = create_stack[create_top].next_label;
    loop.break_label = create_stack[create_top].break_label;
    --create_top;
}
