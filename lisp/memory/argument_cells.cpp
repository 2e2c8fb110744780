// The area of argument cells: argument lists of calls that do not keep them, outside the heap.
#include "memory/memory.h"

namespace orvel {

Node *argument_cells = nullptr;
long argument_top = 0;

// Called by init_memory.  The area is obtained once and kept for the whole
// run, like the trace stack; it is not counted in total_bytes, which counts
// the node heap, string space and the trace stack only.
void init_argument_cells() {
    // The area is zero-filled and tagged cell by cell as it is used, so a
    // short run touches only the few pages it needs.
    if (!argument_cells)
        argument_cells =
            static_cast<Node *>(system_allocate(ARGUMENT_CELL_COUNT * sizeof(Node), true));
    argument_top = 0;
}

// The cars of the cells in use are collector roots.  A cell is never put on
// the free list; a heap cons in which an argument list ends (built after the
// area filled up) is reached through the cdr of the last cell.
void mark_argument_cells() {
    for (long i = 0; i < argument_top; ++i) {
        Node *cell = &argument_cells[i];
        mark_node(cell->car);
        if (cell->cdr && !is_argument_cell(cell->cdr))
            mark_node(cell->cdr);
    }
}

// A protection cell or a binding may hold a cell in use, and the marker then
// walks it like any cons and sets its bits; the sweep never sees the area, so
// the bits are cleared here, after it.
void clear_argument_cell_bits() {
    for (long i = 0; i < argument_top; ++i)
        argument_cells[i].gc_bits = 0;
}

Node *heap_copy_of_arguments(Node *list) {
    if (!is_argument_cell(list))
        return list;
    ProtectCell head, rest;
    ProtectScope scope(head, rest);
    rest.value = list;
    Node *tail = nullptr;
    while (is_argument_cell(rest.value)) {
        append_new_cell(head, &tail, rest.value->car);
        rest.value = rest.value->cdr;
    }
    tail->cdr = rest.value; // heap conses after the cells stay shared
    return head.value;
}

} // namespace orvel
