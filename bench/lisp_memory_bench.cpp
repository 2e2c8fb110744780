// Throughput of node allocation and of full collections on large heaps.
#include <benchmark/benchmark.h>

#include "memory/memory.h"

namespace {

using namespace orvel;

void fresh_heap(long nodes) {
    init_memory();
    init_symbols();
    init_startup_symbols();
    segment_size = 100000;
    while (node_count < nodes)
        add_segment();
}

// Refills the free list by a collection, outside the timing, when it runs low.
void refill_when_low(benchmark::State &state) {
    if (free_count < 1000) {
        state.PauseTiming();
        collect_garbage();
        state.ResumeTiming();
    }
}

// Allocation from a ready free list: one unlink per node.  The heap is
// refilled (untimed) by a collection whenever it runs low.
void BM_AllocateNode(benchmark::State &state) {
    fresh_heap(1000000);
    for (auto _ : state) {
        refill_when_low(state);
        benchmark::DoNotOptimize(new_node(LIST));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocateNode);

// Allocation of whole cons cells, whose arguments are protected.
void BM_AllocateCons(benchmark::State &state) {
    fresh_heap(1000000);
    for (auto _ : state) {
        refill_when_low(state);
        benchmark::DoNotOptimize(new_cons(nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocateCons);

// One full collection of a heap of the given size, half of it live (a list
// rooted in a symbol, alternating car-deep and cdr-long structure) and half
// garbage.  Items are heap nodes, so the rate is per node of the heap.
void BM_CollectHeap(benchmark::State &state) {
    long heap = state.range(0);
    fresh_heap(heap);
    Node *root = intern_static("bench-root");
    for (long i = 0; i < heap / 4; ++i) {
        root->value = new_cons(new_int(static_cast<int>(i)), root->value);
        if (i % 2)
            root->value = new_cons(root->value, nullptr);
    }
    for (auto _ : state) {
        state.PauseTiming();
        while (free_count > 0)
            new_node(LIST); // make the rest of the heap garbage
        state.ResumeTiming();
        collect_garbage();
    }
    state.SetItemsProcessed(state.iterations() * node_count);
    state.counters["live"] = static_cast<double>(node_count - free_count);
    state.counters["heap"] = static_cast<double>(node_count);
}
BENCHMARK(BM_CollectHeap)->Arg(100000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
