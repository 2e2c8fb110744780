// Tests of error reports, the trace stack and the break loop driven by a scripted console.
#include "interp_fixture.h"

namespace orvel {
namespace {

// Checks the text printed for errors and breaks, and where control goes afterwards. A test that
// needs replies first calls console, which puts a script in memory behind *standard-input*, and
// then run_breaking, whose body raises the error and opens a break loop that reads that script.
// The resulting output comes back through report_of, where the prefix "no error: " marks a body
// that returned normally instead of being abandoned. The trace tests push forms by hand and need
// no script.
class ErrorTest : public InterpTest {
  protected:
    // Makes *standard-input* a stream over script (no prompts: not the console).
    // A stream other than the console always drops through its next newline
    // when a break loop opens, so the script starts with the end of the line
    // that raised the error.
    void console(const std::string &script) {
        text = "\n" + script;
        file = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        // Kept in keep[3] as well as in the symbol, so TearDown can still reach the node after a
        // test gives *standard-input* another value.
        keep[3].value = new_fptr(file);
        standard_input_symbol->value = keep[3].value;
    }
    void TearDown() override {
        if (file) {
            std::fclose(file);
            // The stream is closed here, so the node must not go on holding a pointer to it while
            // the base fixture tears down. The check allows for tests that never called console.
            if (is_fptr(keep[3].value))
                keep[3].value->file = nullptr;
        }
        InterpTest::TearDown();
    }
    // Like run, but with the break loop enabled.
    static std::string run_breaking(const std::function<void()> &body) {
        return report_of([&] {
            breakenable_symbol->value = true_symbol;
            body();
        });
    }
    // The bytes file reads from: fmemopen uses this buffer in place, so it must stay alive and
    // unchanged until the stream is closed.
    std::string text;
    std::FILE *file = nullptr;
};

TEST_F(ErrorTest, ReportFormats) {
    keep[0].value = read_text("(1 \"s\")");
    struct Case {
        const char *kind;
        // Null leaves out the "if continued" line.
        const char *continue_message;
        const char *message;
        // unbound_marker means no argument at all, while a null pointer is the value nil and is
        // printed as such.
        Node *argument;
        const char *expected;
    } cases[] = {
        {"error", nullptr,     "insufficient node space", unbound_marker,
         "error: insufficient node space\n"                                                                 },
        {"error", nullptr,     "bad argument type",       keep[0].value,
         "error: bad argument type - (1 \"s\")\n"                                                           },
        {"error", nullptr,     "bad argument type",       nullptr,        "error: bad argument type - nil\n"},
        {"error", "try again", "unbound variable",        sym("foo"),
         "error: unbound variable - foo\nif continued: try again\n"                                         },
        {"break", nullptr,     "**BREAK**",               unbound_marker, "break: **BREAK**\n"              },
    };
    for (const Case &c : cases) {
        ::testing::internal::CaptureStdout();
        print_error(c.kind, c.continue_message, c.message, c.argument);
        std::fflush(stdout);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected);
    }
}

TEST_F(ErrorTest, ErrorArgumentIsTheInnermostRecordedForm) {
    keep[0].value = read_text("(outer)");
    keep[1].value = read_text("(inner x)");
    EXPECT_EQ(report_of([] { lisp_error("bad"); }), "error: bad\n"); // empty trace: no argument
    EXPECT_EQ(report_of([&] {
                  trace_push(keep[0].value);
                  trace_push(keep[1].value);
                  lisp_error("bad");
              }),
              "error: bad - (inner x)\n");
    EXPECT_EQ(trace_top, -1);
    // Deeper than the trace stack records: counted, but no form to show.
    EXPECT_EQ(report_of([&] {
                  // These pushes fill indices 0 to TRACE_STACK_SIZE - 1, so the push after them is
                  // the first with no slot.
                  for (int i = 0; i < TRACE_STACK_SIZE; ++i)
                      trace_push(keep[0].value);
                  trace_push(keep[1].value);
                  EXPECT_EQ(current_form(), unbound_marker);
                  lisp_error("deep");
              }),
              "error: deep\n");
}

TEST_F(ErrorTest, BacktraceSkipsUnrecordedLevelsButCountsThem) {
    keep[0].value = read_text("(recorded)");
    keep[1].value = read_text("(top)");
    std::string out = report_of([&] {
        for (int i = 0; i < TRACE_STACK_SIZE - 1; ++i)
            trace_push(keep[0].value);
        trace_push(keep[1].value); // index 499, the last recorded
        trace_push(keep[1].value); // 500 and 501: not recorded
        trace_push(keep[1].value);
        // Looks at levels 501, 500 and 499; only the last has a form, so a limit of 3 prints just
        // (top).
        print_backtrace(3);
        // A limit of zero prints nothing.
        print_backtrace(0);
        trace_top = 1;
        // A negative limit means no limit: with trace_top at 1, the forms at indices 1 and 0 are
        // printed.
        print_backtrace(-1);
    });
    EXPECT_EQ(out, "no error: (top)\n(recorded)\n(recorded)\n");
    trace_top = -1;
}

TEST_F(ErrorTest, ContinueAfterGivingTheSymbolAValue) {
    console("(setq foo 3)\ncontinue\n");
    keep[0].value = sym("foo");
    Node *value = nullptr;
    // The loop evaluates the setq and prints 3; continue then makes evaluate look foo up again, so
    // it returns 3 rather than failing.
    std::string out = run_breaking([&] { value = evaluate(keep[0].value); });
    EXPECT_EQ(out, "no error: error: unbound variable - foo\n"
                   "if continued: try evaluating symbol again\n3\n");
    ASSERT_TRUE(is_int(value));
    EXPECT_EQ(value->int_value, 3);
    EXPECT_EQ(break_level, 0);
}

TEST_F(ErrorTest, ContinueRefusedThenQuitReachesTheOuterContext) {
    // This error has no continue message, so continue is refused and the loop goes on reading, as
    // the echoed still-here proves.
    console("continue\n'still-here\nquit\n");
    std::string out = run_breaking([] { lisp_error_arg("bad thing", unbound_marker); });
    EXPECT_EQ(out, "error: bad thing\n"
                   "error: this error can't be continued\n"
                   "still-here\n"
                   "error: quit from break loop\n");
    EXPECT_EQ(break_level, 0);
}

TEST_F(ErrorTest, NestedLevelsAndEndOfInputActsAsQuit) {
    // The faulty (quote) opens a second level inside the first, and the script's one quit ends
    // only that level.
    console("(quote)\nquit\n");
    std::string out = run_breaking([] { lisp_error_arg("first", unbound_marker); });
    EXPECT_EQ(out,
              "error: first\n"
              "error: too few arguments - (quote)\n"
              "error: quit from break loop\n"   // level 2 quit, reported by level 1
              "error: quit from break loop\n"); // end of input at level 1
    EXPECT_EQ(break_level, 0);
}

TEST_F(ErrorTest, OnlyTheBareSymbolsAreReplies) {
    // The list is evaluated as an ordinary form and fails on the unbound variable, opening level
    // 2. The quit leaves that level, and the bare continue then makes lisp_cerror return to its
    // caller.
    console("(continue)\nquit\ncontinue\n");
    std::string out = run_breaking([] { lisp_cerror("go on", "stop", unbound_marker); });
    EXPECT_EQ(out, "no error: error: stop\nif continued: go on\n"
                   "error: unbound variable - continue\nif continued: try evaluating symbol again\n"
                   "error: quit from break loop\n");
}

TEST_F(ErrorTest, BreakReturnsOnContinue) {
    // Unlike a plain error, a break accepts continue although it prints no "if continued" line.
    console("continue\n");
    EXPECT_EQ(run_breaking([] { enter_break("**BREAK**", unbound_marker); }),
              "no error: break: **BREAK**\n");
}

TEST_F(ErrorTest, TraceEnabledPrintsTheLimitedBacktrace) {
    console("quit\n");
    // Calling (f) runs (g), which runs the faulty (quote), so the trace has three levels, printed
    // innermost first.
    eval_text("(setq f '(lambda () (g))) (setq g '(lambda () (quote)))");
    tracenable_symbol->value = true_symbol;
    keep[0].value = read_text("(f)");
    struct Case {
        const char *limit; // the value of *tracelimit*, as read
        const char *trace;
    } cases[] = {
        {"2",   "(quote)\n(g)\n"     },
        {"nil", "(quote)\n(g)\n(f)\n"},
        {"x",   "(quote)\n(g)\n(f)\n"},
    };
    for (const Case &c : cases) {
        // Goes back to the script's leading newline, so that each case reads the quit itself and
        // not the end of input.
        std::rewind(file);
        tracelimit_symbol->value = read_text(c.limit);
        EXPECT_EQ(run_breaking([&] { evaluate(keep[0].value); }),
                  std::string("error: too few arguments - (quote)\n") + c.trace +
                      "error: quit from break loop\n");
    }
}

TEST_F(ErrorTest, ClosedOrWrongConsoleStreamActsAsEndOfInput) {
    console("");
    // Only the node loses the stream; the fixture's own pointer still lets TearDown close it.
    keep[3].value->file = nullptr;
    EXPECT_EQ(run_breaking([] { lisp_error_arg("closed", unbound_marker); }),
              "error: closed\nerror: quit from break loop\n");
    // An integer is no stream at all, yet the loop must end the same way instead of trying to read
    // from it.
    standard_input_symbol->value = new_int(5);
    EXPECT_EQ(run_breaking([] { lisp_error_arg("wrong", unbound_marker); }),
              "error: wrong\nerror: quit from break loop\n");
}

} // namespace
} // namespace orvel
