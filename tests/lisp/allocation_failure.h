// The allocation-failure switch of the test build (lisp/memory/system_memory.cpp compiled with
// ORVEL_ALLOCATION_FAILURE): the n-th request to the system allocator from now on, and every
// later one, is refused.
#pragma once

namespace orvel {

void fail_allocations_from(long n); // n >= 1; 0 lets every request through again
long allocations_made();            // requests since the program started

} // namespace orvel
