// Start-up, the read-eval-print loop of the console, and loading of source files.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builtins/builtins.h"
#include "eval/eval.h"
#include "io/io.h"
#include "objects/objects.h"

namespace orvel {

namespace {

const char BANNER[] = "ORVEL version 1.4 - 30-DEC-1984\n";

// The print flag of the start-up context: any non-NIL node will do, and the
// symbols do not exist yet when that context is pushed.
Node startup_print_flag{};

Node *console_input() {
    return standard_input_symbol->value;
}

} // namespace

namespace {

// The nodes of the start-up go to the static area (see begin_static_nodes);
// the fill ends however the start-up ends, an error that leaves it included.
struct StaticNodeFill {
    StaticNodeFill() { begin_static_nodes(); }
    ~StaticNodeFill() { end_static_nodes(); }
    StaticNodeFill(const StaticNodeFill &) = delete;
    StaticNodeFill &operator=(const StaticNodeFill &) = delete;
};

} // namespace

void init_interpreter() {
    init_memory();
    {
        StaticNodeFill fill;
        init_symbols();
        if (!init_trace_stack())
            lisp_abort("insufficient memory");
        break_level = 0;
        init_objects();
        install_builtins();
        init_symbol_builtins();
        init_startup_symbols();
    }
    // The heap is still empty: its first segment is added here, without the
    // collection that would find nothing free.  When it cannot be had, the
    // first allocation tries again.
    if (segment_count == 0)
        add_segment();
}

void print_value_line(Node *value) {
    ProtectCell keep; // printing to a character queue allocates
    ProtectScope scope(keep);
    keep.value = value;
    Node *stream = standard_output_symbol->value;
    print_expr(stream, value, true);
    print_newline(stream);
}

// Only the console knows whether its line is partly read (prompt_pending).
// Any other stream serving as *standard-input* always drops through its next
// newline, so an error met there consumes at least the offending character
// and the next read cannot meet the same error again for ever.
void flush_console_line() {
    Node *stream = console_input();
    if (is_console_stream(stream) && prompt_pending)
        return;
    int c;
    do
        c = stream_getc(stream);
    while (c != '\n' && c != END_OF_INPUT);
}

namespace {

// Closes the file of a load on every way out of load_file, a go, return or
// throw that passes through the load's context included.
struct LoadedFile {
    Node *fptr; // the load's FPTR node, protected for the whole load
    ~LoadedFile() {
        if (fptr->file)
            std::fclose(fptr->file);
        fptr->file = nullptr;
    }
};

} // namespace

bool load_file(const char *name, bool verbose, bool print) {
    ProtectCell file, expr;
    ProtectScope scope(file, expr);
    file.value = new_fptr(nullptr);
    // The path is as long as the name makes it: any file that exists loads.
    std::string path = std::string(name) + ".lsp";
    if (verbose)
        std::printf("; loading \"%s\"\n", path.c_str());
    std::FILE *stream = std::fopen(path.c_str(), "r");
    if (!stream)
        return false;
    file.value->file = stream;
    file.value->saved_char = 0;
    LoadedFile loaded{file.value};
    Context ctx;
    push_context(&ctx, CTX_ERROR, true_symbol);
    int kind = run_in_context(ctx, [&] {
        while (read_expr(file.value, &expr.value)) {
            Node *value = evaluate(expr.value);
            if (print)
                print_value_line(value);
        }
    });
    pop_context(&ctx);
    return kind == 0;
}

int end_of_run() {
    close_open_files();
    std::fflush(stdout);
    if (!file_output_lost)
        return 0;
    std::fputs("file write failed\n", stderr);
    return 1;
}

int run_orvel(int argc, char **argv) {
    std::fputs(BANNER, stdout);
    start_console_editing();

    Context startup;
    push_context(&startup, CTX_ERROR, &startup_print_flag);
    // An error while the interpreter is built has been reported by this
    // context; the program cannot go on and ends with status 1.
    if (run_in_context(startup, [] { init_interpreter(); }) != 0) {
        std::fputs("fatal initialization error\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    pop_context(&startup);

    // The expression cell is protected below the top-level context, so the
    // protection chain that the context restores after an error still holds it.
    ProtectCell expr;
    ProtectScope scope(expr);
    Context top;
    push_context(&top, CTX_ERROR, true_symbol);

    run_in_context(top, [] { load_file("init", false, false); });
    // An error that reaches the top level while the files load skips the rest.
    run_in_context(top, [&] {
        for (int i = 1; i < argc; ++i)
            if (!load_file(argv[i], true, false))
                lisp_error("can't load file");
    });

    bool after_error = false;
    for (;;) {
        bool at_end = false;
        int kind = run_in_context(top, [&] {
            for (;;) {
                if (after_error) {
                    set_symbol_value(evalhook_symbol, nullptr);
                    set_symbol_value(applyhook_symbol, nullptr);
                    flush_console_line();
                    after_error = false;
                }
                if (!read_expr(console_input(), &expr.value)) {
                    at_end = true;
                    return;
                }
                print_value_line(evaluate(expr.value));
            }
        });
        if (kind == 0 && at_end)
            break;
        after_error = true;
    }
    pop_context(&top);
    return end_of_run();
}

} // namespace orvel
