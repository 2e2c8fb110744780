// Dynamic shallow binding: the binding stack, pending binding groups and unbinding.
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"

namespace orvel {

// The stack holds the bindings oldest first.  The bindings in effect are its
// entries that are not pending, newest last.  A group being prepared sits on
// top, from pending_base up; a group opened while it is still prepared (an
// initial form that calls a function) puts its own entries above it and
// removes them again before the outer group goes on.  A jump out of a group
// may leave pending entries of abandoned groups under entries in effect, and
// unbind_to drops them without touching their symbols.
Binding *binding_stack = nullptr;
long binding_capacity = 0;
long binding_top = 0;
long pending_base = 0;
long binding_room_limit = -BINDING_GROUP_ROOM;

namespace {

// The stack's array grows by doubling from BINDING_STACK_START entries,
// each new array requested through system_allocate (so the test build's
// refusal switch reaches it), the old one copied over and released.  It
// never shrinks and survives init_memory; only its contents are cleared.
// Entries are named by index, never by address, so a move is harmless.
// BINDING_STACK_LIMIT keeps the most bindings at the number the node heap
// could hold when every binding took two nodes: a runaway binder (a let*
// over a circular binding list) ends where it always did.  A stack that
// cannot grow, because of the limit or a refused request, aborts with
// "insufficient node space", as a binding whose nodes could not be had did,
// before anything has changed.  Its bytes are not added to total_bytes:
// the memory statistics count node segments, strings and the trace stack,
// not the binding state.
constexpr long BINDING_STACK_START = 256;
constexpr long BINDING_STACK_LIMIT = max_heap_nodes / 2;

} // namespace

void grow_binding_stack() {
    long capacity = binding_capacity ? binding_capacity * 2 : BINDING_STACK_START;
    if (capacity > BINDING_STACK_LIMIT)
        capacity = BINDING_STACK_LIMIT;
    if (capacity <= binding_capacity)
        lisp_abort("insufficient node space");
    auto *grown = static_cast<Binding *>(
        system_allocate(static_cast<std::size_t>(capacity) * sizeof(Binding), false));
    if (!grown)
        lisp_abort("insufficient node space");
    if (binding_top > 0)
        std::memcpy(grown, binding_stack, static_cast<std::size_t>(binding_top) * sizeof(Binding));
    std::free(binding_stack);
    binding_stack = grown;
    binding_capacity = capacity;
    binding_room_limit = capacity - BINDING_GROUP_ROOM;
}

void clear_bindings() {
    binding_top = 0;
    pending_base = 0;
}

// Marking allocates nothing, so the stack stays where it is meanwhile: the
// walk holds its bounds in locals, not reloading them after every call.
void mark_binding_roots() {
    const Binding *const end = binding_stack + binding_top;
    for (const Binding *entry = binding_stack; entry < end; ++entry) {
        mark_node(entry->symbol);
        mark_node(entry->value);
    }
}

const Binding *newest_binding_in_effect() {
    for (long i = binding_top; i-- > 0;)
        if (!binding_stack[i].pending)
            return &binding_stack[i];
    return nullptr;
}

} // namespace orvel
