// Native stack guard: the frame-address limit below which recursion over user data or code is
// refused, and the thread of known stack size the interpreter runs on.
#include <pthread.h>
#include <sys/resource.h>

#include "eval/eval.h"
#include "memory/memory.h"

namespace orvel {

std::uintptr_t stack_limit_address = 0;
std::uintptr_t break_limit_address = 0;

namespace {

// Stack of the interpreter's own thread, whatever limit the process started
// with: the usual default of a main thread.
constexpr std::size_t interpreter_stack_bytes = std::size_t{8} << 20;
// Kept free below the limit for what follows a refusal: unwinding to the
// nearest error context and printing its report.  Fixed, so that a small
// stack keeps as much room for this as a large one.
constexpr std::uintptr_t unwind_reserve = std::uintptr_t{256} << 10;
// A main thread without a stack limit is taken to have the usual default,
// and one with a very large limit is counted with 1 GiB at most.
constexpr std::uintptr_t unlimited_stack = std::uintptr_t{8} << 20;
constexpr std::uintptr_t largest_stack = std::uintptr_t{1} << 30;

// The lowest address the calling thread's stack may reach, and its top.  For
// the main thread the system reports the top of its stack (above the
// arguments and the environment) and the soft RLIMIT_STACK as its size.
bool thread_stack_bounds(std::uintptr_t &low, std::uintptr_t &high) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return false;
    void *address = nullptr;
    std::size_t size = 0;
    bool known = pthread_attr_getstack(&attr, &address, &size) == 0 && size > 0;
    pthread_attr_destroy(&attr);
    if (!known)
        return false;
    low = reinterpret_cast<std::uintptr_t>(address);
    high = low + size;
    rlimit limit{};
    std::uintptr_t most = largest_stack;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY)
        most = unlimited_stack;
    if (high - low > most)
        low = high - most;
    return true;
}

struct ThreadRun {
    int (*body)(int, char **);
    int argc;
    char **argv;
    int status;
};

void *run_thread(void *data) {
    auto *run = static_cast<ThreadRun *>(data);
    run->status = run->body(run->argc, run->argv);
    return nullptr;
}

} // namespace

// Everything between the limit and the lowest address of the stack is the
// reserve; the rest, from the frame that initialises memory down to the
// limit, may be used by recursion.  When the bounds cannot be had, the frame
// that initialises memory is taken to sit at the top of a stack of the soft
// limit's size.
void init_stack_guard() {
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
    if (!thread_stack_bounds(low, high) || here < low || here > high) {
        std::uintptr_t stack = unlimited_stack;
        rlimit limit{};
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            stack = static_cast<std::uintptr_t>(limit.rlim_cur);
        if (stack > largest_stack)
            stack = largest_stack;
        low = here > stack ? here - stack : 0;
    }
    stack_limit_address = here - low > unwind_reserve ? low + unwind_reserve : here;
    // A break loop reads, evaluates and prints at whatever depth it opens, so
    // none is opened within the last eighth of the usable stack: the error is
    // reported and unwound instead, and nested break loops cannot go on
    // until the guard refuses even their reading.
    std::uintptr_t break_room = (here - stack_limit_address) / 8;
    break_limit_address = stack_limit_address + break_room;
}

int run_on_interpreter_stack(int (*body)(int, char **), int argc, char **argv) {
    ThreadRun run{body, argc, argv, 0};
    pthread_attr_t attr;
    pthread_t thread;
    bool started = pthread_attr_init(&attr) == 0;
    if (started) {
        started = pthread_attr_setstacksize(&attr, interpreter_stack_bytes) == 0 &&
                  pthread_create(&thread, &attr, run_thread, &run) == 0;
        pthread_attr_destroy(&attr);
    }
    // Without a thread of its own (the system refused one) the interpreter
    // runs where it is, under the guard of this thread's stack.
    if (!started)
        return body(argc, argv);
    pthread_join(thread, nullptr);
    return run.status;
}

void report_stack_overflow() {
    lisp_abort("stack overflow");
}

} // namespace orvel
