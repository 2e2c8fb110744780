// Native stack guard: the frame-address limit below which recursion over user data or code is
// refused.
#include <sys/resource.h>

#include "eval/eval.h"
#include "memory/memory.h"

namespace orvel {

std::uintptr_t stack_limit_address = 0;
std::uintptr_t break_limit_address = 0;

// The main thread's stack may grow to the soft RLIMIT_STACK.  Three quarters
// of it (counted from the frame that initialises memory, which sits near the
// top) may be used by recursion; the last quarter stays in reserve for the
// error report and the unwinding that follow a refusal.  An unlimited or
// unreadable limit is taken as 8 MiB, the usual default, and a very large one
// is capped at 1 GiB.
void init_stack_guard() {
    constexpr std::uintptr_t default_stack = 8u << 20;
    constexpr std::uintptr_t largest_stack = 1u << 30;
    std::uintptr_t stack = default_stack;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        stack = static_cast<std::uintptr_t>(limit.rlim_cur);
    if (stack > largest_stack)
        stack = largest_stack;
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t usable = stack / 4 * 3;
    stack_limit_address = here > usable ? here - usable : 0;
    // A break loop reads, evaluates and prints at whatever depth it opens, so
    // none is opened within the last eighth of the usable stack: the error is
    // reported and unwound instead, and nested break loops cannot go on
    // until the guard refuses even their reading.
    std::uintptr_t break_room = usable / 8;
    break_limit_address = stack_limit_address + break_room;
}

void report_stack_overflow() {
    lisp_abort("stack overflow");
}

} // namespace orvel
