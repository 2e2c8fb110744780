// The trace stack of forms being evaluated, and backtraces.
#include "eval/eval.h"
#include "io/io.h"

namespace orvel {

TraceFrame *trace_stack = nullptr;
int trace_top = -1;

bool init_trace_stack() {
    if (!trace_stack) {
        trace_stack =
            static_cast<TraceFrame *>(system_allocate(TRACE_STACK_SIZE * sizeof(TraceFrame), true));
        if (!trace_stack)
            return false;
        // The memory report counts the trace stack as one pointer per level,
        // whatever else a frame holds.
        total_bytes += static_cast<long>(TRACE_STACK_SIZE * sizeof(Node *));
    }
    trace_top = -1;
    return true;
}

Node *current_form() {
    if (trace_stack && trace_top >= 0 && trace_top < TRACE_STACK_SIZE)
        return trace_stack[trace_top].form;
    return unbound_marker;
}

// Levels deeper than the array count as visited but print nothing.
void print_backtrace(int n) {
    int visited = 0;
    for (int i = trace_top; i >= 0 && (n < 0 || visited < n); --i, ++visited)
        if (i < TRACE_STACK_SIZE)
            print_value_line(trace_stack[i].form);
}

void mark_trace_roots() {
    if (!trace_stack)
        return;
    int top = trace_top < TRACE_STACK_SIZE ? trace_top : TRACE_STACK_SIZE - 1;
    // The bounds in locals: marking changes no frame, and the walk need not
    // reload them after every call.
    const TraceFrame *const end = trace_stack + top + 1;
    for (const TraceFrame *frame = trace_stack; frame < end; ++frame) {
        mark_node(frame->form);
        mark_node(frame->function);
        mark_node(frame->args);
        mark_node(frame->value);
    }
}

} // namespace orvel
