// Tests of evaluation, application, formal arguments, binding, backquote and the evaluation hook.
#include "interp_fixture.h"

namespace orvel {
namespace {

using EvalTest = InterpTest;

struct EvalCase {
    const char *text;     // expressions, evaluated in order
    const char *expected; // printed value of the last one, or its report
};

TEST_F(EvalTest, FormsTable) {
    const EvalCase cases[] = {
        {"5",                                                                            "5"                                                      },
        {"\"s\"",                                                                        "\"s\""                                                  },
        {"nil",                                                                          "nil"                                                    },
        {":k",                                                                           ":k"                                                     },
        {"(eval '(quote (1 2)))",                                                        "(1 2)"                                                  },
        {"(eval 5)",                                                                     "5"                                                      },
        {"(setq) ",                                                                      "nil"                                                    },
        {"(setq a 1 b 2) `(,a ,b)",                                                      "(1 2)"                                                  },
        {"(set 'c 3) c",                                                                 "3"                                                      },
        {"(quote :a)",                                                                   "error: too few arguments - (quote :a)"                  },
        {"(quote)",                                                                      "error: too few arguments - (quote)"                     },
        {"(quote a b)",                                                                  "error: too many arguments - (quote a b)"                },
        {"(setq 1 2)",                                                                   "error: bad argument type - (setq 1 2)"                  },
        {"(setq a)",                                                                     "error: too few arguments - (setq a)"                    },
        {"(eval)",                                                                       "error: too few arguments - (eval)"                      },
        {"(apply 'eval)",                                                                "error: too few arguments - (apply (quote eval))"        },
        {"undefined-thing",                                                              "error: unbound variable - undefined-thing"              },
        {"(nil)",                                                                        "error: bad function - (nil)"                            },
        {"(\"f\" 1)",                                                                    "error: bad function - (\"f\" 1)"                        },
        {"(eval . 1)",                                                                   "error: bad argument list - (eval . 1)"                  },
        {"(setq f '(lambda (x) `(,x ,x))) (f 4)",                                        "(4 4)"                                                  },
        {"(setq f '(lambda (a &optional b &rest c &aux d) `(,a ,b ,c ,d))) (f 1)",
         "(1 nil nil nil)"                                                                                                                        },
        {"(setq f '(lambda (a &optional b &rest c &aux d) `(,a ,b ,c ,d))) (f 1 2 3 4)",
         "(1 2 (3 4) nil)"                                                                                                                        },
        {"(setq f '(lambda (&optional a b) `(,a ,b))) (f 1)",                            "(1 nil)"                                                },
        {"(setq f '(lambda (&rest r) r)) (f)",                                           "nil"                                                    },
        {"(setq f '(lambda (&aux x) x)) (f)",                                            "nil"                                                    },
        {"(setq f '(lambda (&aux x) x)) (f 1)",                                          "error: too many arguments - (f 1)"                      },
        {"(setq f '(lambda (a . b) a)) (f 1 2)",                                         "error: too few arguments - (f 1 2)"                     },
        {"(setq f '(lambda (&rest r &optional o) r)) (f)",                               "error: too few arguments - (f)"                         },
        {"(setq f '(lambda (a (b 1)) a)) (f 1 2)",                                       "error: bad formal argument list - (f 1 2)"              },
        {"(setq f '(lambda (a nil) a)) (f 1 2)",                                         "error: bad formal argument list - (f 1 2)"              },
        {"(setq f '(lambda (a &optional a) a)) (f 1)",                                   "error: bad formal argument list - (f 1)"                },
        {"(setq f '(lambda (&rest &aux) 1)) (f)",                                        "error: symbol missing after &rest - (f)"                },
        {"(setq f '(lambda (&rest nil) 1)) (f)",                                         "error: symbol missing after &rest - (f)"                },
        {"(setq f '(lambda)) (f)",                                                       "error: bad function definition - (f)"                   },
        {"(setq f '(lambda . 3)) (f)",                                                   "error: bad function definition - (f)"                   },
        {"(setq f '(lambda 3)) (f)",                                                     "error: bad formal argument list - (f)"                  },
        {"(setq f '(other (x) x)) (f 1)",                                                "error: bad function type - (f 1)"                       },
        {"(setq f '(lambda (x) x)) (apply f '(1 2))",
         "error: too many arguments - (apply f (quote (1 2)))"                                                                                    },
        {"(apply 'quote '(1))",                                                          "error: bad function - (apply (quote quote) (quote (1)))"},
        {"(funcall '(macro (x) x) 1)",
         "error: bad function type - (funcall (quote (macro (x) x)) 1)"                                                                           },
        {"(funcall *standard-input*)",                                                   "error: bad function - (funcall *standard-input*)"       },
        {"(setq m '(macro (x) `(quote ,x))) (m (a b))",                                  "(a b)"                                                  },
        {"(setq m '(macro (x y) y)) (setq v 7) (m 1 v)",                                 "7"                                                      },
        {"(setq e '(1 2)) `(a ,e ,@e . ,e)",                                             "(a (1 2) 1 2 1 2)"                                      },
        {"(setq e 5) `(,@e x)",                                                          "(x)"                                                    },
        {"(setq e '(1 . 2)) `(,@e x)",                                                   "(1 x)"                                                  },
        {"`(a `(b ,(quote c)))",                                                         "(a (backquote (b c)))"                                  },
        {"`(a . (comma))",                                                               "error: bad comma expression - (backquote (a comma))"    },
    };
    for (const EvalCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// A call of exactly one or two arguments of car, +, < and the like takes a
// shorter path than other calls; its results, its errors and the order of its
// checks are those of the same built-in given an argument list.  The last
// three cases edit the calling form while an argument is evaluated.
TEST_F(EvalTest, FixedArityCallsTable) {
    const EvalCase cases[] = {
        {"(car '(1 2))",                                                "1"                                           },
        {"(cdr nil)",                                                   "nil"                                         },
        {"(car 1)",                                                     "error: bad argument type - (car 1)"          },
        {"(car :k)",                                                    "error: too few arguments - (car :k)"         },
        {"(car 1 2)",                                                   "error: bad argument type - (car 1 2)"        },
        {"(car)",                                                       "error: too few arguments - (car)"            },
        {"(null :k)",                                                   "error: too few arguments - (null :k)"        },
        {"(cons 1 2)",                                                  "(1 . 2)"                                     },
        {"(cons :a 1)",                                                 "error: too few arguments - (cons :a 1)"      },
        {"(eq 'a 'a)",                                                  "t"                                           },
        {"(= :a :a)",                                                   "error: too few arguments - (= :a :a)"        },
        {"(< \"a\" 1)",                                                 "nil"                                         },
        {"(+ 32767 1)",                                                 "-32768"                                      },
        {"(- 5 7)",                                                     "-2"                                          },
        {"(- 5)",                                                       "-5"                                          },
        {"(+ 'x :k)",                                                   "error: bad argument type - (+ (quote x) :k)" },
        {"(+ 1 :k)",                                                    "error: too few arguments - (+ 1 :k)"         },
        {"(+ 1 . 2)",                                                   "error: bad argument list - (+ 1 . 2)"        },
        {"(rem 7 0)",                                                   "error: division by zero - (rem 7 0)"         },
        {"(/ -32768 -1)",                                               "-32768"                                      },
        {"(1+ 32767)",                                                  "-32768"                                      },
        {"(abs -32768)",                                                "-32768"                                      },
        {"(zerop 'a)",                                                  "error: bad argument type - (zerop (quote a))"},
        {"(get 'a 1)",                                                  "error: bad argument type - (get (quote a) 1)"},
        {"(setq f '(+ 1 (progn (rplacd (cddr f) '(3)) 2))) (eval f)",   "6"                                           },
        {"(setq f '(car (progn (rplacd (cdr f) '(2)) '(1)))) (eval f)",
         "error: too many arguments - (car (progn (rplacd (cdr f) (quote (2))) (quote (1))) 2)"                       },
        {"(setq f '(+ (progn (rplacd (cdr f) 'z) 1) 2)) (eval f)",
         "error: bad argument list - (+ (progn (rplacd (cdr f) (quote z)) 1) . z)"                                    },
    };
    for (const EvalCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// Formals that are symbols only are bound the short way when they are as many
// as the arguments; every other list goes the general way.  Both leave the
// same bindings and report the same faults.
TEST_F(EvalTest, PlainFormalsTable) {
    const EvalCase cases[] = {
        {"(setq a 5) (setq f '(lambda (a b) (+ a b))) (list (f 1 2) a)",            "(3 5)"                                    },
        {"(setq f '(lambda (a b c d e g h i j) (list a j))) (f 1 2 3 4 5 6 7 8 9)", "(1 9)"                                    },
        {"(setq f '(lambda () 7)) (f)",                                             "7"                                        },
        {"(setq f '(lambda (a a) a)) (f 1 2)",                                      "error: bad formal argument list - (f 1 2)"},
        {"(setq f '(lambda (a 1) a)) (f 1 2)",                                      "error: bad formal argument list - (f 1 2)"},
        {"(setq f '(lambda (a b) b)) (f 1)",                                        "error: too few arguments - (f 1)"         },
        {"(setq f '(lambda (a) a)) (f 1 2)",                                        "error: too many arguments - (f 1 2)"      },
        {"(setq a 5) (setq f '(lambda (a) (car a))) (errset (f 1) nil) a",          "5"                                        },
        {"(setq f '(lambda (a) :k)) (f 1)",                                         "error: too few arguments - (f 1)"         },
        {"(setq f '(lambda (a) a . 3)) (f 4)",                                      "error: too few arguments - (f 4)"         },
        {"(setq f '(lambda (a) (setq a (+ a 1)) (* a 10))) (f 4)",                  "50"                                       },
    };
    for (const EvalCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// A lambda's argument values wait in the binding stack until the last one
// is known: they survive collections, the forms still see the caller's
// values, and formals changed by an argument form, formals other than the
// usual ones, too many forms for the short way and every fault take the list
// path after all the forms have run, as they always did.
TEST_F(EvalTest, LambdaArgumentsWaitForTheLastValue) {
    // clang-format off
    const EvalCase cases[] = {
        {"(defun f (a b c) (list a b c)) (f (cons 1 2) (progn (gc) (cons 3 4)) (progn (gc) (list 5)))", "((1 . 2) (3 . 4) (5))"},
        {"(setq a 1 b 2) (defun f (a b) (list a b)) (f b a)",                                             "(2 1)"},
        {"(defun f (a b) (list a b)) (f (let ((a 7)) a) (let* ((b (f 8 9))) b))",                        "(7 (8 9))"},
        {"(setq a 1) (defun f (a) a) (list (f (f (f 4))) a)",                                              "(4 1)"},
        {"(setq f '(lambda (a b) (list a b))) (f 1 (progn (rplacd (cadr f) nil) 2))",                   "error: too many arguments - (f 1 (progn (rplacd (cadr f) nil) 2))"},
        {"(setq f '(lambda (a b) b)) (f 1 (progn (rplaca (cadr f) '&rest) 2))",                          "(1 2)"},
        {"(setq f '(lambda (a b) b)) (f 1 (progn (rplacd f 3) 2))",                                      "error: bad function definition - (f 1 (progn (rplacd f 3) 2))"},
        {"(setq n 0) (setq f '(lambda (a) a)) (errset (f (setq n 1) (setq n 2)) nil) n",                 "2"},
        {"(setq n 0) (setq f '(lambda (a a) a)) (errset (f (setq n 1) (setq n 2)) nil) n",               "2"},
        {"(setq n 0) (setq f '(lambda (a b) a)) (errset (f (setq n 1) . 2) nil) n",                      "1"},
        {"(defun f (a b) a) (f 1 . 2)",                                                                  "error: bad argument list - (f 1 . 2)"},
        {"(setq g '(lambda (x y) (list 'g x y))) (g 0 0) (setq f '(lambda (a b) (list a b))) (f 1 2) (f 1 (progn (rplacd f (cdr g)) 2))",
         "(g 1 2)"},
        {"(setq g '(lambda (x) x)) (g 0) (setq f '(lambda (a b) (list a b))) (f 1 2) (f 1 (progn (rplacd f (cdr g)) 2))",
         "error: too many arguments - (f 1 (progn (rplacd f (cdr g)) 2))"},
        {"(setq f '(lambda (a b c) (list a b c))) (f 1 2 3) (f 1 2 (progn (rplaca (cddr (cadr f)) 'a) 3))",
         "error: bad formal argument list - (f 1 2 (progn (rplaca (cddr (cadr f)) (quote a)) 3))"},
        {"(defun g (a &rest r) (list a r)) (g 1 2 3 4 5 6 7 8 (progn (gc) 9) 10)",                       "(1 (2 3 4 5 6 7 8 9 10))"},
        {"(defun g (a b c d e f g h i) (list a i)) (g 1 2 3 4 5 6 7 8 9 . 10)",                          "error: bad argument list - (g 1 2 3 4 5 6 7 8 9 . 10)"},
        {"(defun h (&a &b) (list &b &a)) (h 1 2)",                                                         "(2 1)"},
        {"(defun h (a &aux b) (list a b)) (h 1)",                                                          "(1 nil)"},
        {"(defun h (a &optional b) (list a b)) (h (progn (gc) 1))",                                      "(1 nil)"},
        {"(setq a 5) (defun f (a) (car a)) (list (errset (f (list 1 2) 3) nil) (errset (f 1) nil) a)",  "(nil nil 5)"},
    };
    // clang-format on
    for (const EvalCase &c : cases) {
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
        EXPECT_EQ(binding_top, 0) << c.text;
        EXPECT_EQ(pending_base, 0) << c.text;
    }
    EXPECT_TRUE(verify_heap());
}

// Formals found the usual ones are remembered as such until a store into
// one of their conses: a list changed between calls, during a call, through
// a list it shares conses with, or made afresh from freed conses is checked
// again and binds or reports exactly as before.
TEST_F(EvalTest, RememberedFormalsFollowEveryChange) {
    // clang-format off
    const EvalCase cases[] = {
        {"(setq f '(lambda (a b) (list a b))) (f 1 2) (rplaca (cadr f) 'b) (f 1 2)",           "error: bad formal argument list - (f 1 2)"},
        {"(setq f '(lambda (a b) (list a b))) (f 1 2) (rplacd (cadr f) nil) (f 1 2)",          "error: too many arguments - (f 1 2)"},
        {"(setq f '(lambda (a b) b)) (f 1 2) (rplaca (cadr f) '&rest) (f 1 2)",               "(1 2)"},
        {"(setq f '(lambda (a b) (list a b))) (f 1 2) (setf (car (cdr (cadr f))) 'a) (f 1 2)", "error: bad formal argument list - (f 1 2)"},
        {"(setq f '(lambda (a b) (list a b))) (f 1 2) (f 1 (progn (rplaca (cadr f) 'b) 2))",
         "error: bad formal argument list - (f 1 (progn (rplaca (cadr f) (quote b)) 2))"},
        {"(setq f '(lambda (a b) (rplacd (cadr f) nil) (list a b))) (f 1 2) (f 1 2)",          "error: too many arguments - (f 1 2)"},
        {"(setq p (list 'a 'b)) (setq f (list 'lambda p '(list a b))) (setq g (list 'lambda (cdr p) 7))"
         " (f 1 2) (rplaca (cdr p) 'a) (g 5) (f 1 2)",                                        "error: bad formal argument list - (f 1 2)"},
        {"(setq p (list 'a 'b)) (setq f (list 'lambda p '(list a b))) (f 1 2) (rplacd (cdr p) (list 'c)) (f 1 2)",
         "error: too few arguments - (f 1 2)"},
        {"(dotimes (i 20) (setq f (list 'lambda (if (= i 19) (list 'a 'a) (list 'a 'b)) 'a)) (f i 0) (gc))",
         "error: bad formal argument list - (f i 0)"},
        {"(defun f (a b) (list a b)) (f 1 2) (f 1)",                                          "error: too few arguments - (f 1)"},
        {"(defun f (a b) (list a b)) (f 1 2) (f 1 2 3)",                                      "error: too many arguments - (f 1 2 3)"},
        {"(setq p (list 'a 'b 'c)) (setq f (list 'lambda p '(list a b c))) (setq g (list 'lambda (cdr p) '(list b c)))"
         " (list (f 1 2 3) (g 4 5) (f 6 7 8))",                                               "((1 2 3) (4 5) (6 7 8))"},
    };
    // clang-format on
    eval_text("(let ((x 1)) x)"); // the binding stack exists: calls take the short way
    for (const EvalCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
    EXPECT_TRUE(verify_heap());
}

// An argument form that cuts its own cons from the call, and has the cons
// collected and its nodes used again, leaves the call to go on with the forms
// that cons's cdr holds, on every path: fixed entry points, argument lists,
// a lambda's pending entries and the list path past them.
TEST_F(EvalTest, ArgumentFormThatCutsItsOwnConsFromTheCall) {
    // clang-format off
    eval_text("(setq x '(progn (rplacd (cdr f) nil) (gc) (setq junk (list '(print 99) '(print 98) 5 6)) 2))"
              "(defun g (a b c) (list a b c))"
              "(defun h (a b c d e f g h i j) (list a b c i j))");
    const EvalCase cases[] = {
        {"(setq f (list '- 10 x)) (eval f)",      "8"},
        {"(setq f (list '+ 1 x 3)) (eval f)",     "6"},
        {"(setq f (list '+ 1 x 3 4)) (eval f)",   "10"},
        {"(setq f (list 'list 1 x 3)) (eval f)",  "(1 2 3)"},
        {"(setq f (list 'g 1 x 3)) (eval f)",     "(1 2 3)"},
        {"(setq f (list 'h 1 2 3 4 5 6 7 8"
         " '(progn (rplacd (cddr (cddr (cddr (cddr f)))) nil) (gc) (setq junk (list '(print 99) 5 6)) 9) 10))"
         " (eval f)",                             "(1 2 3 9 10)"},
        {"(setq f (list '- 10 '(progn (rplacd (cddr f) (list 1)) (gc) 2))) (eval f)", "7"},
    };
    // clang-format on
    for (const EvalCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
    EXPECT_TRUE(verify_heap());
}

// A three-argument call of a built-in keeps its first two values alive while
// the later forms collect, even once nothing else holds the built-in (its
// symbol given another value meanwhile), within the trace stack and below
// its last level.
TEST_F(EvalTest, ThreeArgumentCallKeepsItsValuesThroughCollections) {
    // clang-format off
    eval_text("(setq add +)"
              "(defun sum3 () (+ (* 100 100) (progn (gc) (setq junk (list 1 2 3)) (* 20 100))"
              " (progn (setq + nil) (gc) (setq junk (list 4 5 6)) (setq + add) 3)))"
              "(defun deep (n) (if (= n 0) (sum3) (car (list (deep (1- n))))))");
    const EvalCase cases[] = {
        {"(sum3)",                                                            "12003"},
        {"(deep 400)",                                                        "12003"},
        {"(rem (* 7 1003) (progn (gc) 1000) (progn (gc) 8))",                 "5"},
        {"(- 10 (progn (gc) 3) (progn (setq - nil) (gc) (setq - add) 2))", "5"},
    };
    // clang-format on
    for (const EvalCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
    EXPECT_TRUE(verify_heap());
}

// Once the epoch of those findings has run through every value, none is
// recorded or trusted any more, and calls still bind as before.
TEST_F(EvalTest, FormalsEpochRunOutRemembersNothing) {
    eval_text("(let ((x 1)) x)"); // the binding stack exists: calls take the short way
    std::uint32_t saved = plain_formals_epoch;
    plain_formals_epoch = PLAIN_FORMALS_EPOCH_LAST;
    EXPECT_EQ(eval_text("(setq f '(lambda (a b) (list a b))) (f 1 2)"), "(1 2)");
    EXPECT_EQ(eval_text("(rplaca (cadr f) 'b) (f 1 2)"),
              "error: bad formal argument list - (f 1 2)");
    EXPECT_EQ(plain_formals_epoch, 0u);
    EXPECT_EQ(eval_text("(rplaca (cadr f) 'a) (f 1 2)"), "(1 2)");
    EXPECT_EQ(eval_text("(rplaca (cadr f) 'b) (f 1 2)"),
              "error: bad formal argument list - (f 1 2)");
    EXPECT_EQ(plain_formals_epoch, 0u);
    plain_formals_epoch = saved;
}

// With less room left in the binding stack than the short way needs, a
// lambda call binds through its list, and the stack grows as it must.
TEST_F(EvalTest, LambdaCallOnANearlyFullBindingStack) {
    eval_text("(defun f (a b c) (list c b a)) (f 1 2 3)"); // the stack exists
    Node *filler = sym("filler");
    while (binding_capacity - binding_top > 2)
        bind_value(filler, nullptr);
    long top = binding_top;
    long capacity = binding_capacity;
    EXPECT_EQ(eval_text("(f 1 (progn (gc) 2) 3)"), "(3 2 1)");
    EXPECT_GT(binding_capacity, capacity);
    EXPECT_EQ(binding_top, top);
    unbind_to(0);
}

TEST_F(EvalTest, SymbolEvaluatesToItsBuiltin) {
    EXPECT_EQ(eval_text("eval").rfind("#<Subr: #", 0), 0u);
    EXPECT_EQ(eval_text("function").rfind("#<FSubr: #", 0), 0u);
}

TEST_F(EvalTest, DynamicScopeAndRestorationAfterErrors) {
    EXPECT_EQ(eval_text("(setq x 1) (setq h '(lambda () x)) (funcall '(lambda (x) (h)) 2)"), "2");
    EXPECT_EQ(eval_text("x"), "1");
    // A call that fails inside its body leaves the global value in place.
    EXPECT_EQ(eval_text("(setq g '(lambda (x) (quote))) (g 5)"),
              "error: too few arguments - (quote)");
    EXPECT_EQ(eval_text("x"), "1");
    // A refused duplicate formal leaves no saved value behind either.
    EXPECT_EQ(eval_text("(setq a 'outer) (funcall '(lambda (a a) a) 1 2)"),
              "error: bad formal argument list - (funcall (quote (lambda (a a) a)) 1 2)");
    EXPECT_EQ(eval_text("a"), "outer");
    EXPECT_EQ(binding_top, 0);
    EXPECT_EQ(pending_base, 0);
}

TEST_F(EvalTest, MacroCallFormIsLeftUnchanged) {
    eval_text("(setq m '(macro (x) `(quote (expanded ,x)))) (setq form '(m y))");
    EXPECT_EQ(eval_text("(eval form)"), "(expanded y)");
    EXPECT_EQ(eval_text("form"), "(m y)");
}

TEST_F(EvalTest, BackquoteCopiesAndNeverChangesItsTemplate) {
    keep[0].value = read_text("(a (b c) (comma-at e) . d)");
    eval_text("(setq e '(1 2))");
    report_of([&] { keep[1].value = expand_backquote(keep[0].value); });
    EXPECT_EQ(print_text(keep[1].value), "(a (b c) 1 2 . d)");
    EXPECT_EQ(print_text(keep[0].value), "(a (b c) (comma-at e) . d)");
    EXPECT_NE(keep[1].value, keep[0].value);
    EXPECT_NE(keep[1].value->cdr->car, keep[0].value->cdr->car); // (b c) copied
    // The spliced value's conses are copied too.
    Node *e_value = sym("e")->value;
    EXPECT_NE(keep[1].value->cdr->cdr, e_value);
    EXPECT_EQ(print_text(e_value), "(1 2)");
}

TEST_F(EvalTest, LongTemplateCostsNoNativeDepth) {
    without_stress();
    // (backquote (x x ... x (comma e))) with 200000 elements.
    keep[0].value = new_cons(sym("e"), nullptr);
    keep[0].value = new_cons(comma_symbol, keep[0].value);
    for (int i = 0; i < 200000; ++i)
        keep[0].value = new_cons(sym("x"), keep[0].value);
    keep[0].value = new_cons(keep[0].value, nullptr);
    keep[0].value = new_cons(backquote_symbol, keep[0].value);
    eval_text("(setq e 'end)");
    std::string out = report_of([&] { keep[1].value = evaluate(keep[0].value); });
    EXPECT_EQ(out, "no error: ");
    long length = 0;
    Node *p = keep[1].value;
    for (; is_cons(p); p = p->cdr)
        ++length;
    EXPECT_EQ(length, 200000);
    EXPECT_EQ(p, sym("end"));
}

TEST_F(EvalTest, RunawayRecursionEndsInACleanAbort) {
    without_stress(); // thousands of levels, each binding a variable
    ProtectCell *chain = protect_top;
    EXPECT_EQ(eval_text("(setq r '(lambda (n) (r n))) (r 1)"), "error: stack overflow");
    EXPECT_EQ(protect_top, chain);
    EXPECT_EQ(trace_top, -1);
    EXPECT_EQ(binding_top, 0);
    EXPECT_EQ(eval_text("'still-working"), "still-working");
}

TEST_F(EvalTest, DeeplyNestedFormEndsInACleanAbort) {
    without_stress();
    // (eval (eval (eval ... 1))) nested 300000 deep.
    keep[0].value = new_int(1);
    Node *eval_sym = sym("eval");
    for (int i = 0; i < 300000; ++i) {
        keep[0].value = new_cons(keep[0].value, nullptr);
        keep[0].value = new_cons(eval_sym, keep[0].value);
    }
    std::string out = report_of([&] { evaluate(keep[0].value); });
    EXPECT_EQ(out, "error: stack overflow\n");
    EXPECT_EQ(trace_top, -1);
}

// A closure applied while an enclosing group is still being prepared must
// not let the collector take that group's pending bindings.
TEST_F(EvalTest, OuterPendingBindingsSurviveANestedApplication) {
    Node *x = sym("x");
    x->value = nullptr;
    keep[0].value = read_text("(lambda () (gc) (gc) 'inner)");
    std::string out = report_of([&] {
        long outer;
        long mark = open_binding_group(outer);
        bind_pending(x, new_int(77));
        EXPECT_EQ(apply_function(keep[0].value, nullptr), sym("inner"));
        new_cons(nullptr, nullptr); // reuse any node the collections freed
        new_cons(nullptr, nullptr);
        commit_pending();
        ASSERT_TRUE(is_int(x->value));
        EXPECT_EQ(x->value->int_value, 77);
        close_binding_group(outer, mark);
    });
    EXPECT_EQ(out, "no error: ");
    EXPECT_EQ(x->value, nullptr);
}

TEST_F(EvalTest, PendingGroupTakesEffectAtOnceAndUnbindsInOrder) {
    Node *x = sym("x");
    Node *y = sym("y");
    x->value = new_int(1);
    y->value = new_int(2);
    keep[0].value = x->value;
    keep[1].value = y->value;
    long outer;
    long mark = open_binding_group(outer);
    bind_pending(x, y->value); // x gets y's old value, y gets x's: a swap
    bind_pending(y, x->value);
    EXPECT_EQ(x->value, keep[0].value); // nothing in effect before the commit
    commit_pending();
    EXPECT_EQ(x->value, keep[1].value);
    EXPECT_EQ(y->value, keep[0].value);
    bind_value(x, nullptr);
    EXPECT_EQ(x->value, nullptr);
    close_binding_group(outer, mark);
    EXPECT_EQ(x->value, keep[0].value);
    EXPECT_EQ(y->value, keep[1].value);
    EXPECT_EQ(binding_top, 0);
    EXPECT_EQ(pending_base, 0);
}

TEST_F(EvalTest, HeapStaysSoundThroughErrorsAndCollections) {
    const char *texts[] = {
        "(setq f '(lambda (a &rest r) `(,a ,@r ,(gc))))  (f 1 2 3)",
        "(setq m '(macro (x) (gc) `(quote (,x ,x)))) (m (a b))",
        "(funcall '(lambda (x) (gc) (quote)) '(1 2))",
        "(gc)",
    };
    for (const char *text : texts) {
        eval_text(text);
        collect_garbage();
        EXPECT_TRUE(verify_heap()) << text;
    }
    EXPECT_EQ(eval_text("(f 1 2 3)"), "(1 2 3 nil)");
}

// A value form of setq may cut the symbol and the rest of the form from the
// form itself; both stay alive while it runs, and the assignments go on
// with the rest as it was fetched.
TEST_F(EvalTest, SetqKeepsWhatItsValueFormCutsFromTheForm) {
    const EvalCase cases[] = {
        {"(setq f (list 'setq (make-symbol \"g\")"
         " '(progn (rplaca (cdr f) nil) (gc) (setq junk (list 1 2 3 4 5 6)) 1)))"
         "`(,(eval f) ,(cadr f))",    "(1 nil)"  },
        {"(setq f (list 'setq 'a"
         " '(progn (rplacd (cdr f) nil) (gc) (setq junk (list 1 2 3 4 5 6)) 1) (make-symbol \"g\") "
         "2))"
         "`(,(eval f) ,a ,(cddr f))", "(2 1 nil)"},
    };
    for (const EvalCase &c : cases) {
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
        collect_garbage();
        EXPECT_TRUE(verify_heap()) << c.text;
        EXPECT_EQ(eval_text("(length (list 1 2 3 4 5 6 7 8))"), "8") << c.text;
    }
}

// A built-in that records the argument list it was handed.
Node *handed_args = nullptr;
Node *recording_builtin(Node *args) {
    handed_args = args;
    return nullptr;
}

TEST_F(EvalTest, ArgumentListsHandedToBuiltins) {
    keep[0].value = new_node(SUBR);
    keep[0].value->handler = recording_builtin;
    keep[1].value = new_node(FSUBR);
    keep[1].value->handler = recording_builtin;
    sym("rec")->value = keep[0].value;
    sym("frec")->value = keep[1].value;
    eval_text("(setq lst '(1 2))");
    Node *lst = sym("lst")->value;
    // apply passes its list on unchanged, funcall the rest of its own arguments.
    eval_text("(apply 'rec lst)");
    EXPECT_EQ(handed_args, lst);
    keep[2].value = read_text("(funcall rec 'a 'b)");
    report_of([&] { evaluate(keep[2].value); });
    EXPECT_EQ(print_text(handed_args), "(a b)");
    // A SUBR gets a fresh list of values; an FSUBR the form's own cdr.
    keep[2].value = read_text("(rec lst lst)");
    report_of([&] { evaluate(keep[2].value); });
    EXPECT_EQ(print_text(handed_args), "((1 2) (1 2))");
    EXPECT_NE(handed_args, keep[2].value->cdr);
    keep[2].value = read_text("(frec lst (x))");
    report_of([&] { evaluate(keep[2].value); });
    EXPECT_EQ(handed_args, keep[2].value->cdr);
    EXPECT_EQ(eval_text("(rec)"), "nil");
    EXPECT_EQ(handed_args, nullptr);
}

// A native hook function that records what it sees.
Node *seen_form = nullptr;
bool hooks_were_nil = false;
Node *recording_hook(Node *args) {
    seen_form = args->car;
    hooks_were_nil = !evalhook_symbol->value && !applyhook_symbol->value;
    return new_int(42);
}

TEST_F(EvalTest, EvalHookGetsTheUnevaluatedFormWithHooksOff) {
    keep[0].value = new_node(SUBR);
    keep[0].value->handler = recording_hook;
    keep[1].value = read_text("(undefined-function 1)");
    set_symbol_value(evalhook_symbol, keep[0].value);
    Node *result = nullptr;
    std::string out = report_of([&] { result = evaluate(keep[1].value); });
    EXPECT_EQ(out, "no error: ");
    ASSERT_TRUE(is_int(result));
    EXPECT_EQ(result->int_value, 42);
    EXPECT_EQ(seen_form, keep[1].value);
    EXPECT_TRUE(hooks_were_nil);
    EXPECT_EQ(evalhook_symbol->value, keep[0].value);
    EXPECT_EQ(applyhook_symbol->value, nullptr);
    set_symbol_value(evalhook_symbol, nullptr);
}

// The object system's variable lookup comes before the symbol's own cell,
// for reading and for assigning.
Node *object_cell = nullptr;
Node *object_variable_of(Node *symbol) {
    return symbol == object_cell->cdr ? object_cell : nullptr;
}

TEST_F(EvalTest, ObjectVariablesAreReadAndAssignedFirst) {
    Node *v = sym("ivar");
    v->value = new_int(1);
    keep[0].value = v->value;
    keep[1].value = object_cell = new_cons(new_int(5), v);
    object_self_symbol = nullptr; // this hook stands in for the object system
    find_object_variable_hook = object_variable_of;
    refresh_evaluation_attention();
    EXPECT_EQ(eval_text("ivar"), "5");
    EXPECT_EQ(eval_text("(setq ivar 6) ivar"), "6");
    EXPECT_EQ(v->value, keep[0].value);
    EXPECT_EQ(print_text(object_cell->car), "6");
}

} // namespace
} // namespace orvel
