// Refused requests to the system allocator: each failure is reported as its own error or abort,
// and the interpreter goes on (or ends at start-up) with its heap intact.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "allocation_failure.h"
#include "interp_fixture.h"

namespace orvel {
namespace {

class AllocationFailureTest : public InterpTest {
  protected:
    void TearDown() override {
        fail_allocations_from(0);
        InterpTest::TearDown();
    }
    // String space given back is kept for reuse, and a collection gives back
    // what is garbage: both are emptied first, so the next string needs a
    // request, which is refused.
    static void refuse_every_request() {
        collect_garbage();
        release_kept_strings();
        fail_allocations_from(1);
    }
};

// With every request refused from the first one on: the form whose names
// are interned beforehand, the form evaluated, the report, and the value of
// the same form once requests succeed again.
TEST_F(AllocationFailureTest, EachFailureIsReportedAndTheInterpreterGoesOn) {
    struct Row {
        const char *prepare; // run with requests granted
        const char *form;
        const char *report;
        const char *value; // of form, afterwards
    };
    const Row rows[] = {
  // No segment can be added once the free nodes are used up.
        {"(defun grow (n) (cond ((zerop n) nil) (t (cons n (grow (- n 1))))))",
         "(length (grow 3000))",                                                                            "error: insufficient node space",   "3000"          },
 // The text of a string literal being read.
        {"nil",                                                                 "(strcat \"abc\" \"def\")", "error: insufficient string space", "\"abcdef\""    },
 // The print name of a symbol being interned: it is not entered.
        {"nil",                                                                 "'brand-new-name",          "error: insufficient string space", "brand-new-name"},
    };
    for (const Row &row : rows) {
        without_stress(); // the heap fills up in reasonable time
        eval_text(row.prepare);
        refuse_every_request();
        EXPECT_EQ(eval_text(row.form), row.report) << row.form;
        fail_allocations_from(0);
        EXPECT_TRUE(verify_heap()) << row.form;
        EXPECT_EQ(protect_top, &keep[3]) << row.form;
        EXPECT_EQ(eval_text(row.form), row.value) << row.form;
    }
    int interned = 0;
    for (Node *cell = symbol_table; cell; cell = cell->cdr)
        interned += std::string(symbol_name(cell->car)) == "brand-new-name";
    EXPECT_EQ(interned, 1);
}

// A binding stack that cannot grow ends the evaluation as a full heap does,
// with nothing left bound; once requests succeed the same form runs.  The
// let* binds one variable more than the stack holds.
TEST_F(AllocationFailureTest, FullBindingStackAbortsLikeAFullHeap) {
    without_stress();
    eval_text("(setq a 'global) (dotimes (i 1) nil)"); // the stack exists
    long needed = binding_capacity + 1;
    eval_text("(setq names nil) (dotimes (i " + std::to_string(needed) +
              ") (setq names (cons 'a names))) (setq form (list 'let* names 'a ''done)) t");
    long capacity = binding_capacity;
    fail_allocations_from(1);
    EXPECT_EQ(eval_text("(eval form)"), "error: insufficient node space");
    fail_allocations_from(0);
    EXPECT_EQ(binding_capacity, capacity);
    EXPECT_EQ(binding_top, 0);
    EXPECT_EQ(pending_base, 0);
    EXPECT_TRUE(verify_heap());
    EXPECT_EQ(protect_top, &keep[3]);
    EXPECT_EQ(eval_text("a"), "global");
    EXPECT_EQ(eval_text("(eval form)"), "done");
    EXPECT_GT(binding_capacity, capacity);
    EXPECT_EQ(eval_text("a"), "global");
}

// A string-space failure is an ordinary error: with *breakenable* set it
// opens a break loop, which evaluates what it reads (with requests granted
// again) and is quit by the end of its input.
TEST_F(AllocationFailureTest, StringSpaceFailureOpensABreakLoop) {
    // The line of the failed form is dropped first.
    char input[] = "dropped\n(fail-no-more)\n'(inside break)\n";
    std::FILE *file = fmemopen(input, sizeof input - 1, "r");
    keep[0].value = standard_input_symbol->value;
    standard_input_symbol->value = new_fptr(file);
    define_builtin("fail-no-more", SUBR, [](Node *) -> Node * {
        fail_allocations_from(0);
        return nullptr;
    });
    std::string out = report_of([] {
        breakenable_symbol->value = true_symbol;
        refuse_every_request();
        new_string("text");
    });
    // No prompts: they belong to the console.
    EXPECT_EQ(out, "error: insufficient string space\nnil\n(inside break)\nerror: quit from break "
                   "loop\n");
    EXPECT_TRUE(verify_heap());
    standard_input_symbol->value->file = nullptr;
    std::fclose(file);
    standard_input_symbol->value = keep[0].value;
}

// String space given back is kept by size and serves later texts of that
// size without a request; longer texts are requested each time.  Total
// follows every text's length + 1 either way, and a text shortened in place
// counts (and is kept) by its length when given back.
TEST_F(AllocationFailureTest, StringSpaceGivenBackIsKeptForReuse) {
    without_stress();
    struct Row {
        long length;
        const char *report; // of a second text of that length once requests are refused
    };
    const Row rows[] = {
        {0,   "no error: "                        },
        {15,  "no error: "                        },
        {16,  "no error: "                        },
        {127, "no error: "                        },
        {128, "error: insufficient string space\n"},
        {600, "error: insufficient string space\n"},
    };
    for (const Row &row : rows) {
        refuse_every_request();
        fail_allocations_from(0);
        long before = total_bytes;
        char *text = new_string_space(row.length);
        std::memset(text, 'a', static_cast<std::size_t>(row.length));
        text[row.length] = '\0';
        EXPECT_EQ(total_bytes, before + row.length + 1) << row.length;
        free_string(text);
        EXPECT_EQ(total_bytes, before) << row.length;
        fail_allocations_from(1);
        EXPECT_EQ(report_of([&] {
                      char *again = new_string_space(row.length);
                      std::memset(again, 'a', static_cast<std::size_t>(row.length));
                      again[row.length] = '\0';
                      free_string(again);
                  }),
                  row.report)
            << row.length;
        fail_allocations_from(0);
        EXPECT_EQ(total_bytes, before) << row.length;
    }
    refuse_every_request();
    fail_allocations_from(0);
    long before = total_bytes;
    char *text = new_string_space(300);
    std::memset(text, 'b', 300);
    text[20] = '\0';
    free_string(text);
    EXPECT_EQ(total_bytes, before + 300 + 1 - 21);
    fail_allocations_from(1);
    char *reused = new_string_space(20);
    EXPECT_EQ(reused, text);
    std::memset(reused, 'c', 20);
    reused[20] = '\0';
    free_string(reused);
    fail_allocations_from(0);
}

int run_orvel_without_arguments() {
    char name[] = "orvel";
    char *argv[] = {name, nullptr};
    return run_orvel(1, argv);
}

// The trace stack cannot be had at start-up: "insufficient memory", then the
// start-up's own report, and the program ends with status 1.
TEST_F(AllocationFailureTest, NoTraceStackEndsTheStartUp) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the death test reads standard error
            long before = allocations_made();
            // The requests start-up makes before the trace stack's: its
            // first symbols go to the static node area.
            init_memory();
            begin_static_nodes();
            init_symbols();
            end_static_nodes();
            long trace_stack_request = allocations_made() - before + 1;
            std::free(trace_stack); // none yet, as in a fresh process
            trace_stack = nullptr;
            fail_allocations_from(trace_stack_request);
            std::exit(run_orvel_without_arguments());
        },
        ::testing::ExitedWithCode(1),
        "^ORVEL version 1.4 - 30-DEC-1984\nerror: insufficient memory\nfatal initialization "
        "error\n$");
}

} // namespace
} // namespace orvel
