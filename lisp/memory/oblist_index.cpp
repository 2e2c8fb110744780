// The oblist index: a sorted vector of the conses of the list intern walks, searched by bisection;
// and the stores that make list indexes stale.
#include <cstdlib>

#include "memory/memory.h"

namespace orvel {

namespace {

// The conses of the list whose first cons is head, in list order, which is
// ascending order of their symbols' print names, and beside them the name
// prefixes of those symbols, so that bisection reads one array and looks at
// a symbol's name only where the prefixes are equal.  The vectors are native
// memory outside the node heap and outside Total, as the binding stack is:
// they hold no node alive (the list does) and are never marked.  Beside
// them, in the block of conses, the conses of the list that are heap nodes,
// in no particular order: only those can be found unmarked after marking
// (the start-up area's are marked for good).
struct OblistIndex {
    Node **conses = nullptr;
    std::uint32_t *prefixes = nullptr;
    Node **heap_conses = nullptr; // in the block of conses, after capacity of them
    long heap_count = 0;
    long count = 0;
    long capacity = 0;
    Node *head = nullptr; // the list's first cons; NIL for the empty list
    bool valid = false;   // describes the list at head exactly as it is
};

OblistIndex oblist_index;

// Vectors of capacity entries holding the first count of the old ones; the
// old ones are given back.  False when the memory cannot be had.
bool resize_index(long capacity) {
    auto size = static_cast<std::size_t>(capacity);
    auto *conses = static_cast<Node **>(system_allocate(2 * size * sizeof(Node *), false));
    auto *prefixes =
        static_cast<std::uint32_t *>(system_allocate(size * sizeof(std::uint32_t), false));
    if (!conses || !prefixes) {
        std::free(conses);
        std::free(prefixes);
        return false;
    }
    auto count = static_cast<std::size_t>(oblist_index.count);
    auto heap_count = static_cast<std::size_t>(oblist_index.heap_count);
    if (count > 0) {
        std::memcpy(conses, oblist_index.conses, count * sizeof(Node *));
        std::memcpy(prefixes, oblist_index.prefixes, count * sizeof(std::uint32_t));
    }
    if (heap_count > 0)
        std::memcpy(conses + size, oblist_index.heap_conses, heap_count * sizeof(Node *));
    std::free(oblist_index.conses);
    std::free(oblist_index.prefixes);
    oblist_index.conses = conses;
    oblist_index.heap_conses = conses + size;
    oblist_index.prefixes = prefixes;
    oblist_index.capacity = capacity;
    return true;
}

// Whether list is a proper list of symbols held in heap conses, each name
// not less than the one before (equal names may follow each other: the walk
// finds the first of them, as bisection does).  Counts its conses.  A walk
// that comes back to a cons is circular: the slow pointer moves one cons for
// every two of the walk and meets it only on a cycle.
bool is_sorted_symbol_list(const Node *list, long *count) {
    long n = 0;
    const Node *previous = nullptr;
    const Node *slow = list;
    for (const Node *at = list; at; at = at->cdr) {
        if (!is_cons(at) || is_argument_cell(at) || !is_symbol(at->car))
            return false;
        if (++n % 2 == 0) {
            slow = slow->cdr;
            if (slow == at->cdr && at->cdr)
                return false;
        }
        const Node *symbol = at->car;
        if (previous && compare_symbol_name(previous, symbol_name(symbol), symbol->name_prefix) > 0)
            return false;
        previous = symbol;
    }
    *count = n;
    return true;
}

// The index of list, a sorted list of symbols of count conses, made
// afresh, its conses flagged; false, with the index stale, when no memory
// can be had.
bool build_index(Node *list, long count) {
    oblist_index.valid = false;
    if (count + 1 > oblist_index.capacity) {
        oblist_index.count = oblist_index.heap_count = 0;
        long capacity = 64;
        while (capacity < count + 1)
            capacity *= 2;
        if (!resize_index(capacity * 2))
            return false;
    }
    long i = 0;
    long heap = 0;
    for (Node *at = list; at; at = at->cdr) {
        at->list_flags |= LIST_IN_OBLIST_INDEX;
        oblist_index.prefixes[i] = at->car->name_prefix;
        oblist_index.conses[i++] = at;
        if (!is_static_node(at))
            oblist_index.heap_conses[heap++] = at;
    }
    oblist_index.count = count;
    oblist_index.heap_count = heap;
    oblist_index.head = list;
    oblist_index.valid = true;
    return true;
}

} // namespace

bool oblist_index_covers(Node *list) {
    if (oblist_index.valid && oblist_index.head == list)
        return true;
    // A list that cannot be indexed leaves the index of another list as it
    // is: interning may go on in that one (the own table while *oblist*
    // holds no list of symbols).
    long count = 0;
    return is_sorted_symbol_list(list, &count) && build_index(list, count);
}

long oblist_index_search(const char *name, std::uint32_t prefix) {
    // The order of compare_symbol_name: the prefixes first, then the rest
    // of the names of equal prefixes.
    const std::uint32_t *prefixes = oblist_index.prefixes;
    long low = 0;
    long high = oblist_index.count;
    while (low < high) {
        long middle = low + (high - low) / 2;
        bool less = prefixes[middle] != prefix
                        ? prefixes[middle] < prefix
                        : compare_symbol_name(oblist_index.conses[middle]->car, name, prefix) < 0;
        if (less)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

Node *oblist_index_cons(long position) {
    if (position < 0 || position >= oblist_index.count)
        return nullptr;
    return oblist_index.conses[position];
}

void oblist_index_insert(long position, Node *entry, Node *head) {
    if (oblist_index.count == oblist_index.capacity && !resize_index(oblist_index.capacity * 2)) {
        // The walk serves until the next build finds memory.
        oblist_index.valid = false;
        return;
    }
    auto moved = static_cast<std::size_t>(oblist_index.count - position);
    Node **at = oblist_index.conses + position;
    std::memmove(at + 1, at, moved * sizeof(Node *));
    *at = entry;
    std::uint32_t *prefix_at = oblist_index.prefixes + position;
    std::memmove(prefix_at + 1, prefix_at, moved * sizeof(std::uint32_t));
    *prefix_at = entry->car->name_prefix;
    ++oblist_index.count;
    if (!is_static_node(entry))
        oblist_index.heap_conses[oblist_index.heap_count++] = entry;
    entry->list_flags |= LIST_IN_OBLIST_INDEX;
    oblist_index.head = head;
    oblist_index.valid = true;
}

void mark_oblist_index_stale() {
    oblist_index.valid = false;
}

// Every heap cons of the index is looked at, not only the head: while the
// list is as the index has it the head reaches them all, and a cons found
// unmarked means the list was changed by a store that did not go through
// set_car or set_cdr; the index must then never be read again, as the sweep
// is about to free that cons.
void check_oblist_index_after_marking() {
    if (!oblist_index.valid)
        return;
    for (long i = 0; i < oblist_index.heap_count; ++i) {
        if (!node_is_marked(oblist_index.heap_conses[i])) {
            oblist_index.valid = false;
            return;
        }
    }
}

void clear_oblist_index() {
    std::free(oblist_index.conses);
    std::free(oblist_index.prefixes);
    oblist_index = OblistIndex{};
}

// ---- Every kind of list index -------------------------------------------

namespace {

// One row per kind of indexed list: the flag its conses carry, and its
// routines.
struct ListIndexKind {
    ListFlag flag;
    void (*mark_stale)();
    void (*check_after_marking)();
};

void mark_class_lookups_stale() {
    if (class_lookups_stale_hook)
        class_lookups_stale_hook();
}

void check_class_lookups_after_marking() {
    if (class_lookups_check_hook)
        class_lookups_check_hook();
}

// Every finding about formals is dropped at once; the epoch never comes back
// to a value it had.  A collection needs nothing: a finding names the cons it
// is recorded in, and while that cons is reached so is its whole list.
void mark_plain_formals_stale() {
    if (plain_formals_epoch)
        plain_formals_epoch =
            plain_formals_epoch == PLAIN_FORMALS_EPOCH_LAST ? 0 : plain_formals_epoch + 1;
}

void check_plain_formals_after_marking() {}

const ListIndexKind list_index_kinds[] = {
    {LIST_IN_OBLIST_INDEX,  mark_oblist_index_stale,  check_oblist_index_after_marking },
    {LIST_IN_CLASS_LOOKUPS, mark_class_lookups_stale, check_class_lookups_after_marking},
    {LIST_PLAIN_FORMALS,    mark_plain_formals_stale, check_plain_formals_after_marking},
};

} // namespace

std::uint32_t plain_formals_epoch = 1;

void (*class_lookups_stale_hook)() = nullptr;
void (*class_lookups_check_hook)() = nullptr;

void mark_list_indexes_stale(std::uint8_t flags) {
    for (const ListIndexKind &kind : list_index_kinds)
        if (flags & kind.flag)
            kind.mark_stale();
}

void check_list_indexes_after_marking() {
    for (const ListIndexKind &kind : list_index_kinds)
        kind.check_after_marking();
}

} // namespace orvel
