// The translator's one door to the system allocator: the table area and the link names.
#include <cstdlib>

#include "symtab/symtab.h"

#ifdef GTRAN_ALLOCATION_FAILURE
// Test builds only (the tests link this file compiled with the switch in
// place of the library's copy): requests can be made to fail.
namespace {
long requests_made = 0; // requests since the program started
long first_refused = 0; // number of the first request refused; 0: none
} // namespace

void fail_allocations_from(long n) {
    first_refused = n > 0 ? requests_made + n : 0;
}

long allocations_made() {
    return requests_made;
}
#endif

void *system_allocate(size_t bytes) {
#ifdef GTRAN_ALLOCATION_FAILURE
    if (++requests_made >= first_refused && first_refused > 0)
        return nullptr;
#endif
    return std::calloc(1, bytes);
}
