// Cost of orvel's collector per node: marking a long live list, a scattered
// list and a tree, sweeping a heap of garbage, one collection of the heap as
// start-up leaves it, and this machine's memory bandwidth for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "io/io.h"
#include "memory/memory.h"

namespace {

using namespace orvel;

// A fresh interpreter whose heap holds at least nodes nodes, in segments of
// 100000, with the start-up data in the first segment.
void fresh_heap(long nodes) {
    init_interpreter();
    segment_size = 100000;
    while (node_count < nodes)
        add_segment();
    segment_size = 1000;
}

// Rates per node: the time of one node and the nodes per second.
void report_per_node(benchmark::State &state, long nodes_per_iteration) {
    double nodes = static_cast<double>(nodes_per_iteration);
    state.SetItemsProcessed(state.iterations() * nodes_per_iteration);
    state.counters["per_node"] = benchmark::Counter(
        nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["nodes"] = nodes;
}

// Clears what mark_node set, outside the timing (the sweep does it otherwise).
void unmark_list(Node *list) {
    for (; list; list = list->cdr) {
        list->gc_bits = 0;
        if (list->car)
            list->car->gc_bits = 0;
    }
}

void unmark_tree(Node *tree) {
    if (!tree)
        return;
    tree->gc_bits = 0;
    if (tree->tag == LIST) {
        unmark_tree(tree->car);
        unmark_tree(tree->cdr);
    }
}

// Times the marking of list, whose marks are cleared between iterations
// outside the timing; per marked node.
void time_marking_of_list(benchmark::State &state, Node *list, long nodes) {
    for (auto _ : state) {
        mark_node(list);
        state.PauseTiming();
        unmark_list(list);
        state.ResumeTiming();
    }
    report_per_node(state, nodes);
}

// Marks one list of n conses whose cars are integers (2n nodes), built in
// allocation order: each cons and its integer are neighbours in memory.
void BM_MarkList(benchmark::State &state) {
    long length = state.range(0);
    fresh_heap(2 * length + 10000);
    ProtectCell list;
    ProtectScope scope(list);
    for (long i = 0; i < length; ++i)
        list.value = new_cons(new_int(static_cast<int>(i)), list.value);
    time_marking_of_list(state, list.value, 2 * length);
}
BENCHMARK(BM_MarkList)->Arg(1000)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMicrosecond);

// The same list with its conses and integers spread over the heap in random
// order: every step is a miss of the caches once the list outgrows them.
void BM_MarkScatteredList(benchmark::State &state) {
    long length = state.range(0);
    fresh_heap(2 * length + 10000);
    std::vector<Node *> nodes;
    nodes.reserve(static_cast<std::size_t>(2 * length));
    for (long i = 0; i < 2 * length; ++i)
        nodes.push_back(new_node(LIST));
    std::shuffle(nodes.begin(), nodes.end(), std::mt19937(12345));
    ProtectCell list;
    ProtectScope scope(list);
    for (long i = 0; i < length; ++i) {
        Node *cons = nodes[static_cast<std::size_t>(2 * i)];
        Node *number = nodes[static_cast<std::size_t>(2 * i + 1)];
        number->tag = INT;
        number->int_value = static_cast<std::int16_t>(i);
        cons->car = number;
        cons->cdr = list.value;
        list.value = cons;
    }
    time_marking_of_list(state, list.value, 2 * length);
}
BENCHMARK(BM_MarkScatteredList)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMicrosecond);

// The list as bench/lisp/biglive.lsp leaves it: each cons and its integer
// made while garbage lists are built and dropped beside it, in a heap that
// grows and collects as a program's does, so that the list's later conses
// fill the holes left between its earlier ones.
void BM_MarkGrownList(benchmark::State &state) {
    long length = state.range(0);
    init_interpreter();
    ProtectCell list, junk;
    ProtectScope scope(list, junk);
    for (long i = 0; i < length; ++i) {
        list.value = new_cons(new_int(static_cast<int>(i % 7)), list.value);
        junk.value = nullptr;
        for (int k = 4; k > 0; --k)
            junk.value = new_cons(new_int(k), junk.value);
    }
    junk.value = nullptr;
    time_marking_of_list(state, list.value, 2 * length);
}
BENCHMARK(BM_MarkGrownList)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);

Node *build_tree(int depth, int &counter) {
    if (depth == 0)
        return new_int(counter++);
    ProtectCell left;
    ProtectScope scope(left);
    left.value = build_tree(depth - 1, counter);
    Node *right = build_tree(depth - 1, counter);
    return new_cons(left.value, right);
}

// Marks a complete binary tree of conses with integers at its leaves
// (2^(depth+1) - 1 nodes): every cons has a pointer in both cells.
void BM_MarkTree(benchmark::State &state) {
    int depth = static_cast<int>(state.range(0));
    long nodes = (2L << depth) - 1;
    fresh_heap(nodes + 10000);
    ProtectCell tree;
    ProtectScope scope(tree);
    int counter = 0;
    tree.value = build_tree(depth, counter);
    for (auto _ : state) {
        mark_node(tree.value);
        state.PauseTiming();
        unmark_tree(tree.value);
        state.ResumeTiming();
    }
    report_per_node(state, nodes);
}
BENCHMARK(BM_MarkTree)->Arg(10)->Arg(17)->Arg(20)->Unit(benchmark::kMicrosecond);

// Each iteration hands out every free node, untimed, then times the
// collection that frees them again; per node of the heap.
void time_collections_of_a_full_heap(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        while (free_count > 0)
            new_node(LIST);
        state.ResumeTiming();
        collect_garbage();
    }
    report_per_node(state, node_count);
}

// One collection of a heap of garbage: every node but the start-up data was
// handed out and dropped, so the time is the sweep's, per node of the heap.
void BM_SweepGarbage(benchmark::State &state) {
    fresh_heap(state.range(0));
    time_collections_of_a_full_heap(state);
}
BENCHMARK(BM_SweepGarbage)->Arg(100000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMicrosecond);

// One collection of a heap in which a random half of the nodes is live (a
// list linked through them) and the other half garbage: the sweep cannot
// guess which nodes stay.  Per node of the heap, marking included.
void BM_CollectHalfLive(benchmark::State &state) {
    fresh_heap(state.range(0));
    std::mt19937 random(54321);
    ProtectCell list;
    ProtectScope scope(list);
    while (free_count > 0) {
        Node *node = new_node(LIST);
        if (random() & 1) {
            node->cdr = list.value;
            list.value = node;
        }
    }
    time_collections_of_a_full_heap(state);
}
BENCHMARK(BM_CollectHalfLive)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// One collection of the heap as start-up leaves it (the built-ins, the
// start-up symbols, one or two segments of 1000): what a small program such
// as fib pays at every collection.
void BM_CollectStartupHeap(benchmark::State &state) {
    init_interpreter();
    while (node_count < state.range(0))
        add_segment();
    collect_garbage();
    long live = node_count - free_count;
    for (auto _ : state)
        collect_garbage();
    state.SetLabel(std::to_string(live) + " live");
    report_per_node(state, node_count);
}
BENCHMARK(BM_CollectStartupHeap)->Arg(2000)->Arg(10000);

// Reads one expression from text and evaluates it, with nothing kept.
Node *evaluate_text(const char *text) {
    std::FILE *file = fmemopen(const_cast<char *>(text), std::strlen(text), "r");
    ProtectCell stream, expr;
    ProtectScope scope(stream, expr);
    stream.value = new_fptr(file);
    read_expr(stream.value, &expr.value);
    std::fclose(file);
    stream.value->file = nullptr;
    return evaluate(expr.value);
}

// Collections run by (gc) at the bottom of a chain of calls of the given
// depth, each call binding a variable as it goes down, in the one-segment
// heap of 1000 nodes a small program such as fib, alloc or dynbind
// collects again and again: the fixed cost of a collection with the
// program's trace stack, binding stack and argument cells as they are while
// it runs.  Per collection.
void BM_CollectInDeepCall(benchmark::State &state) {
    init_interpreter();
    breakenable_symbol->value = nullptr;
    evaluate_text("(defun down (n k) (if (= n 0) (progn (dotimes (i k) (gc)) 0)"
                  " (let ((x n)) (+ x (down (1- n) k)))))");
    std::string call = "(down " + std::to_string(state.range(0)) + " 100)";
    ProtectCell form;
    ProtectScope scope(form);
    std::FILE *file = fmemopen(call.data(), call.size(), "r");
    ProtectCell stream;
    ProtectScope stream_scope(stream);
    stream.value = new_fptr(file);
    read_expr(stream.value, &form.value);
    std::fclose(file);
    stream.value->file = nullptr;
    long collections = collection_count;
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(form.value));
    long collected = collection_count - collections;
    state.counters["per_collection"] = benchmark::Counter(
        static_cast<double>(collected) / static_cast<double>(state.iterations()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(node_count) + " nodes");
}
BENCHMARK(BM_CollectInDeepCall)->Arg(0)->Arg(30)->Arg(100);

// ---- Memory bandwidth of this machine, for comparison ------------------

constexpr std::size_t bandwidth_bytes = 256u << 20; // far beyond the caches

// Rates per 24 bytes, the size of one node, beside the bytes per second.
void report_bandwidth(benchmark::State &state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["per_node"] = benchmark::Counter(static_cast<double>(bytes / sizeof(Node)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// A streaming read of 256 MiB, eight bytes at a time.
void BM_MemoryRead(benchmark::State &state) {
    std::vector<std::uint64_t> buffer(bandwidth_bytes / 8, 1);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint64_t word : buffer)
            sum += word;
        benchmark::DoNotOptimize(sum);
    }
    report_bandwidth(state, bandwidth_bytes);
}
BENCHMARK(BM_MemoryRead)->Unit(benchmark::kMillisecond);

// A copy of 256 MiB into another 256 MiB: read and write at once.
void BM_MemoryCopy(benchmark::State &state) {
    std::vector<char> from(bandwidth_bytes, 1), to(bandwidth_bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bandwidth_bytes);
        benchmark::ClobberMemory();
    }
    report_bandwidth(state, bandwidth_bytes);
}
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
