// The static node area: start-up's nodes live outside the segments, keep what they hold alive,
// are never freed, and are refilled by every fresh start.
#include <cstdlib>

#include "interp_fixture.h"

namespace orvel {
namespace {

using StaticNodesTest = InterpTest;

bool in_static_area(const Node *n) {
    return n >= static_nodes && n < static_nodes + static_node_top;
}

TEST_F(StaticNodesTest, StartUpNodesLieOutsideTheSegments) {
    ASSERT_NE(static_nodes, nullptr);
    // Start-up took no heap node: its first segment is all free.
    EXPECT_EQ(segment_count, 1);
    EXPECT_EQ(free_count, 1000);
    EXPECT_EQ(collection_count, 0);
    for (Node *n : {car_symbol, car_symbol->value, car_symbol->sym_info, car_symbol->sym_info->car,
                    symbol_table, true_symbol, standard_output_symbol->value, sym("Object"),
                    sym("Object")->value})
        EXPECT_TRUE(in_static_area(n));
    // A symbol made after start-up is a heap node.
    EXPECT_FALSE(in_static_area(sym("made-later")));
    EXPECT_EQ(node_count - free_count, 4); // the symbol, its name, sym_info, oblist cons
    EXPECT_TRUE(verify_heap());
}

// Heap data reached only through the cells of start-up nodes (a built-in's
// value and property list, the message list of Object) survives collections that
// free everything else; the counts stay those of the segments alone.
TEST_F(StaticNodesTest, HeapDataHeldByStartUpNodesSurvivesCollections) {
    EXPECT_EQ(eval_text("(setq cons-copy cons)"
                        "(setq cons (list 1 2 3))"
                        "(setf (get 'car 'note) \"kept\")"
                        "(Object 'answer 'pair '() '((list 'x 'y)))"
                        "(dotimes (i 3000) (cons-copy i i))"
                        "(gc) (gc)"
                        "(list cons (get 'car 'note) ((Object 'new) 'pair))"),
              "((1 2 3) \"kept\" (x y))");
    EXPECT_TRUE(verify_heap());
    EXPECT_EQ(node_count, segment_count * 1000);
}

// The first collections of a small program come after a whole segment of
// its own allocations, not after what start-up left free.
TEST_F(StaticNodesTest, SegmentsHoldOnlyTheProgramsData) {
    if (gc_stress_active)
        GTEST_SKIP() << "every allocation collects";
    EXPECT_EQ(eval_text("(dotimes (i 300) (cons i i)) t"), "t");
    EXPECT_EQ(segment_count, 1);
    EXPECT_EQ(collection_count, 0);
}

// A fresh start refills the area from its beginning (nothing is kept from
// the previous start) and gives back what the old start-up nodes held.
TEST_F(StaticNodesTest, FreshStartRefillsTheArea) {
    long used = static_node_top;
    Node *first = oblist_symbol;
    EXPECT_EQ(eval_text("(setq car \"text\") t"), "t");
    init_interpreter();
    protect_cells(keep[0], keep[1], keep[2], keep[3]);
    EXPECT_EQ(static_node_top, used);
    EXPECT_EQ(oblist_symbol, first);
    EXPECT_EQ(eval_text("(car '(1 2))"), "1");
    EXPECT_TRUE(verify_heap());
}

// Past the end of the area, or without an area, start-up's nodes come from
// the heap as before.
TEST_F(StaticNodesTest, FullOrMissingAreaFallsBackToTheHeap) {
    init_memory();
    begin_static_nodes();
    for (long i = 0; i < STATIC_NODE_COUNT; ++i)
        new_node(INT);
    EXPECT_EQ(segment_count, 0);
    Node *beyond = new_node(INT);
    end_static_nodes();
    EXPECT_FALSE(in_static_area(beyond));
    EXPECT_EQ(segment_count, 1);
    EXPECT_TRUE(verify_heap());

    init_memory();
    std::free(static_nodes);
    static_nodes = nullptr;
    begin_static_nodes();
    EXPECT_FALSE(static_nodes_filling);
    init_symbols();
    end_static_nodes();
    EXPECT_FALSE(in_static_area(oblist_symbol));
    EXPECT_EQ(segment_count, 1);
    init_interpreter(); // obtains the area again
    protect_cells(keep[0], keep[1], keep[2], keep[3]);
    EXPECT_NE(static_nodes, nullptr);
    EXPECT_TRUE(in_static_area(car_symbol));
}

} // namespace
} // namespace orvel
