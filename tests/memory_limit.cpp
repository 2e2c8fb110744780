// Caps the virtual memory of a unit-test executable before any test runs, so
// a runaway (an endless list, a cycle walked for ever) fails with an
// allocation failure in seconds instead of exhausting the machine.
#include <sys/resource.h>

namespace {

struct MemoryLimit {
    MemoryLimit() {
        constexpr rlim_t kilobytes = TEST_MEMORY_KB; // 0: no cap (sanitizer builds)
        if (kilobytes == 0)
            return;
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) != 0)
            return;
        rlim_t bytes = kilobytes * 1024;
        if (limit.rlim_max == RLIM_INFINITY || bytes < limit.rlim_max)
            limit.rlim_cur = bytes;
        setrlimit(RLIMIT_AS, &limit);
    }
};

const MemoryLimit memory_limit;

} // namespace
