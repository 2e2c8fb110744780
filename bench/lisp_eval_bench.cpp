// Benchmarks of orvel's evaluator: calls of built-ins and closures, variable lookup, non-local
// exits, local binding and loops, message sends.
#include <benchmark/benchmark.h>

#include <string>

#include "eval/eval.h"
#include "io/io.h"
#include "memory/memory.h"
#include "text_streams.h"

namespace {

using namespace orvel;

// Starts a fresh interpreter and reads text as one protected expression.
struct Session {
    ProtectCell form;
    explicit Session(const char *setup, const char *text) {
        init_interpreter();
        protect_cells(form);
        breakenable_symbol->value = nullptr;
        run(setup);
        form.value = read_text(text);
        expand();
    }
    static void run(const std::string &text) {
        ProtectCell expr;
        ProtectCell *saved = protect_cells(expr);
        expr.value = read_text(text);
        evaluate(expr.value);
        protect_top = saved;
    }
    // A heap large enough that the collector runs rarely while timing.
    static void expand() {
        for (int i = 0; i < 50; ++i)
            add_segment();
    }
};

// One form evaluated per iteration; reports evaluations per second.
void run_form(benchmark::State &state, const char *setup, const char *text) {
    Session session(setup, text);
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(session.form.value));
    state.SetItemsProcessed(state.iterations());
}

void BM_VariableLookup(benchmark::State &state) {
    run_form(state, "(setq x 1)", "x");
}
BENCHMARK(BM_VariableLookup);

void BM_SubrCall(benchmark::State &state) {
    run_form(state, "(setq x 1)", "(eval x)");
}
BENCHMARK(BM_SubrCall);

void BM_FsubrCall(benchmark::State &state) {
    run_form(state, "(setq x 1)", "(quote x)");
}
BENCHMARK(BM_FsubrCall);

void BM_ClosureCallTwoArguments(benchmark::State &state) {
    run_form(state, "(setq f '(lambda (a b) b))", "(f 1 2)");
}
BENCHMARK(BM_ClosureCallTwoArguments);

void BM_ClosureCallOptionalRestAux(benchmark::State &state) {
    run_form(state, "(setq f '(lambda (a &optional b &rest c &aux d) c))", "(f 1 2 3 4)");
}
BENCHMARK(BM_ClosureCallOptionalRestAux);

void BM_MacroCall(benchmark::State &state) {
    run_form(state, "(setq m '(macro (x) `(quote ,x)))", "(m (a b))");
}
BENCHMARK(BM_MacroCall);

void BM_Backquote(benchmark::State &state) {
    run_form(state, "(setq e '(1 2 3))", "`(a ,e ,@e b c)");
}
BENCHMARK(BM_Backquote);

// List built-ins: a search with the default test, and a fresh list.
void BM_MemberOfTen(benchmark::State &state) {
    run_form(state, "(setq l '(a b c d e f g h i j))", "(member 'j l)");
}
BENCHMARK(BM_MemberOfTen);

void BM_ListOfThree(benchmark::State &state) {
    run_form(state, "(setq x 1)", "(list x x x)");
}
BENCHMARK(BM_ListOfThree);

// Arithmetic on two small integers: the argument list and the result node.
void BM_AddTwoIntegers(benchmark::State &state) {
    run_form(state, "(setq x 1)", "(+ x 2)");
}
BENCHMARK(BM_AddTwoIntegers);

// Two parallel bindings made and undone around a one-form body.
void BM_LetTwoBindings(benchmark::State &state) {
    run_form(state, "(setq x 1)", "(let ((x 2) (y x)) y)");
}
BENCHMARK(BM_LetTwoBindings);

// A dotimes loop of 1000 turns over an empty body; reports turns per second.
void BM_DotimesLoop(benchmark::State &state) {
    Session session("nil", "(dotimes (i 1000))");
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(session.form.value));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DotimesLoop);

// A message to a method of the receiver's own class: one walk of its
// message list, the bindings of self, msgclass and the formal.
void BM_MessageSendOwnClass(benchmark::State &state) {
    run_form(state, "(setq a ((((Class 'new) 'ivars '(x)) 'answer 'same '(v) '(v)) 'new))",
             "(a 'same 1)");
}
BENCHMARK(BM_MessageSendOwnClass);

// A message to a method two classes up, whose body reads an instance variable.
void BM_MessageSendInheritedReadsVariable(benchmark::State &state) {
    run_form(state,
             "(setq c ((Class 'new (Class 'new (((Class 'new) 'ivars '(x)) 'answer 'getx '() "
             "'(x)))) 'new))",
             "(c 'getx)");
}
BENCHMARK(BM_MessageSendInheritedReadsVariable);

// throw_to_tag from one level inside a catching context.
void BM_ThrowToContext(benchmark::State &state) {
    Session session("nil", "nil");
    Node *tag = intern("tag", 0);
    for (auto _ : state) {
        Context ctx;
        push_context(&ctx, CTX_THROW, tag);
        int kind = run_in_context(ctx, [&] { throw_to_tag(tag, nullptr); });
        pop_context(&ctx);
        benchmark::DoNotOptimize(kind);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThrowToContext);

} // namespace

BENCHMARK_MAIN();
