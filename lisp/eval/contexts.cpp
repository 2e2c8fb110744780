// Contexts: the stack of resumable places and the non-local exits go, return, throw and error
// unwinding.
#include <cstdio>
#include <cstdlib>

#include "eval/eval.h"

namespace orvel {

Context *context_top = nullptr;
Node *jump_value = nullptr;

void push_context(Context *ctx, int kinds, Node *expr) {
    ctx->kinds = kinds;
    ctx->expr = expr;
    ctx->saved_protect_top = protect_top;
    ctx->saved_binding_top = binding_top;
    ctx->saved_pending_base = pending_base;
    ctx->saved_trace_top = trace_top;
    ctx->saved_argument_top = argument_top;
    ctx->saved_break_level = break_level;
    ctx->prev = context_top;
    context_top = ctx;
}

Context *pop_context(Context *ctx) {
    context_top = ctx->prev;
    return context_top;
}

// Restores what ctx saved and transfers control to its resume point
// (run_in_context).  The contexts inside ctx belong to abandoned routines, so
// ctx becomes the innermost context again.  The break level is restored too:
// a throw or return out of a break loop leaves that loop for good.
void jump_to_context(Context *ctx, int kind, Node *value) {
    jump_value = value;
    protect_top = ctx->saved_protect_top;
    unbind_to(ctx->saved_binding_top);
    pending_base = ctx->saved_pending_base;
    trace_top = ctx->saved_trace_top;
    argument_top = ctx->saved_argument_top;
    break_level = ctx->saved_break_level;
    context_top = ctx;
    throw ContextJump{ctx, kind};
}

void go_to_label(Node *label) {
    for (Context *ctx = context_top; ctx; ctx = ctx->prev) {
        if (!(ctx->kinds & CTX_GO))
            continue;
        for (Node *p = ctx->expr; is_cons(p); p = p->cdr)
            if (p->car == label)
                jump_to_context(ctx, CTX_GO, p);
    }
    lisp_error("no target for go");
}

void return_value(Node *value) {
    for (Context *ctx = context_top; ctx; ctx = ctx->prev)
        if (ctx->kinds & CTX_RETURN)
            jump_to_context(ctx, CTX_RETURN, value);
    lisp_error("no target for return");
}

void throw_to_tag(Node *tag, Node *value) {
    for (Context *ctx = context_top; ctx; ctx = ctx->prev)
        if ((ctx->kinds & CTX_THROW) && ctx->expr == tag)
            jump_to_context(ctx, CTX_THROW, value);
    lisp_error("no target for throw");
}

// Reports (when the context asks for it) and resumes the innermost error
// context.  Without one (only possible before start-up has pushed its
// context) raising "no target for error" could only come back here, so the
// report is printed and the program ends with status 1.
void error_unwind(const char *message, Node *argument) {
    for (Context *ctx = context_top; ctx; ctx = ctx->prev) {
        if (!(ctx->kinds & CTX_ERROR))
            continue;
        if (ctx->expr)
            print_error("error", nullptr, message, argument);
        jump_to_context(ctx, CTX_ERROR, nullptr);
    }
    print_error("error", nullptr, message, argument);
    print_error("error", nullptr, "no target for error", unbound_marker);
    std::fflush(stdout);
    std::exit(1);
}

} // namespace orvel
