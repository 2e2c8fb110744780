// Error raising and reporting, and the break loop in which the user inspects, continues or quits.
#include <cstdio>
#include <cstdlib>

#include "eval/eval.h"
#include "io/io.h"

namespace orvel {

int break_level = 0;

void lisp_error(const char *message) {
    lisp_error_arg(message, current_form());
}

void lisp_error_arg(const char *message, Node *argument) {
    dispatch_error(nullptr, message, argument, false);
    // A break loop returns only on continue, which it refuses for this error.
    std::abort();
}

void lisp_cerror(const char *continue_message, const char *message, Node *argument) {
    dispatch_error(continue_message, message, argument, true);
}

void lisp_abort(const char *message) {
    error_unwind(message, unbound_marker);
}

void enter_break(const char *message, Node *argument) {
    break_loop("break", nullptr, message, argument, true);
}

// Before the start-up symbols exist (an error while the interpreter is being
// built) there is no *breakenable*, and the error unwinds at once.
void dispatch_error(const char *continue_message, const char *message, Node *argument,
                    bool continuable) {
    if (!breakenable_symbol || !breakenable_symbol->value || !native_stack_allows_break())
        error_unwind(message, argument);
    break_loop("error", continue_message, message, argument, continuable);
}

void print_error(const char *kind, const char *continue_message, const char *message,
                 Node *argument) {
    std::printf("%s: %s", kind, message);
    if (argument == unbound_marker) {
        std::fputs("\n", stdout);
    } else {
        std::fputs(" - ", stdout);
        print_value_line(argument);
    }
    if (continue_message)
        std::printf("if continued: %s\n", continue_message);
}

namespace {

Node *console_input() {
    return standard_input_symbol->value;
}

enum BreakReply { REPLY_QUIT, REPLY_CONTINUE };

// One break level's read-eval-print loop; returns the reply that ends it.
BreakReply run_break_level(Context &ctx, ProtectCell &expr, bool continuable) {
    BreakReply reply = REPLY_QUIT;
    bool after_error = false;
    for (;;) {
        int kind = run_in_context(ctx, [&] {
            // After an error unwound to this level (its report has been printed)
            // the rest of the console line is dropped.  That reading is done under
            // this level's context too: a Ctrl-G met there aborts to this level.
            if (after_error) {
                after_error = false;
                flush_console_line();
            }
            for (;;) {
                if (!read_expr(console_input(), &expr.value))
                    return; // end of input: quit
                if (expr.value == continue_symbol) {
                    if (continuable) {
                        reply = REPLY_CONTINUE;
                        return;
                    }
                    lisp_abort("this error can't be continued");
                }
                if (expr.value == quit_symbol)
                    return;
                print_value_line(evaluate(expr.value));
            }
        });
        if (kind == 0)
            return reply;
        after_error = true;
    }
}

} // namespace

void break_loop(const char *kind, const char *continue_message, const char *message, Node *argument,
                bool continuable) {
    ProtectCell expr;
    ProtectScope scope(expr);
    expr.value = argument; // kept while the report is printed
    ++break_level;
    flush_console_line();
    print_error(kind, continue_message, message, argument);
    if (tracenable_symbol->value) {
        Node *limit = tracelimit_symbol->value;
        print_backtrace(is_int(limit) ? limit->int_value : -1);
    }
    expr.value = nullptr;
    Context ctx;
    push_context(&ctx, CTX_ERROR, true_symbol);
    BreakReply reply = run_break_level(ctx, expr, continuable);
    pop_context(&ctx);
    --break_level;
    if (reply == REPLY_QUIT)
        error_unwind("quit from break loop", unbound_marker);
}

} // namespace orvel
