// The trace stack of forms being evaluated, and backtraces.
#include "eval/eval.h"
#include "io/io.h"

namespace orvel {

Node **trace_stack = nullptr;
int trace_top = -1;

bool init_trace_stack() {
    if (!trace_stack) {
        trace_stack =
            static_cast<Node **>(system_allocate(TRACE_STACK_SIZE * sizeof(Node *), true));
        if (!trace_stack)
            return false;
        total_bytes += static_cast<long>(TRACE_STACK_SIZE * sizeof(Node *));
    }
    trace_top = -1;
    return true;
}

Node *current_form() {
    if (trace_stack && trace_top >= 0 && trace_top < TRACE_STACK_SIZE)
        return trace_stack[trace_top];
    return unbound_marker;
}

// Levels deeper than the array count as visited but print nothing.
void print_backtrace(int n) {
    int visited = 0;
    for (int i = trace_top; i >= 0 && (n < 0 || visited < n); --i, ++visited)
        if (i < TRACE_STACK_SIZE)
            print_value_line(trace_stack[i]);
}

} // namespace orvel
