// The static node area: start-up's nodes live outside the segments, keep what they hold alive,
// are never freed, and are refilled by every fresh start.
#include <cstdlib>
#include <vector>

#include "interp_fixture.h"
#include "objects/objects.h"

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

// A list (1 2 3) of fresh heap nodes, held by nothing yet.
Node *heap_list() {
    ProtectCell list;
    ProtectScope scope(list);
    for (int i = 3; i >= 1; --i)
        list.value = new_cons(new_int(i), list.value);
    return list.value;
}

bool is_heap_list(const Node *list) {
    for (int i = 1; i <= 3; ++i, list = list->cdr)
        if (!is_cons(list) || !is_int(list->car) || list->car->int_value != i)
            return false;
    return list == nullptr;
}

// Collections with garbage between them: a node freed by one is soon
// taken again by the garbage, so a lost list no longer reads (1 2 3).
void churn() {
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 2500; ++i)
            new_cons(nullptr, nullptr);
        collect_garbage();
    }
}

// Every kind of store into a node of the area, by the routines the
// interpreter uses and by plain assignment (the collector finds a changed
// cell by itself, whoever wrote it): the heap list is held by that cell
// alone and survives, also after the cell held other heap data, or none, in
// an earlier collection.
TEST_F(StaticNodesTest, EveryStoreIntoTheAreaKeepsItsHeapDataAlive) {
    if (gc_stress_active)
        without_stress(); // churn's garbage is thousands of allocations
    struct Case {
        const char *what;
        Node *holder; // the node of the area written to
        void (*store)(Node *value);
        Node *(*read)();
    };
    // clang-format off
    const Case cases[] = {
        {"symbol value, assigned", cdr_symbol,
         [](Node *v) { cdr_symbol->value = v; },
         [] { return cdr_symbol->value; }},
        {"property list, put_property", car_symbol->sym_info,
         [](Node *v) { put_property(car_symbol, v, intern("note", 0)); },
         [] { return get_property(car_symbol, intern("note", 0)); }},
        {"property list, assigned", car_symbol->sym_info,
         [](Node *v) {
             car_symbol->sym_info->cdr = new_cons(intern("mark", 0), new_cons(v, nullptr));
         },
         [] { return get_property(car_symbol, intern("mark", 0)); }},
        {"cons car, set_car", object_class->obj_ivals, // a cons of the class's variables
         [](Node *v) { set_car(object_class->obj_ivals, v); },
         [] { return object_class->obj_ivals->car; }},
        {"cons cdr, set_cdr", true_symbol->sym_info,
         [](Node *v) { set_cdr(true_symbol->sym_info, v); },
         [] { return true_symbol->sym_info->cdr; }},
        {"object cell, assigned", class_class,
         [](Node *v) { class_class->obj_class = v; },
         [] { return class_class->obj_class; }},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(in_static_area(c.holder));
        Node *saved_class = class_class->obj_class;
        // Held, collected, replaced by other heap data, emptied, held again.
        c.store(heap_list());
        churn();
        EXPECT_TRUE(is_heap_list(c.read()));
        c.store(heap_list());
        churn();
        EXPECT_TRUE(is_heap_list(c.read()));
        c.store(nullptr);
        churn();
        c.store(heap_list());
        churn();
        EXPECT_TRUE(is_heap_list(c.read()));
        // Two stores between collections: the last one counts.
        c.store(heap_list());
        c.store(heap_list());
        churn();
        EXPECT_TRUE(is_heap_list(c.read()));
        EXPECT_TRUE(verify_heap());
        class_class->obj_class = saved_class;
    }
}

// A store is found wherever it lies in the area: in its first node, on
// either side of a boundary between two blocks of the compare, in the
// area's last symbol (in its last, shorter block), and in several blocks
// at once; by the vector compare and by the library compare alike.
TEST_F(StaticNodesTest, StoresAnywhereInTheAreaAreFoundByEitherCompare) {
    if (gc_stress_active)
        without_stress();
    // The symbols of the area at the positions wanted: the first, the last,
    // and those next to each boundary of the 32-node blocks in between.
    std::vector<Node *> holders;
    long last = -1;
    for (long i = 0; i < static_node_top; ++i) {
        if (static_nodes[i].tag != SYM)
            continue;
        if (holders.empty() || i % 32 == 0 || i % 32 == 31)
            holders.push_back(&static_nodes[i]);
        last = i;
    }
    ASSERT_GE(last, 0);
    holders.push_back(&static_nodes[last]);
    ASSERT_GE(holders.size(), 4u);
    for (bool vectors : {true, false}) {
        SCOPED_TRACE(vectors ? "vectors" : "library compares");
        static_area_by_vectors = vectors;
        for (Node *holder : holders) {
            SCOPED_TRACE(holder - static_nodes);
            Node *saved = holder->value;
            holder->value = heap_list();
            churn();
            EXPECT_TRUE(is_heap_list(holder->value));
            holder->value = saved;
        }
        // All at once, in several blocks, then given back between collections.
        std::vector<Node *> saved;
        for (Node *holder : holders) {
            saved.push_back(holder->value);
            holder->value = heap_list();
        }
        churn();
        for (Node *holder : holders)
            EXPECT_TRUE(is_heap_list(holder->value));
        for (std::size_t k = 0; k < holders.size(); ++k)
            holders[k]->value = saved[k];
        churn();
        EXPECT_TRUE(verify_heap());
    }
    static_area_by_vectors = true;
}

// A start-up symbol bound as a formal, or set by the program, holds what it
// is given while collections run.
TEST_F(StaticNodesTest, BindingsAndAssignmentsOfStartUpSymbolsKeepTheirValues) {
    if (gc_stress_active)
        without_stress();
    EXPECT_EQ(eval_text("(defun churn () (dotimes (i 3000) (cons i i)) (gc))"
                        "(defun hold (rem) (churn) (churn) rem) (hold (list 1 2 3))"),
              "(1 2 3)");
    EXPECT_EQ(eval_text("(setq *tracelimit* (list 4 5)) (churn) (churn) *tracelimit*"), "(4 5)");
    EXPECT_EQ(eval_text("(set '*tracelimit* (list 6 7)) (churn) *tracelimit*"), "(6 7)");
    EXPECT_EQ(eval_text("(setf (get 'cons 'p) (list 8 9)) (churn) (get 'cons 'p)"), "(8 9)");
    EXPECT_TRUE(verify_heap());
}

// A collection during the fill ends it; the start-up nodes made before it
// are static, and what is stored into them afterwards (by plain
// assignment, as start-up does into the nodes it has just made) is kept.
TEST_F(StaticNodesTest, StoresAfterAFillEndedByACollectionAreFound) {
    without_stress();
    init_memory();
    begin_static_nodes();
    Node *early = new_cons(nullptr, nullptr);
    collect_garbage();
    ASSERT_TRUE(in_static_area(early));
    early->car = heap_list();
    churn();
    EXPECT_TRUE(is_heap_list(early->car));
    EXPECT_TRUE(verify_heap());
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
