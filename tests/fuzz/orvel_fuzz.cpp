// Fuzz target of orvel: one console session per input.  The input is the
// console (the process's standard input, as the program reads it), the whole
// program runs on it from the banner to the end of input, and its output goes
// to /dev/null (ORVEL_FUZZ_SHOW_OUTPUT=1 keeps it, to replay one input).
// Each run starts from a fresh heap; runaway programs are cut off by the
// evaluation budget of the fuzz build, and exit ends only the session.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "io/io.h"
#include "memory/memory.h"

namespace {

// Evaluations per input: enough for most example sessions, small enough
// that a program looping for ever costs a small fraction of a second.
constexpr long step_budget = 20000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *show = std::getenv("ORVEL_FUZZ_SHOW_OUTPUT");
    if (show == nullptr || std::strcmp(show, "1") != 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace orvel;
    if (size == 0)
        return 0;
    // The console is the process's standard input; glibc lets a program
    // point stdin at another stream, here the input in memory.
    std::FILE *console = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (console == nullptr)
        std::abort();
    std::FILE *saved_stdin = stdin;
    stdin = console;

    // State of the previous session that a fresh start does not reset.
    clear_bindings();
    protect_top = nullptr;
    context_top = nullptr;
    trace_top = -1;
    break_level = 0;
    reader_depth = 0;
    prompt_pending = true;
    output_count = 0;
    fuzz_step_budget = step_budget;

    // The outermost context, below the program's own: exit resumes it.
    Context session;
    push_context(&session, CTX_ERROR, nullptr);
    char name[] = "orvel";
    char *argv[] = {name, nullptr};
    run_in_context(session, [&] { run_orvel(1, argv); });
    context_top = nullptr;
    // The heap is given back while the console is still stdin, so that its
    // node for the console is not taken for a file of its own.
    init_memory();
    std::fflush(stdout);
    stdin = saved_stdin;
    std::fclose(console);
    return 0;
}
