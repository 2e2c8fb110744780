// Tests of contexts and the non-local exits: searches, and the state a resumed context finds.
#include "interp_fixture.h"

namespace orvel {
namespace {

using ContextTest = InterpTest;

// A body that ends without a jump yields 0. pop_context hands back the next context out, and null
// once the last is popped.
TEST_F(ContextTest, NormalEndDeliversZeroAndPopRestoresTheOuterContext) {
    Context outer, inner;
    push_context(&outer, CTX_ERROR, true_symbol);
    push_context(&inner, CTX_THROW, nullptr);
    EXPECT_EQ(run_in_context(inner, [] {}), 0);
    EXPECT_EQ(pop_context(&inner), &outer);
    EXPECT_EQ(pop_context(&outer), nullptr);
}

TEST_F(ContextTest, ThrowPassesOverInnerContextsToTheMatchingTag) {
    Node *a = sym("a");
    Node *b = sym("b");
    Context catch_a, catch_b, prog;
    push_context(&catch_a, CTX_THROW, a);
    // Set only if run_in_context gives a nonzero kind for catch_b, which would mean that the throw
    // stopped at the wrong tag.
    bool inner_resumed = false;
    int kind = run_in_context(catch_a, [&] {
        push_context(&prog, CTX_GO | CTX_RETURN, nullptr);
        run_in_context(prog, [&] {
            push_context(&catch_b, CTX_THROW, b);
            if (run_in_context(catch_b, [&] { throw_to_tag(a, true_symbol); }))
                inner_resumed = true;
        });
    });
    EXPECT_EQ(kind, CTX_THROW);
    EXPECT_FALSE(inner_resumed);
    EXPECT_EQ(jump_value, true_symbol);
    EXPECT_EQ(context_top, &catch_a); // the abandoned contexts are gone
    // A jump leaves the resumed context in place, so its owner still has to pop it.
    pop_context(&catch_a);
}

TEST_F(ContextTest, ReturnPassesOverACatchToTheProgBody) {
    Context prog, catch_x;
    push_context(&prog, CTX_GO | CTX_RETURN, nullptr);
    int kind = run_in_context(prog, [&] {
        push_context(&catch_x, CTX_THROW, sym("x"));
        run_in_context(catch_x, [&] { return_value(sym("five")); });
    });
    EXPECT_EQ(kind, CTX_RETURN);
    EXPECT_EQ(jump_value, sym("five"));
    pop_context(&prog);
}

// The jump value is the cons whose car is the label, here the third cons of the body, so the body
// can go on with (more) from there.
TEST_F(ContextTest, GoResumesTheBodyAtTheLabelsCons) {
    keep[0].value = read_text("((form) skip end (more))");
    Node *end = sym("end");
    Context prog;
    push_context(&prog, CTX_GO | CTX_RETURN, keep[0].value);
    int kind = run_in_context(prog, [&] { go_to_label(end); });
    EXPECT_EQ(kind, CTX_GO);
    EXPECT_EQ(jump_value, keep[0].value->cdr->cdr);
    pop_context(&prog);
}

TEST_F(ContextTest, MissingTargetsAreErrors) {
    keep[0].value = read_text("((inner label))");
    Context prog;
    struct Case {
        std::function<void()> exit;
        const char *report;
    } cases[] = {
  // A label inside a sub-list of the body is not a label of the body.
        {[] { go_to_label(intern("label", 0)); },        "error: no target for go\n"    },
        {[] { return_value(nullptr); },                  "error: no target for return\n"},
        {[] { throw_to_tag(intern("t2", 0), nullptr); }, "error: no target for throw\n" },
    };
    for (auto &c : cases)
        EXPECT_EQ(report_of(c.exit), c.report);
    push_context(&prog, CTX_THROW, sym("tag"));
    // Tags are compared by identity: an equal but distinct integer misses.
    keep[1].value = new_int(1);
    // The search compares the tag with the context's expr at the time of the throw, so storing the
    // integer here after the push is enough.
    prog.expr = keep[1].value;
    EXPECT_EQ(report_of([] { throw_to_tag(new_int(1), nullptr); }), "error: no target for throw\n");
    pop_context(&prog);
}

// The body changes each kind of state that the jump must put back: the protection chain, a binding
// in effect, a pending one, the trace and the break level.
TEST_F(ContextTest, ResumedContextFindsItsSavedState) {
    Node *x = sym("x");
    x->value = sym("global");
    ProtectCell *chain = protect_top;
    Context ctx;
    push_context(&ctx, CTX_THROW, sym("tag"));
    int kind = run_in_context(ctx, [&] {
        // This cell lives in the frame that the throw leaves; a protect_top still pointing to it
        // would refer to a dead object.
        ProtectCell abandoned;
        protect_cells(abandoned);
        bind_value(x, sym("inner"));
        long outer;
        open_binding_group(outer);
        bind_pending(sym("y"), nullptr);
        trace_push(x);
        trace_push(x);
        ++break_level;
        throw_to_tag(sym("tag"), nullptr);
    });
    EXPECT_EQ(kind, CTX_THROW);
    EXPECT_EQ(protect_top, chain);
    EXPECT_EQ(x->value, sym("global"));
    EXPECT_EQ(binding_top, 0);
    EXPECT_EQ(pending_base, 0);
    EXPECT_EQ(trace_top, -1);
    EXPECT_EQ(break_level, 0);
    pop_context(&ctx);
}

// A context pushed while a group is being prepared (a catch in an initial
// form): the jump undoes the bindings in effect above the group, drops the
// pending ones of abandoned groups, and leaves the group itself pending.
TEST_F(ContextTest, JumpKeepsTheGroupPreparedAroundItsContext) {
    Node *x = sym("x");
    Node *y = sym("y");
    Node *z = sym("z");
    x->value = y->value = z->value = sym("global");
    long outer;
    long mark = open_binding_group(outer);
    // y keeps its old value until commit_pending runs; for now the new one only takes up an entry
    // on the binding stack.
    bind_pending(y, sym("new"));
    Context ctx;
    push_context(&ctx, CTX_THROW, sym("tag"));
    int kind = run_in_context(ctx, [&] {
        long nested;
        open_binding_group(nested);
        bind_pending(x, sym("nested"));
        // After this x really holds nested and the jump must restore it, while z below is only
        // pending and must be dropped without a change to its value.
        commit_pending();
        long deeper;
        open_binding_group(deeper);
        bind_pending(z, sym("abandoned"));
        throw_to_tag(sym("tag"), nullptr);
    });
    pop_context(&ctx);
    EXPECT_EQ(kind, CTX_THROW);
    EXPECT_EQ(x->value, sym("global"));
    EXPECT_EQ(y->value, sym("global"));
    EXPECT_EQ(z->value, sym("global"));
    // The one entry left is y's, still waiting for the commit.
    EXPECT_EQ(binding_top, 1);
    EXPECT_EQ(pending_base, mark);
    commit_pending();
    EXPECT_EQ(y->value, sym("new"));
    close_binding_group(outer, mark);
    EXPECT_EQ(y->value, sym("global"));
    EXPECT_EQ(binding_top, 0);
    EXPECT_EQ(pending_base, 0);
}

// f binds a to 1, g binds b and then sets a, which changes f's binding only. The throw from h
// undoes both, so a is ga again, not 1 or changed.
TEST_F(ContextTest, ThrowThroughUserFunctionsRestoresEveryBinding) {
    Context ctx;
    eval_text("(setq a 'ga b 'gb)"
              "(setq f '(lambda (a) (g a)))"
              "(setq g '(lambda (b) (set 'a 'changed) (h)))");
    Node *h = sym("h");
    keep[0].value = new_node(SUBR);
    keep[0].value->handler = [](Node *) -> Node * {
        // throw_to_tag doesn't come back, so the handler has no return.
        throw_to_tag(true_symbol, intern("thrown", 0));
    };
    h->value = keep[0].value;
    keep[1].value = read_text("(f 1)");
    push_context(&ctx, CTX_THROW, true_symbol);
    int kind = run_in_context(ctx, [&] { evaluate(keep[1].value); });
    pop_context(&ctx);
    EXPECT_EQ(kind, CTX_THROW);
    EXPECT_EQ(jump_value, sym("thrown"));
    EXPECT_EQ(eval_text("`(,a ,b)"), "(ga gb)");
}

TEST_F(ContextTest, ErrorUnwindPrintsOnlyWhenTheContextAsks) {
    Context silent;
    // With the break loop off, the error unwinds straight to the context instead of reading
    // commands.
    breakenable_symbol->value = nullptr;
    push_context(&silent, CTX_ERROR, nullptr);
    ::testing::internal::CaptureStdout();
    int kind = run_in_context(silent, [] { lisp_error_arg("quiet", nullptr); });
    // Text still in the stdio buffer has to reach the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(kind, CTX_ERROR);
    pop_context(&silent);
}

} // namespace
} // namespace orvel
