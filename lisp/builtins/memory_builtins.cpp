// Built-ins of node memory: gc, expand, alloc, mem and type.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

Node *builtin_gc(Node *args) {
    no_more_args(args);
    collect_garbage();
    return nullptr;
}

// (expand [n]): up to n segments, stopping at the first that cannot be had.
Node *builtin_expand(Node *args) {
    int wanted = 1;
    if (args)
        wanted = next_arg_of_type(INT, &args)->int_value;
    no_more_args(args);
    int added = 0;
    while (added < wanted && add_segment())
        ++added;
    return new_int(added);
}

// (alloc n): the size of segments obtained from now on; gives the old size.
Node *builtin_alloc(Node *args) {
    int size = next_arg_of_type(INT, &args)->int_value;
    no_more_args(args);
    long previous = segment_size;
    segment_size = size;
    return new_int(static_cast<int>(previous));
}

Node *builtin_mem(Node *args) {
    no_more_args(args);
    print_memory_stats();
    return nullptr;
}

// (type x): further arguments are ignored.
Node *builtin_type(Node *args) {
    Node *arg = next_arg(&args);
    if (!arg)
        return nullptr;
    if (arg->tag == FREE || arg->tag >= NODE_TYPE_LIMIT)
        lisp_error("bad node type");
    return type_symbols[arg->tag];
}

} // namespace orvel
