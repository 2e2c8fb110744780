// Node heap: allocation, protection, the pointer-reversing marker, the sweep and the memory
// built-ins.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "heap_fixture.h"

namespace orvel {
namespace {

class MemoryTest : public HeapTest {};

// Conses that nothing reaches; the caller's count of nodes made.
long make_garbage(int conses) {
    for (int i = 0; i < conses; ++i)
        new_cons(nullptr, nullptr);
    return conses;
}

TEST_F(MemoryTest, FirstAllocationAddsTheFirstSegment) {
    init_memory();
    EXPECT_EQ(segment_count, 0);
    Node *node = new_node(LIST);
    EXPECT_EQ(collection_count, 1);
    EXPECT_EQ(segment_count, 1);
    EXPECT_EQ(node_count, 1000);
    EXPECT_EQ(free_count, 999);
    EXPECT_EQ(node->car, nullptr);
    EXPECT_EQ(node->cdr, nullptr);
    EXPECT_EQ(node->gc_bits, 0);
}

TEST_F(MemoryTest, SegmentHandsOutItsLastNodeFirst) {
    ASSERT_TRUE(add_segment());
    Node *first = new_node(INT);
    Node *second = new_node(INT);
    if (!gc_stress_active) {
        EXPECT_EQ(second, first - 1);
    }
}

TEST_F(MemoryTest, UnreachableNodesAreFreed) {
    collect_garbage();
    long free_before = free_count;
    make_garbage(300);
    collect_garbage();
    EXPECT_EQ(free_count, free_before);
}

TEST_F(MemoryTest, ProtectedAndRootedNodesAreKept) {
    keep[0].value = new_cons(new_int(7), nullptr);
    Node *rooted = intern_static("rooted");
    rooted->value = new_string("kept");
    make_garbage(2000);
    collect_garbage();
    EXPECT_EQ(keep[0].value->tag, LIST);
    EXPECT_EQ(keep[0].value->car->int_value, 7);
    EXPECT_STREQ(intern_static("rooted")->value->string_text, "kept");
    EXPECT_EQ(keep[0].value->gc_bits, 0);
}

// The binding stack is a root: a symbol reached only through its binding,
// the value a binding saved and the new value a pending one holds all
// survive a collection.
TEST_F(MemoryTest, BindingStackIsARoot) {
    keep[0].value = make_symbol("uninterned", 0);
    Node *bound = keep[0].value;
    bound->value = new_string("saved");
    bind_value(bound, nullptr); // the string is held by the binding alone
    keep[0].value = nullptr;    // and the symbol by the stack alone
    long outer;
    long mark = open_binding_group(outer);
    Node *later = intern_static("later"); // before the value: interning may collect
    bind_pending(later, new_int(9));
    make_garbage(2000);
    collect_garbage();
    EXPECT_TRUE(verify_heap());
    ASSERT_EQ(binding_top, 2);
    EXPECT_EQ(binding_stack[0].symbol, bound);
    EXPECT_EQ(binding_stack[1].value->int_value, 9);
    close_binding_group(outer, mark);
    unbind_to(0);
    EXPECT_STREQ(bound->value->string_text, "saved");
    EXPECT_EQ(binding_top, 0);
    EXPECT_EQ(pending_base, 0);
}

TEST_F(MemoryTest, PoppedCellIsNoLongerARoot) {
    collect_garbage();
    long free_before = free_count;
    {
        ProtectCell cell;
        ProtectCell *saved = protect_cells(cell);
        cell.value = new_cons(nullptr, nullptr);
        collect_garbage();
        EXPECT_EQ(free_count, free_before - 1);
        protect_top = saved;
    }
    collect_garbage();
    EXPECT_EQ(free_count, free_before);
}

TEST_F(MemoryTest, ProtectCellsPushesInArgumentOrder) {
    ProtectCell *start = protect_top;
    ProtectCell a, b;
    a.value = b.value = true_symbol;
    ProtectCell *saved = protect_cells(a, b);
    EXPECT_EQ(saved, start);
    EXPECT_EQ(protect_top, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.next, start);
    EXPECT_EQ(a.value, nullptr);
    protect_top = saved;
}

// Long chains in either cell direction are marked in constant native space,
// and every reversed cell is restored.
TEST_F(MemoryTest, HundredThousandLongListsInBothDirectionsAreMarked) {
    without_stress();
    constexpr int length = 100000;
    for (int i = 0; i < length; ++i)
        keep[0].value = new_cons(new_int(i % 30000), keep[0].value);
    for (int i = 0; i < length; ++i)
        keep[1].value = new_cons(keep[1].value, new_int(i % 30000));
    long live = 4L * length;
    make_garbage(5000);
    collect_garbage();
    collect_garbage();
    long in_use = node_count - free_count;
    EXPECT_GE(in_use, live);
    EXPECT_LT(in_use, live + 1000); // the oblist and the start-up symbols

    int expected = length - 1;
    for (Node *cell = keep[0].value; cell; cell = cell->cdr, --expected) {
        ASSERT_EQ(cell->tag, LIST);
        ASSERT_EQ(cell->car->int_value, expected % 30000);
        ASSERT_EQ(cell->gc_bits, 0);
    }
    EXPECT_EQ(expected, -1);
    EXPECT_TRUE(verify_heap());
    expected = length - 1;
    for (Node *cell = keep[1].value; cell; cell = cell->car, --expected) {
        ASSERT_EQ(cell->tag, LIST);
        ASSERT_EQ(cell->cdr->int_value, expected % 30000);
    }
    EXPECT_EQ(expected, -1);
}

// The walk along a list guesses nodes ahead of it and, in a heap of more
// than mark_window_heap_nodes, fetches memory ahead of it in the direction
// of a short step; whatever it fetches, a list whose conses go up the heap,
// down it and far across it, each with its integer car in the node above, is
// marked whole and the nodes between are freed, in a small heap and in a
// large one (which the collector-stress build's ceiling does not allow).
TEST_F(MemoryTest, ListGoingUpDownAndAcrossTheHeapIsMarkedWhole) {
    without_stress();
    for (long heap_nodes : {7000L, mark_window_heap_nodes + 7000}) {
        if (heap_nodes > max_heap_nodes)
            break;
        SCOPED_TRACE("heap of " + std::to_string(heap_nodes) + " nodes");
        keep[0].value = nullptr;
        segment_size = heap_nodes > mark_window_heap_nodes ? 10000 : 1000;
        while (node_count < heap_nodes)
            ASSERT_TRUE(add_segment());
        collect_garbage();
        long live_before = node_count - free_count;
        std::vector<Node *> heap;
        while (free_count > 0)
            heap.push_back(new_node(LIST));
        std::sort(heap.begin(), heap.end());
        auto count = static_cast<long>(heap.size());
        std::vector<bool> used(heap.size(), false);
        std::vector<long> conses;
        // Steps in nodes: up by 11 (264 bytes), 40 (960) and 2, down by 13
        // and 42 (1008), and jumps of 1500 nodes, far past a window.
        long position = 50;
        for (long step : {11L, 11L, 2L, -13L, -13L, 40L, 1500L, 2L, 11L, -42L, -1500L, 11L}) {
            for (int k = 0; k < 30; ++k) {
                long at = position;
                while (at < 0 || at + 1 >= count || used[at] || used[at + 1])
                    at = (at + (step > 0 ? 1 : count - 1)) % count;
                used[at] = used[at + 1] = true;
                conses.push_back(at);
                position = at + step;
            }
        }
        Node *list = nullptr;
        for (long i = static_cast<long>(conses.size()) - 1; i >= 0; --i) {
            Node *cons = heap[conses[i]];
            Node *number = heap[conses[i] + 1];
            number->tag = INT;
            number->int_value = static_cast<std::int16_t>(i);
            cons->car = number;
            cons->cdr = list;
            list = cons;
        }
        keep[0].value = list;
        heap.clear();
        collect_garbage();
        EXPECT_EQ(node_count - free_count, live_before + 2 * static_cast<long>(conses.size()));
        long expected = 0;
        for (Node *cell = keep[0].value; cell; cell = cell->cdr, ++expected) {
            ASSERT_EQ(cell->tag, LIST);
            ASSERT_EQ(cell->car->int_value, expected);
        }
        EXPECT_EQ(expected, static_cast<long>(conses.size()));
        EXPECT_TRUE(verify_heap());
        // A corrupt car far along the list is met where it is.
        Node *cell = keep[0].value;
        for (int i = 0; i < 150; ++i)
            cell = cell->cdr;
        cell->car->tag = 12;
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                collect_garbage();
            },
            ::testing::ExitedWithCode(2), "bad node type \\(12\\) found during left scan");
        cell->car->tag = INT;
    }
}

// Every level waits with a pointer in each cell, so the walk keeps far more
// right cells than it has room for and marks the rest of the depth by
// pointer reversal: still every node is kept and every cell restored.
TEST_F(MemoryTest, DeepDataWithPointersInBothCellsIsMarkedAndRestored) {
    without_stress();
    constexpr int depth = 100000;
    for (int i = 0; i < depth; ++i) {
        keep[1].value = new_cons(new_int(i % 30000), nullptr);
        keep[0].value = new_cons(keep[0].value, keep[1].value);
    }
    keep[1].value = nullptr;
    make_garbage(5000);
    collect_garbage();
    long before = node_count - free_count;
    collect_garbage();
    EXPECT_EQ(node_count - free_count, before);
    EXPECT_GE(before, 3L * depth);
    EXPECT_LT(before, 3L * depth + 1000); // the oblist and the start-up symbols
    EXPECT_TRUE(verify_heap());
    int expected = depth - 1;
    for (Node *level = keep[0].value; level; level = level->car, --expected) {
        ASSERT_EQ(level->tag, LIST);
        ASSERT_EQ(level->gc_bits, 0);
        ASSERT_EQ(level->cdr->tag, LIST);
        ASSERT_EQ(level->cdr->car->int_value, expected % 30000);
        ASSERT_EQ(level->cdr->cdr, nullptr);
    }
    EXPECT_EQ(expected, -1);
}

// Between marking and sweeping, node_is_marked tells the nodes the marking
// reached (a list's conses and their cars) from those it did not; the sweep
// clears every mark again.
TEST_F(MemoryTest, NodeIsMarkedTellsReachedNodesUntilTheSweep) {
    without_stress();
    keep[0].value = new_cons(new_int(1), new_cons(new_int(2), nullptr));
    keep[1].value = new_cons(new_int(3), nullptr);
    Node *list = keep[0].value;
    Node *unreached = keep[1].value;
    keep[1].value = nullptr;
    mark_node(list);
    EXPECT_TRUE(node_is_marked(list));
    EXPECT_TRUE(node_is_marked(list->car));
    EXPECT_TRUE(node_is_marked(list->cdr));
    EXPECT_TRUE(node_is_marked(list->cdr->car));
    EXPECT_FALSE(node_is_marked(unreached));
    EXPECT_FALSE(node_is_marked(unreached->car));
    collect_garbage();
    EXPECT_FALSE(node_is_marked(list));
    EXPECT_FALSE(node_is_marked(list->cdr->car));
    EXPECT_TRUE(verify_heap());
}

TEST_F(MemoryTest, SharedAndCyclicStructureIsMarkedOnce) {
    keep[0].value = new_cons(new_int(1), nullptr);
    keep[0].value->cdr = keep[0].value;                          // cdr cycle
    keep[0].value->car = new_cons(keep[0].value, keep[0].value); // car back into it
    collect_garbage();
    EXPECT_TRUE(verify_heap());
    EXPECT_EQ(keep[0].value->cdr, keep[0].value);
    EXPECT_EQ(keep[0].value->car->car, keep[0].value);
    EXPECT_EQ(keep[0].value->car->cdr, keep[0].value);
}

TEST_F(MemoryTest, OwnedStringGivesItsBytesBack) {
    collect_garbage();
    long before = total_bytes;
    keep[0].value = new_string("twelve bytes");
    EXPECT_EQ(total_bytes, before + 13);
    keep[1].value = new_static_string("static text");
    EXPECT_EQ(total_bytes, before + 13);
    keep[0].value = keep[1].value = nullptr;
    collect_garbage();
    EXPECT_EQ(total_bytes, before);
}

// A heap mostly dead, about half live, and mostly live is each swept its
// own way (the way the previous sweep's yield chose): every way frees
// exactly the unreached nodes, gives back their owned strings, keeps what
// is reached, and links the free list in the same order, downwards through
// each segment.
TEST_F(MemoryTest, EverySweepFreesTheSameNodesInTheSameOrder) {
    without_stress();
    struct Case {
        const char *what;
        int keep_every; // one node in so many is kept (with its cons)
    };
    const Case cases[] = {
        {"mostly dead",     40},
        {"about half live", 3 },
        {"mostly live",     1 }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_memory(); // a bare heap of two segments: only the test's nodes live
        protect_cells(keep[0], keep[1], keep[2], keep[3]);
        ASSERT_TRUE(add_segment());
        ASSERT_TRUE(add_segment());
        keep[0].value = keep[1].value = nullptr;
        long bytes_before = total_bytes, kept_nodes = 0, kept_bytes = 0;
        // Fill the heap: every fifth node an owned string of six bytes.
        for (int i = 0; free_count > 1; ++i) {
            // Every other string is dropped in every case.
            bool kept = i % c.keep_every == 0 && i % 10 != 5 && free_count > 2;
            keep[1].value = i % 5 == 0 ? new_string("text.") : new_int(i);
            if (kept) {
                keep[0].value = new_cons(keep[1].value, keep[0].value);
                kept_nodes += 2;
                kept_bytes += keep[1].value->tag == STR ? 6 : 0;
            }
        }
        keep[1].value = nullptr;
        long strings_made = total_bytes - bytes_before;
        ASSERT_GT(strings_made, kept_bytes);
        // The first sweep sets the way of the second; both see the same heap.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            collect_garbage();
            EXPECT_EQ(free_count, node_count - kept_nodes);
            EXPECT_EQ(total_bytes, bytes_before + kept_bytes);
            EXPECT_TRUE(verify_heap());
            // Downwards within a segment: each next free node lies below the
            // one before, except at the step to the next (older) segment.
            long steps_up = 0;
            for (Node *n = free_list; n && n->right; n = n->right)
                steps_up += n->right > n;
            EXPECT_LE(steps_up, segment_count - 1);
        }
        long held = 0;
        for (Node *cell = keep[0].value; cell; cell = cell->cdr, held += 2)
            ASSERT_TRUE(cell->car->tag == STR ? std::strcmp(cell->car->string_text, "text.") == 0
                                              : cell->car->tag == INT);
        EXPECT_EQ(held, kept_nodes);
        keep[0].value = nullptr;
    }
}

TEST_F(MemoryTest, DroppedOpenFileIsClosed) {
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    int fd = fileno(file);
    new_fptr(file);
    collect_garbage();
    errno = 0;
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(MemoryTest, ProcessStreamsAreNeverClosed) {
    standard_input_symbol->value = nullptr;
    standard_output_symbol->value = nullptr;
    new_fptr(stderr);
    collect_garbage();
    EXPECT_NE(fcntl(fileno(stdin), F_GETFD), -1);
    EXPECT_NE(fcntl(fileno(stdout), F_GETFD), -1);
    EXPECT_NE(fcntl(fileno(stderr), F_GETFD), -1);
}

TEST_F(MemoryTest, SegmentSizeZeroOrNegativeAddsNothing) {
    long segments = segment_count;
    for (long size : {0L, -3L}) {
        segment_size = size;
        EXPECT_FALSE(add_segment());
    }
    EXPECT_EQ(segment_count, segments);
}

TEST_F(MemoryTest, ExhaustedHeapAbortsWithInsufficientNodeSpace) {
    without_stress();
    segment_size = 0;
    std::string report = report_of([this] {
        for (;;)
            keep[0].value = new_cons(nullptr, keep[0].value);
    });
    EXPECT_EQ(report, "error: insufficient node space\n");
    EXPECT_EQ(free_count, 0);
    EXPECT_TRUE(verify_heap()); // the failed allocation left the heap intact
}

// Conses a live list in keep[0] until the allocation that ran a collection
// because the free list was empty; returns with that collection done.
void grow_until_forced_collection(ProtectCell &list) {
    long collections = collection_count;
    while (collection_count == collections)
        list.value = new_cons(nullptr, list.value);
}

// Up to three segments the heap grows one segment per collection that frees
// nothing; beyond that a full heap grows until a quarter of it is free.
TEST_F(MemoryTest, FullHeapGrowsOneSegmentUpToThreeThenToAQuarterFree) {
    without_stress();
    init_memory();
    protect_cells(keep[0]);
    for (long segments = 1; segments <= 3; ++segments) {
        grow_until_forced_collection(keep[0]);
        EXPECT_EQ(segment_count, segments);
        EXPECT_EQ(node_count, segments * 1000);
    }
    for (int round = 0; round < 6; ++round) {
        grow_until_forced_collection(keep[0]);
        long came_free = free_count + 1; // the allocation has taken one
        EXPECT_GE(came_free * 4, node_count) << "after collection " << collection_count;
        EXPECT_LT((came_free - segment_size) * 4, node_count - segment_size)
            << "more segments than a quarter free needs";
        EXPECT_EQ(node_count, segment_count * 1000);
    }
    EXPECT_TRUE(verify_heap());
}

// An explicit collection adds one segment only when nothing came free, also
// on a large full heap.
TEST_F(MemoryTest, ExplicitCollectionOfLargeHeapAddsOneSegmentOnlyWhenFull) {
    without_stress();
    init_memory();
    protect_cells(keep[0]);
    while (segment_count < 6)
        grow_until_forced_collection(keep[0]);
    long segments = segment_count;
    collect_garbage();
    EXPECT_EQ(segment_count, segments);
    while (free_list)
        keep[0].value = new_cons(nullptr, keep[0].value);
    collect_garbage();
    EXPECT_EQ(segment_count, segments + 1);
}

// Growth stops at the ceiling: a structure that outgrows it ends in the
// abort, with the heap intact.
TEST_F(MemoryTest, GrowthStopsAtTheCeiling) {
    without_stress();
    segment_size = 30000;
    std::string report = report_of([this] {
        for (;;)
            keep[0].value = new_cons(nullptr, keep[0].value);
    });
    EXPECT_EQ(report, "error: insufficient node space\n");
    EXPECT_LE(node_count, max_heap_nodes);
    EXPECT_GT(node_count + segment_size, max_heap_nodes);
    EXPECT_TRUE(verify_heap());
}

TEST_F(MemoryTest, StatisticsFormat) {
    init_memory();
    new_node(INT);
    ::testing::internal::CaptureStdout();
    print_memory_stats();
    std::string text = ::testing::internal::GetCapturedStdout();
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "Nodes:       1000\nFree nodes:  999\nSegments:    1\nAllocate:    1000\n"
                  "Total:       %ld\nCollections: 1\n",
                  total_bytes);
    EXPECT_EQ(text, expected);
}

// Counters are wider than 16 bits: a heap of more than 32767 nodes is
// counted and shown exactly.
TEST_F(MemoryTest, CountersDoNotWrapOnLargeHeaps) {
    init_memory();
    segment_size = 30000;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(add_segment());
    ::testing::internal::CaptureStdout();
    print_memory_stats();
    std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.substr(0, 53), "Nodes:       90000\nFree nodes:  90000\nSegments:    3\n");
    EXPECT_EQ(node_count, 90000);
}

TEST_F(MemoryTest, CorruptTagStopsTheCollector) {
    keep[0].value = new_cons(nullptr, nullptr);
    Node *bad = new_node(LIST);
    keep[0].value->car = bad;
    bad->tag = 0;
    // The message goes to standard output; the death test reads standard error.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            collect_garbage();
        },
        ::testing::ExitedWithCode(2), "bad node type \\(0\\) found during left scan");
    bad->tag = 12;
    keep[0].value->car = nullptr;
    keep[0].value->cdr = bad;
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            collect_garbage();
        },
        ::testing::ExitedWithCode(2), "bad node type \\(12\\) found during left scan");
}

// The corrupt node reported is the first the walk meets, car before cdr,
// whether it is reached at once, after a left subtree, or deep inside data
// marked by pointer reversal.
TEST_F(MemoryTest, FirstCorruptTagInWalkOrderIsReported) {
    // Room for everything below: no collection may run here while corrupt
    // nodes are reachable, only in the child processes that report them.
    without_stress();
    for (int i = 0; i < 10; ++i)
        add_segment();
    auto corrupt = [](int tag) {
        Node *node = new_node(LIST);
        node->tag = static_cast<std::uint8_t>(tag);
        return node;
    };
    auto expect_report = [](int tag) {
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                collect_garbage();
            },
            ::testing::ExitedWithCode(2),
            "bad node type \\(" + std::to_string(tag) + "\\) found during left scan");
    };
    // car leads to 12, cdr is 13: the car's subtree comes first.
    keep[0].value = new_cons(nullptr, nullptr);
    keep[0].value->car = new_cons(corrupt(12), nullptr);
    keep[0].value->cdr = corrupt(13);
    expect_report(12);
    // An integer car, then the corrupt cdr.
    keep[0].value->car = new_int(1);
    expect_report(13);
    // Along a list of integer cars: a corrupt car in its third cons's car,
    // and a corrupt node ending it; the car comes first, then the end.
    Node *end = corrupt(22);
    Node *chain = end;
    for (int i = 0; i < 5; ++i)
        chain = new_cons(new_int(i), chain);
    keep[0].value = chain;
    Node *third = chain->cdr->cdr;
    third->car = new_cons(new_int(7), corrupt(21));
    expect_report(21);
    third->car = corrupt(23);
    expect_report(23);
    third->car = nullptr;
    expect_report(22);
    // 3000 levels of pointers in both cells, the corrupt tag at the bottom
    // of the car chain and another in a cdr above it.
    keep[0].value = corrupt(200);
    for (int i = 0; i < 3000; ++i)
        keep[0].value = new_cons(keep[0].value, new_cons(nullptr, nullptr));
    keep[0].value->cdr->car = corrupt(9);
    expect_report(200);
}

// ---- The memory built-ins ---------------------------------------------

class MemoryBuiltinTest : public HeapTest {
  protected:
    // Calls a handler on the arguments read from text, e.g. "(2)".
    Node *call(BuiltinHandler handler, const char *args) {
        keep[2].value = read_text(args);
        return handler(keep[2].value);
    }
};

TEST_F(MemoryBuiltinTest, AllocChangesTheSizeOfLaterSegments) {
    EXPECT_EQ(call(builtin_alloc, "(500)")->int_value, 1000);
    long nodes = node_count, segments = segment_count;
    EXPECT_EQ(call(builtin_expand, "(2)")->int_value, 2);
    EXPECT_EQ(node_count, nodes + 1000);
    EXPECT_EQ(segment_count, segments + 2);
    EXPECT_EQ(call(builtin_alloc, "(1000)")->int_value, 500);
}

TEST_F(MemoryBuiltinTest, ExpandCountsOnlyAddedSegments) {
    long segments = segment_count;
    EXPECT_EQ(call(builtin_expand, "(0)")->int_value, 0);
    EXPECT_EQ(call(builtin_expand, "(-3)")->int_value, 0);
    EXPECT_EQ(segment_count, segments);
    EXPECT_EQ(call(builtin_expand, "()")->int_value, 1);
    EXPECT_EQ(segment_count, segments + 1);
    segment_size = 0;
    EXPECT_EQ(call(builtin_expand, "(3)")->int_value, 0);
}

TEST_F(MemoryBuiltinTest, GcCountsACollection) {
    long collections = collection_count;
    EXPECT_EQ(call(builtin_gc, "()"), nullptr);
    EXPECT_EQ(collection_count, collections + 1 + (gc_stress_active ? 1 : 0));
}

TEST_F(MemoryBuiltinTest, TypeNamesTheTag) {
    keep[3].value = new_fptr(nullptr);
    struct Row {
        const char *args;
        const char *type;
    } rows[] = {
        {"(a)",     "SYM" },
        {"(\"a\")", "STR" },
        {"(1)",     "INT" },
        {"((1))",   "LIST"},
        {"(x y z)", "SYM" },
    };
    for (const Row &row : rows)
        EXPECT_STREQ(symbol_name(call(builtin_type, row.args)), row.type);
    EXPECT_EQ(call(builtin_type, "(nil)"), nullptr);
    keep[2].value = new_cons(keep[3].value, nullptr);
    EXPECT_EQ(builtin_type(keep[2].value), type_symbols[FPTR]);
}

TEST_F(MemoryBuiltinTest, ArgumentErrors) {
    struct Row {
        BuiltinHandler handler;
        const char *args;
        const char *report;
    } rows[] = {
        {builtin_gc,     "(1)",     "error: too many arguments\n"},
        {builtin_mem,    "(1)",     "error: too many arguments\n"},
        {builtin_alloc,  "()",      "error: too few arguments\n" },
        {builtin_alloc,  "(a)",     "error: bad argument type\n" },
        {builtin_alloc,  "(1 2)",   "error: too many arguments\n"},
        {builtin_expand, "(\"2\")", "error: bad argument type\n" },
        {builtin_expand, "(1 2)",   "error: too many arguments\n"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(report_of([&] { call(row.handler, row.args); }), row.report) << row.args;
    }
    keep[2].value = new_cons(new_node(LIST), nullptr);
    keep[2].value->car->tag = FREE;
    EXPECT_EQ(report_of([&] { builtin_type(keep[2].value); }), "error: bad node type\n");
    keep[2].value->car->tag = LIST;
}

} // namespace
} // namespace orvel
