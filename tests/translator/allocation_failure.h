// The allocation-failure switch of the test build (translator/symtab/system_memory.cpp compiled
// with GTRAN_ALLOCATION_FAILURE): the n-th request to the system allocator from now on, and
// every later one, is refused.
#pragma once

void fail_allocations_from(long n); // n >= 1; 0 lets every request through again
long allocations_made();            // requests since the program started
