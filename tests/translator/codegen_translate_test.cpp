// Tree translation: instruction patterns of every node kind, labels, marks,
// loops with break and next, case, create, context errors and the root.
#include "codegen_fixture.h"

namespace {

using Translate = CodegenTest;

// Each construct from a single line, so no line records appear inside it.
TEST_F(Translate, SimplePatterns) {
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas may capture nothing; they reach the tree
        // builders because those are static members of the fixture. The tree is built only when
        // the pointer is called, after restart(), so its nodes and a text such as the field name
        // "f" go into the fresh tables.
        TreeRef (*build)();
        // In the form compact() gives, without the procedure's opening and closing, which code()
        // strips. Labels count from L1; the L0 of "mark L0" has no "lab L0" anywhere.
        const char *expected;
    };
    // clang-format off
    const Case cases[] = {
        {"x := 1", [] { return bin(TOKEN_ASSIGN, var(0), integer(0)); },
         "pnull; var 0; int 0; asgn"},
        {"x +:= 1", [] { return node3(NK_AUGOP, op(TOKEN_AUGPLUS), var(0), integer(0)); },
         "pnull; var 0; dup; int 0; plus; asgn"},
        {"~== x", [] { return node2(NK_UNOP, op(TOKEN_SNE), var(0)); },
         "pnull; pnull; pnull; var 0; tabmat; tabmat; compl"},
        {"real, string, cset literals",
         [] {
             // The numbers 3, 4 and 5 are the first value of each leaf and come back as the
             // operands. The second values, 2 and 1, do not show in the code, and neither do the
             // two list nodes, which only put their operands in order.
             return node2(
                 NK_ELIST,
                 node2(NK_ELIST, make_node1(NK_REAL, 1, 1, 3), make_node2(NK_STR, 1, 1, 4, 2)),
                 make_node2(NK_CSET, 1, 1, 5, 1));
         },
         "real 3; str 4; cset 5"},
        {"&pos", [] { return make_node1(NK_KEYWORD, 1, 1, 15); }, "keywd 15"},
        {"e1 @ e2 (value e1 sent to e2)",
         [] { return node3(NK_ACTIVATE, op(TOKEN_AT), var(2), var(1)); }, "var 1; var 2; coact"},
        {"@ e2", [] { return node3(NK_ACTIVATE, op(TOKEN_AT), var(2), empty()); },
         "pnull; var 2; coact"},
        {"e1 @:= e2", [] { return node3(NK_ACTIVATE, op(TOKEN_AUGAT), var(2), var(1)); },
         "pnull; var 1; sdup; var 2; coact; asgn"},
        {"a & b", [] { return node3(NK_CONJUNCTION, op(TOKEN_CONJUNC), var(0), var(1)); },
         "var 0; pop; var 1"},
        {"a &:= b", [] { return node3(NK_CONJUNCTION, op(TOKEN_AUGAND), var(0), var(1)); },
         "pnull; var 0; var 1; asgn"},
        {"s ? e", [] { return node3(NK_SCAN, op(TOKEN_QMARK), var(0), var(1)); },
         "var 0; bscan; var 1; escan"},
        {"s ?:= e", [] { return node3(NK_SCAN, op(TOKEN_AUGQMARK), var(0), var(1)); },
         "pnull; var 0; sdup; bscan; var 1; escan; asgn"},
        {"r.f", [] { return node2(NK_FIELD, var(0), make_node1(NK_IDENT, 1, 1, text("f"))); },
         "pnull; var 0; field f"},
        {"f()", [] { return node2(NK_INVOKE, var(0), empty()); }, "var 0; pnull; invoke 1"},
        {"f(a, b, c)",
         [] {
             // An argument list leans to the left: ((b, c), d) for three arguments. The count in
             // "invoke 3" is that of the leaves, not of the two list nodes; the callee var 0 is
             // not counted.
             return node2(NK_INVOKE, var(0),
                          node2(NK_ELIST, node2(NK_ELIST, var(1), var(2)), var(3)));
         },
         "var 0; var 1; var 2; var 3; invoke 3"},
        {"(e1, e2)", [] { return node2(NK_INVOKE, empty(), node2(NK_ELIST, var(1), var(2))); },
         "pushn1; var 1; var 2; invoke 2"},
        {"f(a, )", [] { return node2(NK_INVOKE, var(0), node2(NK_ELIST, var(1), empty())); },
         "var 0; var 1; pnull; invoke 2"},
        {"[]", [] { return node1(NK_LIST, empty()); }, "pnull; llist 0"},
        {"[a, b]", [] { return node1(NK_LIST, node2(NK_ELIST, var(1), var(2))); },
         "pnull; var 1; var 2; llist 2"},
        {"[a]", [] { return node1(NK_LIST, var(1)); }, "pnull; var 1; llist 1"},
        {"a to b", [] { return node2(NK_TO, var(0), var(1)); }, "pnull; var 0; var 1; push1; toby"},
        {"a to b by c", [] { return node3(NK_TOBY, var(0), var(1), var(2)); },
         "pnull; var 0; var 1; var 2; toby"},
        {"s[i:j]",
         [] { return make_node4(NK_SECTION, 1, 1, op(TOKEN_COLON), var(0), var(1), var(2)); },
         "pnull; var 0; var 1; var 2; sect"},
        {"s[i+:j]",
         [] { return make_node4(NK_SECTION, 1, 1, op(TOKEN_PCOLON), var(0), var(1), var(2)); },
         "pnull; var 0; var 1; dup; var 2; plus; sect"},
        {"s[i-:j]",
         [] { return make_node4(NK_SECTION, 1, 1, op(TOKEN_MCOLON), var(0), var(1), var(2)); },
         "pnull; var 0; var 1; dup; var 2; minus; sect"},
        {"x[]", [] { return bin(TOKEN_LBRACK, var(0), empty()); }, "pnull; var 0; pnull; subsc"},
        {"e \\ n", [] { return node2(NK_LIMIT, var(0), var(1)); },
         "var 1; limit; mark L0; var 0; lsusp"},
        {"suspend e", [] { return node1(NK_SUSPEND, var(0)); }, "mark L0; var 0; psusp; efail"},
        {"a | b", [] { return node2(NK_ALTERNATE, var(0), var(1)); },
         "mark L1; var 0; esusp; goto L2; lab L1; var 1; lab L2"},
        {"|e", [] { return node1(NK_REPALT, var(0)); }, "lab L1; mark L0; var 0; chfail L1; esusp"},
        {"not e", [] { return node1(NK_NOT, var(0)); },
         "mark L1; var 0; unmark 1; efail; lab L1; pnull"},
        {"if c then a", [] { return node3(NK_IF, var(0), var(1), empty()); },
         "mark L0; var 0; unmark 1; var 1"},
        {"if c then a else b", [] { return node3(NK_IF, var(0), var(1), var(2)); },
         "mark L1; var 0; unmark 1; var 1; goto L2; lab L1; var 2; lab L2"},
        {"statements a; b",
         [] { return node2(NK_SLIST, var(0), node2(NK_SLIST, var(1), empty())); },
         "mark L1; var 0; unmark 1; lab L1; mark L2; var 1; unmark 1; lab L2; pnull"},
        {"return e", [] { return ret(var(0)); }, "mark L1; var 0; pret; lab L1; line 1; pfail"},
        {"return", [] { return ret(empty()); }, "mark L1; pnull; pret; lab L1; line 1; pfail"},
        {"fail", [] { return node2(NK_RETURN, res(TOKEN_FAIL), empty()); }, "line 1; pfail"},
        {"repeat e", [] { return loop(TOKEN_REPEAT, var(0), empty()); },
         "lab L1; line 1; mark L1; var 0; lab L2; unmark 1; goto L1; lab L3"},
        {"while c", [] { return loop(TOKEN_WHILE, var(0), empty()); },
         "lab L1; line 1; mark L0; var 0; lab L2; unmark 1; goto L1; lab L3"},
        {"while c do e", [] { return loop(TOKEN_WHILE, var(0), var(1)); },
         "lab L1; line 1; mark L0; var 0; unmark 1; mark L1; var 1; lab L2; unmark 1; goto L1; "
         "lab L3"},
        {"until c do e", [] { return loop(TOKEN_UNTIL, var(0), var(1)); },
         "lab L1; line 1; mark L2; var 0; unmark 1; efail; lab L2; mark L1; var 1; lab L3; "
         "unmark 1; goto L1; lab L4"},
        {"until c", [] { return loop(TOKEN_UNTIL, var(0), empty()); },
         "lab L1; line 1; mark L2; var 0; unmark 1; efail; lab L2; mark L1; pnull; lab L3; "
         "unmark 1; goto L1; lab L4"},
        {"every e", [] { return loop(TOKEN_EVERY, var(0), empty()); },
         "mark L0; var 0; pop; lab L1; efail; lab L2"},
        {"every e do f", [] { return loop(TOKEN_EVERY, var(0), var(1)); },
         "mark L0; var 0; pop; mark L0; var 1; unmark 1; lab L1; efail; lab L2"},
        {"create e", [] { return create(var(0)); },
         "goto L3; lab L1; pop; mark L2; var 0; incres; coret; efail; lab L2; line 1; cofail; "
         "goto L2; lab L3; line 1; create L1"},
    };
    // clang-format on
    for (const Case &c : cases) {
        // u1() reads the procedure file from its beginning, so without new files the second case
        // would find the first case's procedure in front of its own code. It has to come before
        // c.build(), as it also empties the tables the tree is built from.
        restart();
        // If the opening or closing of the procedure differs, code() returns "unexpected frame: "
        // and the complete text, so such a failure shows up here as a mismatch too.
        EXPECT_EQ(code(c.build()), c.expected) << c.what;
    }
}

// Labels are taken in blocks before the operands: the outer alternation gets
// L1 and L2 although its first operand is translated after reserving them.
TEST_F(Translate, LabelBlocksAreReservedBeforeOperands) {
    // The inner node is built first but translated second, so it gets L3 and L4. Both alternations
    // end their first operand with esusp: the one after "lab L4" belongs to the outer node, whose
    // first operand is the complete inner alternation.
    TreeRef inner = node2(NK_ALTERNATE, var(0), var(1));
    EXPECT_EQ(code(node2(NK_ALTERNATE, inner, var(2))),
              "mark L1; mark L3; var 0; esusp; goto L4; lab L3; var 1; lab L4; esusp; goto L2; "
              "lab L1; var 2; lab L2");
}

// A line record is written only when the line changes.
TEST_F(Translate, LineRecordsFollowLineChanges) {
    TreeRef assign = bin(TOKEN_ASSIGN, var(0, 3), integer(0, 3), 3);
    TreeRef call = node2(NK_INVOKE, var(1, 3), var(0, 3), 3);
    TreeRef later = node2(NK_INVOKE, var(1, 4), var(0, 4), 4);
    EXPECT_EQ(code(node2(NK_SLIST, assign, node2(NK_SLIST, call, node2(NK_SLIST, later, empty())))),
              "mark L1; pnull; var 0; int 0; line 3; asgn; unmark 1; lab L1; mark L2; var 1; "
              "var 0; invoke 1; unmark 1; lab L2; mark L3; var 1; var 0; line 4; invoke 1; "
              "unmark 1; lab L3; pnull; line 1");
}

// The section's plus or minus carries the line of its operator.
TEST_F(Translate, SectionOperatorHasItsOwnLine) {
    TreeRef s = make_node4(NK_SECTION, 2, 1, op(TOKEN_PCOLON, 3), var(0), var(1), var(2));
    EXPECT_EQ(code(s), "pnull; var 0; var 1; dup; var 2; line 3; plus; line 2; sect; line 1");
}

// ---- break and next ----

TEST_F(Translate, NextInEveryDoClauseUnmarksTheDoMark) {
    // L1 stands behind the loop's own "unmark 1", so the jump skips it and next must remove the do
    // clause's mark itself. The first "unmark 1" is written by next, the second is the loop's
    // normal path.
    EXPECT_EQ(code(loop(TOKEN_EVERY, node2(NK_INVOKE, var(0), var(1)), next())),
              "mark L0; var 0; var 1; invoke 1; pop; mark L0; unmark 1; goto L1; unmark 1; "
              "lab L1; efail; lab L2");
}

TEST_F(Translate, NextInEveryControlWritesOnlyTheJump) {
    // While the control expression is translated the do clause's mark is not yet set, and next is
    // the second operand of the alternation, which is no longer under mark L3. With no mark to
    // remove, it is "goto L1" alone.
    EXPECT_EQ(code(loop(TOKEN_EVERY, node2(NK_ALTERNATE, var(0), next()), empty())),
              "mark L0; mark L3; var 0; esusp; goto L4; lab L3; goto L1; lab L4; pop; lab L1; "
              "efail; lab L2");
}

TEST_F(Translate, NextDirectlyInWhile) {
    // Unlike in an every loop, the target L2 stands before the loop's "unmark 1; goto L1". That
    // unmark removes mark L1 for next as well; one more written by next would remove a mark too
    // many.
    EXPECT_EQ(code(loop(TOKEN_WHILE, var(0), next())),
              "lab L1; line 1; mark L0; var 0; unmark 1; mark L1; goto L2; lab L2; unmark 1; "
              "goto L1; lab L3");
}

TEST_F(Translate, BreakUnmarksEveryMarkOfItsLoop) {
    // The break removes mark L1 of the do clause, leaves its value (pnull for an empty one) and
    // jumps to L3 behind the loop. The loop's closing code from "lab L2" on is written all the
    // same.
    EXPECT_EQ(code(loop(TOKEN_WHILE, var(0), brk(empty()))),
              "lab L1; line 1; mark L0; var 0; unmark 1; mark L1; unmark 1; pnull; goto L3; "
              "lab L2; unmark 1; goto L1; lab L3");
    // In the next loop L1 to L3 are the loop's labels and L4 and L5 the alternation's. "unmark 2"
    // stands for mark L1 of the do clause and mark L4 of the first operand.
    restart();
    // Under the counted mark of an alternation's first operand: two marks.
    EXPECT_EQ(code(loop(TOKEN_WHILE, var(0), node2(NK_ALTERNATE, brk(empty()), var(1)))),
              "lab L1; line 1; mark L0; var 0; unmark 1; mark L1; mark L4; unmark 2; pnull; "
              "goto L3; esusp; goto L5; lab L4; var 1; lab L5; lab L2; unmark 1; goto L1; lab L3");
}

// The break's value is translated in the enclosing loop, so a break inside it
// leaves the outer loop.
TEST_F(Translate, BreakValueBelongsToTheEnclosingLoop) {
    // The outer loop has L1 to L3, the inner one L4 to L6. The first "unmark 1" removes mark L4
    // for the break of the inner loop; then its value, the second break, removes mark L1 and jumps
    // to L3. The "goto L6" after it is the rest of the first break.
    TreeRef inner = loop(TOKEN_REPEAT, brk(brk(empty())), empty());
    EXPECT_EQ(code(loop(TOKEN_REPEAT, inner, empty())),
              "lab L1; line 1; mark L1; lab L4; line 1; mark L4; unmark 1; unmark 1; pnull; "
              "goto L3; goto L6; lab L5; unmark 1; goto L4; lab L6; lab L2; unmark 1; goto L1; "
              "lab L3");
}

TEST_F(Translate, ContextErrors) {
    struct Case {
        const char *what;
        TreeRef (*build)();
        // A refused break or next leaves no code, not even that of its value. A refused return or
        // suspend is reported but still translated, so its instructions are expected here.
        const char *expected_code;
        const char *message;
    };
    // clang-format off
    const Case cases[] = {
        {"break at procedure level", [] { return brk(var(0), 2); }, "",
         "t.gex, line 2: invalid context for break\n"},
        {"next at procedure level", [] { return next(2); }, "",
         "t.gex, line 2: invalid context for next\n"},
        {"break directly in create inside a loop",
         [] { return loop(TOKEN_REPEAT, create(brk(empty(), 2)), empty()); },
         "lab L1; line 1; mark L1; goto L6; lab L4; pop; mark L5; incres; coret; efail; "
         "lab L5; line 1; cofail; goto L5; lab L6; line 1; create L4; lab L2; unmark 1; goto L1; "
         "lab L3",
         "t.gex, line 2: invalid context for break\n"},
        {"return in create", [] { return create(ret(var(0), 2)); },
         "goto L3; lab L1; pop; mark L2; mark L4; var 0; line 2; pret; lab L4; line 2; pfail; "
         "incres; line 1; coret; efail; lab L2; line 1; cofail; goto L2; lab L3; line 1; "
         "create L1",
         "t.gex, line 2: invalid context for return or fail\n"},
        {"suspend in create", [] { return create(node1(NK_SUSPEND, var(0), 2)); },
         "goto L3; lab L1; pop; mark L2; mark L0; var 0; line 2; psusp; efail; incres; line 1; "
         "coret; efail; lab L2; line 1; cofail; goto L2; lab L3; line 1; create L1",
         "t.gex, line 2: invalid context for suspend\n"},
    };
    // clang-format on
    for (const Case &c : cases) {
        // This also takes the current error count as the new base, so new_errors() below counts
        // the errors of this case alone.
        restart();
        testing::internal::CaptureStderr();
        std::string got = code(c.build());
        // An exact comparison works only because SetUp() makes the translator silent; otherwise
        // the statistics line of the procedure would be captured with the message.
        std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.expected_code) << c.what;
        EXPECT_EQ(messages, c.message) << c.what;
        EXPECT_EQ(new_errors(), 1) << c.what;
    }
}

// A loop of its own inside the co-expression makes break valid again, and the
// labels of the outer loop come back after the create.
TEST_F(Translate, LoopInsideCreateAllowsBreak) {
    // This break removes one mark, L8 of its own loop, and goes to L10. Mark L6 of the create
    // around it is not counted, as the jump stays inside the co-expression.
    TreeRef inner = loop(TOKEN_REPEAT, brk(empty()), empty());
    // The second statement tests what is restored after the create: its break writes "unmark 2",
    // for mark L11 of the statement and mark L1 of the outer loop, and goes to L3, the outer
    // loop's end.
    TreeRef body = node2(NK_SLIST, create(inner), node2(NK_SLIST, brk(empty()), empty()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(code(loop(TOKEN_REPEAT, body, empty())),
              "lab L1; line 1; mark L1; mark L4; goto L7; lab L5; pop; mark L6; lab L8; line 1; "
              "mark L8; unmark 1; pnull; goto L10; lab L9; unmark 1; goto L8; lab L10; incres; "
              "coret; efail; lab L6; line 1; cofail; goto L6; lab L7; line 1; create L5; unmark 1; "
              "lab L4; mark L11; unmark 2; pnull; goto L3; unmark 1; lab L11; pnull; lab L2; "
              "unmark 1; goto L1; lab L3");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- case ----

TEST_F(Translate, CaseWithDefaultTranslatesItLast) {
    // The default stands between the two ordinary clauses in the source order. It takes no label,
    // so the clauses get L2 and L3, and its body (var 2) is written after "lab L3", where control
    // arrives when the last selector has not matched. L1 is the common end.
    TreeRef c1 = node2(NK_CCLAUSE, integer(0), var(1));
    TreeRef cd = node2(NK_CCLAUSE, res(TOKEN_DEFAULT), var(2));
    TreeRef c2 = node2(NK_CCLAUSE, integer(1), var(3));
    TreeRef clauses = node2(NK_CLIST, node2(NK_CLIST, c1, cd), c2);
    EXPECT_EQ(code(node2(NK_CASE, var(0), clauses)),
              "mark L0; var 0; eret; mark L2; ccase; int 0; eqv; unmark 1; pop; var 1; goto L1; "
              "lab L2; mark L3; ccase; int 1; eqv; unmark 1; pop; var 3; goto L1; lab L3; pop; "
              "var 2; lab L1");
}

TEST_F(Translate, CaseWithoutDefaultFails) {
    // A single clause hangs directly under the case node, without a list node. "efail" stands
    // where the default's code would be, so L1 is reached only by the jump after a chosen clause.
    TreeRef clause = node2(NK_CCLAUSE, integer(0), var(1));
    EXPECT_EQ(code(node2(NK_CASE, var(0), clause)),
              "mark L0; var 0; eret; mark L2; ccase; int 0; eqv; unmark 1; pop; var 1; goto L1; "
              "lab L2; efail; lab L1");
}

TEST_F(Translate, SecondDefaultIsReportedAndDropped) {
    TreeRef d1 = node2(NK_CCLAUSE, res(TOKEN_DEFAULT), var(1));
    TreeRef d2 = node2(NK_CCLAUSE, res(TOKEN_DEFAULT, 4), var(2), 4);
    testing::internal::CaptureStderr();
    EXPECT_EQ(code(node2(NK_CASE, var(0), node2(NK_CLIST, d1, d2))),
              "mark L0; var 0; eret; pop; var 1; lab L1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "t.gex, line 4: more than one default clause\n");
    EXPECT_EQ(new_errors(), 1);
}

// A break in a case selector counts the case's counted mark.
TEST_F(Translate, BreakInsideCaseSelector) {
    // Three marks are written before the break: L1 of the loop, L0 of the case and L5 of the
    // clause. The one of L0 ends with eret after the control value, so two remain and the break
    // writes "unmark 2" before it jumps to L3.
    TreeRef clause = node2(NK_CCLAUSE, brk(empty()), var(1));
    EXPECT_EQ(code(loop(TOKEN_REPEAT, node2(NK_CASE, var(0), clause), empty())),
              "lab L1; line 1; mark L1; mark L0; var 0; eret; mark L5; ccase; unmark 2; pnull; "
              "goto L3; eqv; unmark 1; pop; var 1; goto L4; lab L5; efail; lab L4; lab L2; "
              "unmark 1; goto L1; lab L3");
}

// ---- the root ----

TEST_F(Translate, ProcedureWithFail) {
    last_line = 1; // the first line record is written even so
    TreeRef body = node2(NK_SLIST, node2(NK_RETURN, res(TOKEN_FAIL, 2), empty(), 2), empty());
    translate_procedure(proc("p", empty(), body, 1, 3));
    EXPECT_EQ(compact(u1()),
              "proc p; declend; file t.gex; line 1; mark L1; line 2; pfail; unmark 1; lab L1; "
              "pnull; line 3; pfail; end");
}

TEST_F(Translate, InitialClause) {
    // One label serves both "init? L1" and "mark L1", so the body begins at L1 in either case. The
    // body is empty and gives no code, which is why the end's line record follows the label at
    // once.
    translate_procedure(proc("p", var(0), empty(), 1, 2));
    EXPECT_EQ(compact(u1()),
              "proc p; declend; file t.gex; line 1; init? L1; mark L1; var 0; unmark 1; lab L1; "
              "line 2; pfail; end");
}

// The complete small procedure main: x := 1 and write(x).
TEST_F(Translate, MainExampleWithTables) {
    // The tree refers to symbols by index, so the order of entry matters: x becomes local 0, write
    // local 1, and the literal is constant 0, in a numbering of its own. The var and integer
    // leaves below rely on this.
    uint16_t x = text("x"), write = text("write"), one = text("1");
    enter_local(x, SYM_LOCAL);
    enter_local(write, 0);
    enter_constant(one, LIT_INT, 0);
    TreeRef assign = bin(TOKEN_ASSIGN, var(0, 3), integer(0, 3), 3);
    TreeRef call = node2(NK_INVOKE, var(1, 4), var(0, 4), 4);
    TreeRef body = node2(NK_SLIST, assign, node2(NK_SLIST, call, empty()));
    last_line = 5;
    translate_procedure(proc("main", empty(), body, 1, 5));
    // The raw text is compared here, not its compact form: compact() hides whether a line starts
    // with a tab, and "proc" and "lab" lines must not, while the others do.
    EXPECT_EQ(u1(), "proc main\n\tlocal\t0,000020,x\n\tlocal\t1,000000,write\n\tcon\t0,002000,1\n"
                    "\tdeclend\n\tfile\tt.gex\n\tline\t1\n\tmark\tL1\n\tpnull\n\tvar\t0\n\tint\t0\n"
                    "\tline\t3\n\tasgn\n\tunmark\t1\nlab L1\n\tmark\tL2\n\tvar\t1\n\tvar\t0\n"
                    "\tline\t4\n\tinvoke\t1\n\tunmark\t1\nlab L2\n\tpnull\n\tline\t5\n\tpfail\n"
                    "\tend\n");
}

// Labels start again from L1 in every procedure.
TEST_F(Translate, EveryProcedureNumbersItsLabelsFromOne) {
    // No restart() between the two, on purpose: both procedures go to the same file, and the
    // second must use L1 again although the first has already done so.
    translate_procedure(proc("p", empty(), node1(NK_NOT, var(0))));
    translate_procedure(proc("q", empty(), node1(NK_NOT, var(0))));
    EXPECT_EQ(compact(u1()),
              "proc p; declend; file t.gex; line 1; mark L1; var 0; unmark 1; efail; lab L1; "
              "pnull; pfail; end; proc q; declend; file t.gex; line 1; mark L1; var 0; unmark 1; "
              "efail; lab L1; pnull; pfail; end");
}

TEST_F(Translate, StatisticsLineUnlessSilent) {
    silent_flag = 0;
    // Built before the expected text, because the line reports the tree words in use:
    // tree_words_used() called earlier would miss the nodes of this procedure. The count is taken
    // before the translation for the same reason.
    TreeRef p = proc("main", empty(), empty());
    std::string expected =
        "  main (" + std::to_string(tree_words_used()) + "/" + std::to_string(tree_words) + ")\n";
    testing::internal::CaptureStderr();
    translate_procedure(p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

// ---- limits and inconsistencies ----

// Nested loops, cases and creates fill their stacks exactly; one more level
// ends the run with a fatal error instead of writing past them.
TreeRef nest(int kind, int depth) {
    // Starts from a leaf and wraps it depth times, so the last node made is the outermost one.
    TreeRef e = CodegenTest::var(0);
    for (int i = 0; i < depth; ++i) {
        // The inner construct goes where it is translated while the outer one is still open: the
        // body of a repeat, the control expression of a case, the operand of a create. Every kind
        // other than NK_LOOP and NK_CASE gives creates.
        if (kind == NK_LOOP)
            e = CodegenTest::loop(TOKEN_REPEAT, e, CodegenTest::empty());
        else if (kind == NK_CASE)
            e = CodegenTest::node2(
                NK_CASE, e,
                CodegenTest::node2(NK_CCLAUSE, CodegenTest::integer(0), CodegenTest::var(1)));
        else
            e = CodegenTest::create(e);
    }
    return e;
}

TEST_F(Translate, StacksHoldTheirFullDepth) {
    for (int kind : {NK_LOOP, NK_CASE, NK_CREATE}) {
        restart();
        // One less than the depths that are fatal in the next test: 20 loops, 10 cases, 10
        // creates. These numbers must change together with the sizes of the translator's stacks.
        int depth = kind == NK_LOOP ? 19 : 9;
        std::string out = code(nest(kind, depth));
        // Only the frame is checked: code() returns a text with "unexpected" when the procedure's
        // opening or closing is damaged. A depth that is too great would end the test program
        // itself.
        EXPECT_EQ(out.find("unexpected"), std::string::npos) << kind;
    }
}

TEST_F(Translate, DeeperNestingIsFatal) {
    source_line = 7;
    // The tree is built inside the statement, thus in the child process. The tables of this
    // process stay as they are, and the three checks need no restart() between them.
    EXPECT_EXIT(code(nest(NK_LOOP, 20)), testing::ExitedWithCode(1),
                "^t.gex, line 7: loops nested too deeply\n$");
    EXPECT_EXIT(code(nest(NK_CASE, 10)), testing::ExitedWithCode(1),
                "^t.gex, line 7: case expressions nested too deeply\n$");
    EXPECT_EXIT(code(nest(NK_CREATE, 10)), testing::ExitedWithCode(1),
                "^t.gex, line 7: create expressions nested too deeply\n$");
}

TEST_F(Translate, UndefinedNodeKindIsFatal) {
    source_line = 3;
    // An operator leaf is valid only below a node that reads it; as a procedure body it reaches
    // the translator's dispatch by itself.
    EXPECT_EXIT(code(op(TOKEN_PLUS)), testing::ExitedWithCode(1),
                "^t.gex, line 3: traverse: undefined node type\n$");
    // This process has translated nothing: the text was written by the child, through the
    // temporary file it inherited when it was forked. A death test style that runs the test afresh
    // in the child would give it a file of its own, and nothing would be found here. The closing
    // "pfail; end" is missing because the run ended at the bad node.
    EXPECT_EQ(compact(u1()), "proc p; declend; file t.gex; line 1; ????? 27");
}

// A long left-leaning chain (a + a + ... + a) as deep as tree space allows.
TEST_F(Translate, DeepExpressionChain) {
    TreeRef e = var(0);
    int depth = 0;
    // The 40 words kept free must hold the nodes of the last addition as well as those that code()
    // adds afterwards for the procedure: its name, the empty initial clause, the end and the
    // procedure node.
    while (tree_free + 40 < static_cast<uint32_t>(tree_words)) {
        e = bin(TOKEN_PLUS, e, var(0));
        ++depth;
    }
    // Each addition is the first operand of the next, so the translation has to descend through
    // all depth levels before it writes the first plus.
    std::string out = code(e);
    std::size_t plus_count = 0;
    // Each addition gives exactly one plus instruction, and no other instruction of this code
    // contains that word, so a lost or repeated level changes the count.
    for (std::size_t at = out.find("plus"); at != std::string::npos; at = out.find("plus", at + 1))
        ++plus_count;
    EXPECT_EQ(plus_count, static_cast<std::size_t>(depth));
}

} // namespace
