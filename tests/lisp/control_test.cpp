// Tests of the control forms: sequencing, conditionals, binding, prog bodies, loops, catch and
// throw, errors and the break loop, errset and evalhook.
#include "interp_fixture.h"

namespace orvel {
namespace {

// Rows of a table run one after another in the same interpreter, so a global set by one row is
// still set in the next; a row that depends on a value sets it first. The expected text also holds
// what is printed on the way: an errset row can expect a report, a newline and then nil.
struct ControlCase {
    const char *text;     // expressions, evaluated in order
    const char *expected; // printed value of the last one, or its report
};

// Car and cdr through formal arguments alone, for walking lists in loops.
const char LIST_WALKERS[] = "(setq head '(lambda (h &rest r) h))"
                            "(setq tail '(lambda (h &rest r) r))";

class ControlTest : public InterpTest {
  protected:
    void check(const ControlCase *cases, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            // Each row gets the walkers anew in front of its own text. Only the value of the last
            // expression is compared, so the definitions don't show in the result.
            std::string text = std::string(LIST_WALKERS) + cases[i].text;
            // The row's own text, without the walkers, names the failing case.
            EXPECT_EQ(eval_text(text), cases[i].expected) << cases[i].text;
        }
    }
    // N is deduced from the array, so the count can't drift from the table; the call with two
    // arguments picks the other overload.
    template <std::size_t N>
    void check(const ControlCase (&cases)[N]) {
        check(cases, N);
    }
};

// A bare (quote) serves as a tripwire: evaluating it reports too few arguments, so a row such as
// (and 1 nil (quote)) can give nil only if the form stops at the first nil. The prog1 row shows
// that the first value is kept while later forms run: r is a when it is taken and b afterwards,
// hence (a b).
TEST_F(ControlTest, SequencingAndConditionals) {
    // A clause without a body gives nil, not the value of its test, so (cond ('x)) is nil. A
    // keyword or a dotted tail ends the argument list and is reported as too few arguments, even
    // where the argument would be optional: (if t 1) is complete, but (if t 1 :no) and (if t 1 .
    // 2) are errors.
    const ControlCase cases[] = {
        {"(progn)",                                             "nil"                                     },
        {"(progn 1 2 3)",                                       "3"                                       },
        {"(prog1 1 2 3)",                                       "1"                                       },
        {"(prog2 1 2 3)",                                       "2"                                       },
        {"(setq r nil) `(,(prog1 (setq r 'a) (setq r 'b)) ,r)", "(a b)"                                   },
        {"(prog1)",                                             "error: too few arguments - (prog1)"      },
        {"(prog2 1)",                                           "error: too few arguments - (prog2 1)"    },
        {"(progn 1 :k)",                                        "error: too few arguments - (progn 1 :k)" },
        {"(cond)",                                              "nil"                                     },
        {"(cond (t))",                                          "nil"                                     },
        {"(cond ('x))",                                         "nil"                                     },
        {"(cond (nil 1) (t 2))",                                "2"                                       },
        {"(cond (t 1 2) ((quote)))",                            "2"                                       },
        {"(cond 5)",                                            "error: bad argument type - (cond 5)"     },
        {"(cond ())",                                           "error: too few arguments - (cond nil)"   },
        {"(and)",                                               "t"                                       },
        {"(and 1 2)",                                           "2"                                       },
        {"(and 1 nil (quote))",                                 "nil"                                     },
        {"(or)",                                                "nil"                                     },
        {"(or nil 3 (quote))",                                  "3"                                       },
        {"(or nil nil)",                                        "nil"                                     },
        {"(if nil 1)",                                          "nil"                                     },
        {"(if nil 1 2)",                                        "2"                                       },
        {"(if 'x 1 (quote))",                                   "1"                                       },
        {"(if t)",                                              "error: too few arguments - (if t)"       },
        {"(if t 1 2 3)",                                        "error: too many arguments - (if t 1 2 3)"},
        {"(if t :yes)",                                         "error: too few arguments - (if t :yes)"  },
        {"(if :k 1)",                                           "error: too few arguments - (if :k 1)"    },
        {"(if t 1 :no)",                                        "error: too few arguments - (if t 1 :no)" },
        {"(if t 1 . 2)",                                        "error: too few arguments - (if t 1 . 2)" },
 // The branches, taken before the test runs, outlive a test that cuts them out.
        {"(setq f (list 'if '(progn (rplaca (cddr f) nil) (list 0) t) '(list 1 2) 3))"
         "(eval f)",                                   "(1 2)"                                   },
    };
    // In the last row (cddr f) is the cons that holds the (list 1 2) branch. The test overwrites
    // its car with nil and allocates before it returns t, yet the result is (1 2), because if had
    // fetched the branch before it ran the test. Fetching it afterwards would give nil.
    check(cases);
}

// A cond walks its clauses in the calling form's frame: what it still has to
// run outlives a form that cuts it from the cond, and every odd shape is the
// fault the built-in reports.
TEST_F(ControlTest, CondRunsWhatACutLeavesAndReportsOddShapes) {
    // clang-format off
    const ControlCase cases[] = {
        {"(setq f (list 'cond '((progn (rplacd f nil) (gc) (list 0 0 0) nil) 1) '(nil 2)"
         " '(t (list 3 4)))) (eval f)",                      "(3 4)"},
        {"(setq f (list 'cond (list t '(progn (rplacd (cadr f) nil) (gc) (list 0 0 0))"
         " '(list 5 6)))) (eval f)",                         "(5 6)"},
        {"(cond ((cond (nil 1) (t nil)) 2) (t (cond (t 3))))", "3"},
        {"(cond (t 1) . 5)",                                 "1"},
        {"(cond (nil 1) . 5)",   "error: too few arguments - (cond (nil 1) . 5)"},
        {"(cond (:k 1))",        "error: too few arguments - (cond (:k 1))"},
        {"(cond (t 1 :k))",      "error: too few arguments - (cond (t 1 :k))"},
        {"(cond (nil) (5 . 6))", "error: too few arguments - (cond (nil) (5 . 6))"},
        {"(cond (nil) 7)",       "error: bad argument type - (cond (nil) 7)"},
    };
    // clang-format on
    check(cases);
}

// With x at 5, let gives y the outer 5 and let* the new 1, and x is 5 again afterwards. A plain
// symbol starts as nil, elements after the initial form are ignored, and a dotted tail just ends
// the binding list. The recursive rows check their depth by arithmetic: d adds 1 at each of 600
// levels, and e sums 1 to 200, which is 200 * 201 / 2 = 20100.
TEST_F(ControlTest, LetBindsInParallelAndLetStarInTurn) {
    // clang-format off
    const ControlCase cases[] = {
        {"(setq x 5) `(,(let ((x 1) (y x)) y) ,(let* ((x 1) (y x)) y) ,x)",               "(5 1 5)"    },
        {"(let (a (b 2) (c 3 ignored)) `(,a ,b ,c))",                                     "(nil 2 3)"  },
        {"(let ())",                                                                      "nil"        },
        {"(let (a . b) a)",                                                               "nil"        },
        {"(setq x 'g) (let ((x 1)) (setq x 2)) x",                                        "g"          },
 // Initial forms run left to right, before any variable is bound.
        {"(setq log nil)"
         "(let ((a (setq log `(a ,@log))) (b (setq log `(b ,@log)))) `(,a ,b))", "((a) (b a))"},
 // A symbol named twice: the last value holds, the outer value comes back.
        {"(setq x 0) `(,(let ((x 1) (x 2)) x) ,x)",                                       "(2 0)"      },
        {"(setq x 0) `(,(let* ((x 1) (x 2)) x) ,x)",                                      "(2 0)"      },
        {"(setq x 0) `(,(prog ((x 1) (x 2)) (return x)) ,x)",                             "(2 0)"      },
 // A let run by an initial form binds at once while the outer bindings wait.
        {"(setq a 0 b 0) `(,(let ((a 1) (b (let ((a 2)) a))) `(,a ,b)) ,a ,b)",           "((1 2) 0 0)"},
 // An initial form that adds a binding to its own list: the new one is made too.
        {"(setq f (list 'let (list (list 'a '(progn (rplacd (cadr f) (list '(b 2))) 1)))"
         " '(list a b)))"
         "(eval f)",                                                             "(1 2)"      },
 // The same from a list of one binding: let's added one sees the outer value, let*'s the new
  // one.
        {"(setq a 0) (setq f (list 'let (list (list 'a '(progn (rplacd (cadr f) (list '(b a))) 1)))"
         " '(list a b)))"
         "`(,(eval f) ,a)",                                                      "((1 0) 0)"  },
        {"(setq a 0) (setq f (list 'let* (list (list 'a '(progn (rplacd (cadr f) (list '(b a))) "
         "1)))"
         " '(list a b)))"
         "`(,(eval f) ,a)",                                                                                "((1 1) 0)"                                                                             },
 // A binding list or body cut off the let form while it runs, and collections in the initial
 // form and the body: what is still to be used stays alive.
        {"(setq x 'g) `(,(let ((x (progn (gc) (list 1 2)))) (gc) (list x x)) ,x)", "(((1 2) (1 2)) g)"},
        {"(setq x 'g) (setq f (list 'let (list (list 'x '(progn (rplaca (cadr f) nil) (gc) (list 1 2))))"
         " 'x))"
         "`(,(eval f) ,x ,(cadr f))",                                            "((1 2) g (nil))"},
        {"(setq x 'g) (setq f (list 'let* (list (list 'x 1)) '(rplacd (cddr f) nil) '(gc) '(list x x)))"
         "`(,(eval f) ,x ,(length f))",                                          "((1 1) g 3)"},
        {"(setq x 'g) `(,(let ((x 1 ignored)) x) ,(let* ((x 2)) (setq x 3) x) ,x)",                                                                               "(1 3 g)"},
        {"(let ((x 1)))",                                                                               "nil"                                                                                                                                       },
        {"(let ((x :k)) x)",                                                                               "error: too few arguments - (let ((x :k)) x)"},
        {"(let* ((:k 2)) 3)",                                                                               "error: too few arguments - (let* ((:k 2)) 3)"                                                                                                                                      },
        {"(let* ((1 2)) 3)",                                                                               "error: bad argument type - (let* ((1 2)) 3)"},
        {"(let ((x)) x)",                                                                               "error: too few arguments - (let ((x)) x)"                                                                                                                                         },
        {"(let (nil) 1)",                                                                               "error: bad binding - (let (nil) 1)"},
        {"(let (5) 1)",                                                                               "error: bad binding - (let (5) 1)"                                                                                                                                           },
        {"(let ((1 2)) 3)",                                                                               "error: bad argument type - (let ((1 2)) 3)"},
        {"(let ((:k 2)) 3)",                                                                               "error: too few arguments - (let ((:k 2)) 3)"                                                                                                                                          },
        {"(let 5 1)",                                                                               "error: bad argument type - (let 5 1)"},
        {"(let)",                                                                               "error: too few arguments - (let)"                                                                                                                                              },
        {"(let ((x 1)) :k)",           "error: too few arguments - (let ((x 1)) :k)"},
        {"(let* ((x 1)) x . 5)",       "error: too few arguments - (let* ((x 1)) x . 5)"},
        {"(setq x 'g) (let ((x 1) (y (quote))) x)",                                                                               "error: too few arguments - (quote)"},
 // The body cut off the form while a list form runs, with a collection; the initial forms of
 // nested lets recursing while every level's binding waits, the binding stack growing under
 // them; a throw and an error out of the initial form: nothing is left bound.
        {"(setq x 'g) (setq f (list 'let (list (list 'x '(progn (rplacd (cdr f) nil) (gc) (list 1 2))))"
         " '(list x x)))"
         "`(,(eval f) ,x ,(length f))",                                          "(((1 2) (1 2)) g 2)"},
        {"(setq x 'g) (defun d (n) (if (= n 0) 0 (let ((x (1+ (d (1- n))))) x)))"
         "(defun e (n) (if (= n 0) 0 (let* ((x n)) (+ x (e (1- n))))))"
         "`(,(d 600) ,(e 200) ,x)",                                              "(600 20100 g)"},
        {"(setq x 'g) `(,(catch 'c (let ((x (throw 'c 1))) 2)) ,(errset (let* ((x (car 1))) 2) nil) ,x)",
                                                                                 "(1 nil g)"},
    };
    // clang-format on
    check(cases);
    // After the error in the middle of the binding list nothing is left bound.
    EXPECT_EQ(eval_text("x"), "g");
    // Pending entries take up the binding stack as well as bindings in effect, so zero here rules
    // out both, including entries prepared before the failing initial form. A right value of x
    // alone would not show a pending entry left behind.
    EXPECT_EQ(binding_top, 0);
    EXPECT_EQ(pending_base, 0);
}

// Atoms in the body are labels and are stepped over, whether they are symbols, numbers, strings or
// nil; nil can even be the target of a go. Running off the end gives nil, whatever the last form
// returned, so only return delivers a value.
TEST_F(ControlTest, ProgBodiesGoAndReturn) {
    // The loop row builds its result backwards: acc becomes (a), (b a) and (c b a) while l shrinks
    // to nil, and then the cond falls through and the body ends. Its setq assigns in order, so acc
    // takes the head of l before l is shortened; the other order would lose a and call head on an
    // empty list at the end.
    const ControlCase cases[] = {
        {"(prog () (return 7) 8)",                                                        "7"                                       },
        {"(prog (x) 1 2)",                                                                "nil"                                     },
        {"(prog () (go end) (quote) end)",                                                "nil"                                     },
        {"(prog () 1 \"s\" nil (return 'ok))",                                            "ok"                                      },
        {"(prog () (go nil) (quote) nil (return 'n))",                                    "n"                                       },
        {"(prog () (return))",                                                            "nil"                                     },
        {"(setq x 5) (prog ((x 1) (y x)) (return y))",                                    "5"                                       },
        {"(setq x 5) (prog* ((x 1) (y x)) (return y))",                                   "1"                                       },
 // Backwards: a loop over a list, built by going back to its top.
        {"(setq l '(a b c) acc nil)"
         "(prog () top (cond (l (setq acc `(,(apply head l) ,@acc) l (apply tail l)) (go top))))"
         "acc",                                                                  "(c b a)"                                 },
 // The innermost body holding the tag is resumed; bodies are searched
  // through function calls; return passes over a catch.
        {"(prog () (return (prog () (go x) (quote) x (return 'inner))) x)",               "inner"                                   },
        {"(prog () (prog () (go x)) (return 'skipped) x (return 'outer))",                "outer"                                   },
        {"(setq jump '(lambda () (go out))) (prog () (jump) (quote) out (return 'done))", "done"                                    },
        {"(prog () (catch 'x (return 5)) 6)",                                             "5"                                       },
        {"(setq leave '(lambda () (return 'left))) (prog () (leave) (quote))",            "left"                                    },
        {"(prog () (go inner) (progn inner))",                                            "error: no target for go - (go inner)"    },
        {"(go nowhere)",                                                                  "error: no target for go - (go nowhere)"  },
        {"(return 1)",                                                                    "error: no target for return - (return 1)"},
        {"(go)",                                                                          "error: too few arguments - (go)"         },
        {"(go a b)",                                                                      "error: too many arguments - (go a b)"    },
        {"(prog () (return 1 2))",                                                        "error: too many arguments - (return 1 2)"},
        {"(prog 5)",                                                                      "error: bad argument type - (prog 5)"     },
    };
    // The go to inner fails because a label counts only at the top level of a body, not inside its
    // forms. A missing target is reported with the go or return form itself, not with the body
    // around it.
    check(cases);
}

// In the first row l and seen step together: (b c) with (a b c), then (c) with (b c), then nil
// with (c). The end test stops there, so do returns (c). do* gives seen the value l has just
// received, so seen ends as nil along with l.
TEST_F(ControlTest, LoopsStepOrderAndResults) {
    // The rows with seven variables take two steps, one for each element of n. Under do the six
    // numbers rotate: 2 3 4 5 6 1, then 3 4 5 6 1 2. Under do* f reads an a that has already been
    // stepped, so the first step gives 2 3 4 5 6 2 and the second 3 4 5 6 2 3. Writing values back
    // too early in do would turn the first result into the second.
    const ControlCase cases[] = {
  // do steps every variable from the previous values; do* in turn.
        {"(do ((l '(a b c) (apply tail l)) (seen nil l)) ((if l nil t) seen))",                    "(c)"                                               },
        {"(do* ((l '(a b c) (apply tail l)) (seen nil l)) ((if l nil t) seen))",                   "nil"                                               },
 // More stepped variables than the stepping keeps in cells of its own.
        {"(do ((a 1 b) (b 2 c) (c 3 d) (d 4 e) (e 5 f) (f 6 a) (n '(x y) (apply tail n)))"
         "    ((if n nil t) `(,a ,b ,c ,d ,e ,f)))",                                      "(3 4 5 6 1 2)"                                     },
        {"(do* ((a 1 b) (b 2 c) (c 3 d) (d 4 e) (e 5 f) (f 6 a) (n '(x y) (apply tail n)))"
         "    ((if n nil t) `(,a ,b ,c ,d ,e ,f)))",                                      "(3 4 5 6 2 3)"                                     },
        {"(setq x 5) (do ((x 1) (y x)) (t y))",                                                    "5"                                                 },
        {"(setq x 5) (do* ((x 1) (y x)) (t y))",                                                   "1"                                                 },
 // Step forms run in order, after the body; unstepped variables stay.
        {"(setq log nil)"
         "(do ((n '(x) (apply tail n)) (a 1 (setq log `(a ,@log))) (b 2 (setq log `(b ,@log))) (c "
         "3) d)"
         "    ((if n nil t) `(,log ,a ,b ,c ,d))"
         "  (setq log `(body ,@log)))",                                                   "((b a body) (a body) (b a body) 3 nil)"            },
        {"(do ((x 1)) (t 'a 'b))",                                                                 "b"                                                 },
        {"(do ((x 1)) (t))",                                                                       "nil"                                               },
        {"(do () (nil (quote)) (return 'r))",                                                      "r"                                                 },
        {"(setq x 'g) (do ((x 1)) (t)) x",                                                         "g"                                                 },
        {"(do ())",                                                                                "error: too few arguments - (do nil)"               },
        {"(do () ())",                                                                             "error: too few arguments - (do nil nil)"           },
        {"(do () 5)",                                                                              "error: bad argument type - (do nil 5)"             },
        {"(dolist (x '(a b) x))",                                                                  "nil"                                               },
        {"(setq acc nil) (dolist (x '(a b c) acc) (setq acc `(,x ,@acc)))",                        "(c b a)"                                           },
        {"(dolist (x '(a b c)) (return x))",                                                       "a"                                                 },
        {"(dolist (x '(a) (quote)) (return 'r))",                                                  "r"                                                 },
        {"(dolist (x nil 'empty))",                                                                "empty"                                             },
        {"(setq acc nil) (dolist (x '(a b) acc) (go skip) (setq acc 'bad) skip)",                  "nil"                                               },
        {"(setq x 'g) (dolist (x '(a b))) x",                                                      "g"                                                 },
        {"(dolist (x 5))",                                                                         "error: bad argument type - (dolist (x 5))"         },
        {"(dolist (5 nil))",                                                                       "error: bad argument type - (dolist (5 nil))"       },
        {"(dolist (x))",                                                                           "error: too few arguments - (dolist (x))"           },
        {"(dotimes (i 3 i))",                                                                      "3"                                                 },
        {"(dotimes (i -2 i) (quote))",                                                             "-2"                                                },
        {"(dotimes (i 0 i) (quote))",                                                              "0"                                                 },
        {"(setq acc nil) (dotimes (i 3 acc) (setq acc `(,i ,@acc)) (setq i 10))",                  "(2 1 0)"                                           },
        {"(dotimes (i 5 'no) (go skip) (return 'bad) skip (return i))",                            "0"                                                 },
 // One go/return context serves every turn of a loop: a go or an error
  // in a later turn leaves the bindings and argument cells as the turn
  // found them.
        {"(setq acc nil) (dotimes (i 3 acc) (if (= i 1) (go skip)) (setq acc `(,i ,@acc)) skip)",
         "(2 0)"                                                                                                                                       },
        {"(dolist (x '(a b c)) (if (eq x 'a) (go next)) (return x) next)",                         "b"                                                 },
        {"(setq y 0) (dotimes (i 2 y) (let ((y 5)) (go end)) end)",                                "0"                                                 },
        {"(setq f '(lambda (n) (if (= n 1) (go out)) n)) (setq acc nil)"
         "(dotimes (i 3 acc) (setq acc (cons (list (f i)) acc)) out)",                    "((2) (0))"                                         },
        {"(setq x 'g) (errset (dolist (x '(a b)) (if (eq x 'b) (car x))) nil) x",                  "g"                                                 },
        {"(dotimes (i 'a))",                                                                       "error: bad argument type - (dotimes (i (quote a)))"},
 // return leaves only the innermost loop.
        {"(setq seen nil)"
         "(dolist (x '(a b) seen) (dotimes (i 5) (setq seen `(,i ,x ,@seen)) (return)))", "(0 b 0 a)"                                         },
    };
    // dotimes keeps its count apart from the variable: setting i to 10 in the body still gives
    // turns 0, 1 and 2. A count of 0 or -2 runs no turn, and the result form sees i as that count.
    // In a dolist the variable is nil when the result form runs. In the row with f, the go leaves
    // turn 1 in the middle of an argument list, so the cons is dropped and acc ends as ((2) (0)).
    check(cases);
}

// The tag decides how much is left. A throw to a leaves both nested catches, so the 2 after the
// inner one is never reached and the result is 1. A throw to b ends only the inner catch, and the
// outer body goes on to 2.
TEST_F(ControlTest, CatchAndThrow) {
    // The thrown value is evaluated before the bindings are undone: in the row with f and g, x is
    // inner when throw reads it and g again once catch has returned. A value left out counts as
    // nil.
    const ControlCase cases[] = {
        {"(catch 'a (throw 'a 5) 6)",                   "5"                                                },
        {"(catch 'a 6)",                                "6"                                                },
        {"(catch 'a)",                                  "nil"                                              },
        {"(catch 'a (throw 'a))",                       "nil"                                              },
        {"(catch 'a (catch 'b (throw 'a 1)) 2)",        "1"                                                },
        {"(catch 'a (catch 'b (throw 'b 1)) 2)",        "2"                                                },
        {"(catch 'a (dolist (x '(1 2)) (throw 'a x)))", "1"                                                },
 // Bindings made by the functions left on the way are undone.
        {"(setq x 'g)"
         "(setq f '(lambda (x) (g)))"
         "(setq g '(lambda () (let ((x 'inner)) (throw 'done x))))"
         "`(,(catch 'done (f 'arg)) ,x)",      "(inner g)"                                        },
        {"(throw 'b 1)",                                "error: no target for throw - (throw (quote b) 1)" },
        {"(catch)",                                     "error: too few arguments - (catch)"               },
        {"(throw)",                                     "error: too few arguments - (throw)"               },
        {"(catch 'a (throw 'a 1 2))",                   "error: too many arguments - (throw (quote a) 1 2)"},
    };
    // A catch doesn't stop errors: the throw with an extra argument fails before it can jump, and
    // its report passes through the catch for the same tag.
    check(cases);
}

// errset wraps a normal value in a list, so plain nil means an error and (nil) a form that
// returned nil. In the nested row the inner errset prints its report and returns nil, which the
// outer one wraps as (nil).
TEST_F(ControlTest, ErrorsAndErrset) {
    // The second argument of errset controls the report: left out or non-nil it is printed, nil
    // keeps it silent. For error, an argument of nil differs from none, since it is still printed
    // after the message.
    const ControlCase cases[] = {
        {"(error \"bad\")",                                        "error: bad"                                                },
        {"(error \"bad\" 'x)",                                     "error: bad - x"                                            },
        {"(error \"bad\" nil)",                                    "error: bad - nil"                                          },
        {"(error 5)",                                              "error: bad argument type - (error 5)"                      },
        {"(error)",                                                "error: too few arguments - (error)"                        },
        {"(error \"a\" 1 2)",                                      "error: too many arguments - (error \"a\" 1 2)"             },
 // Without a break loop the continue message is not shown.
        {"(cerror \"go on\" \"stop\" 'x)",                         "error: stop - x"                                           },
        {"(cerror \"go on\")",                                     "error: too few arguments - (cerror \"go on\")"             },
        {"(cerror \"go on\" 'stop)",                               "error: bad argument type - (cerror \"go on\" (quote stop))"},
        {"(break 5)",                                              "error: bad argument type - (break 5)"                      },
        {"(break \"b\" 1 2)",                                      "error: too many arguments - (break \"b\" 1 2)"             },
        {"(errset 5)",                                             "(5)"                                                       },
        {"(errset (quote))",                                       "error: too few arguments - (quote)\nnil"                   },
        {"(errset (quote) nil)",                                   "nil"                                                       },
        {"(errset (quote) 'x)",                                    "error: too few arguments - (quote)\nnil"                   },
        {"(errset (errset (error \"in\")) nil)",                   "error: in\n(nil)"                                          },
        {"(errset (throw 'nowhere 1) nil)",                        "nil"                                                       },
        {"(errset)",                                               "error: too few arguments - (errset)"                       },
        {"(errset 1 t 2)",                                         "error: too many arguments - (errset 1 t 2)"                },
        {"(setq x 'g) (errset (let ((x 1)) (error \"e\")) nil) x", "g"                                                         },
    };
    // A throw without a target is an ordinary error, so errset can stop it although no catch
    // exists. The last row reads x after an error inside a let, so the unwinding must have
    // restored it.
    check(cases);
}

// The form given to evalhook is evaluated without the hook, so (progn 'a b) itself is not in seen;
// its parts are, newest first: progn, (quote a), quote and b. The hook goes on by calling evalhook
// with itself, which keeps it active one level further down. Its own setq doesn't show in seen, so
// the hook is off while it runs; otherwise it would call itself without end.
TEST_F(ControlTest, EvalhookCallsTheHookForSubformsOnly) {
    // The number 5 has no parts, so the hook is not called and seen stays nil. The rows that
    // evaluate the hook variables themselves show that each holds the given value during the
    // evaluation.
    const ControlCase cases[] = {
        {"(setq seen nil b 2)"
         "(setq hook '(lambda (form) (setq seen `(,form ,@seen)) (evalhook form hook nil)))"
         "`(,(evalhook '(progn 'a b) hook nil) ,seen ,*evalhook*)", "(2 (b quote (quote a) progn) nil)"                   },
        {"(setq seen nil)"
         "(setq hook '(lambda (form) (setq seen `(,form ,@seen)) (evalhook form hook nil)))"
         "`(,(evalhook 5 hook nil) ,seen)",                         "(5 nil)"                                             },
        {"(evalhook '*applyhook* nil 'ah)",                                  "ah"                                                  },
        {"(evalhook '*evalhook* 'eh nil)",                                   "eh"                                                  },
        {"(catch 'x (evalhook '(throw 'x 1) '(lambda (f) (eval f)) 'a)) `(,*evalhook* "
         ",*applyhook*)",                                           "(nil nil)"                                           },
        {"(evalhook 1 nil)",                                                 "error: too few arguments - (evalhook 1 nil)"         },
        {"(evalhook 1 nil nil nil)",                                         "error: too many arguments - (evalhook 1 nil nil nil)"},
    };
    // In the catch row the throw leaves evalhook before it can return, and both hook variables
    // must still be nil afterwards. A hook left set would be called for the forms that follow.
    check(cases);
}

// Long lists are walked in loops, not by recursion.
TEST_F(ControlTest, LongListsAndBodies) {
    without_stress();
    // Long enough that a walk using one C++ call per element would risk running out of stack.
    const int length = 100000;
    // Each new cons goes in front of the list in keep[0], so the part built so far is held there
    // at every allocation.
    for (int i = 0; i < length; ++i)
        keep[0].value = new_cons(true_symbol, keep[0].value);
    // As the value of a global, the list can be named or spliced into the texts below without
    // being printed and read again.
    sym("big")->value = keep[0].value;
    EXPECT_EQ(eval_text("(setq n nil) (dolist (x big 'done) (setq n x))"), "done");
    EXPECT_EQ(eval_text("n"), "t");
    // The spliced elements are symbols and so act as labels; the body must step over all of them
    // to reach the return at its end.
    EXPECT_EQ(eval_text("(eval `(prog () ,@big (return 'end)))"), "end");
    // Here the same symbols are forms, each evaluated in turn, and the value is that of the last
    // one.
    EXPECT_EQ(eval_text("(eval `(progn ,@big))"), "t");
    // The body is empty, so this checks the count alone: the result form sees i equal to the
    // number of turns.
    EXPECT_EQ(eval_text("(dotimes (i 32767 i))"), "32767");
}

// ---- The break loop ---------------------------------------------------------------

class ControlBreakTest : public InterpTest {
  protected:
    // Makes *standard-input* a stream over script; the script starts with the
    // end of the line that raised the error, which the break loop drops.
    void console(const std::string &script) {
        // The stream reads this storage directly, so the script is a member that outlives the
        // call, not a local string.
        text = "\n" + script;
        if (file) {
            std::fclose(file);
            // The old node may live on after keep[3] is replaced; clearing its file keeps it from
            // referring to the closed stream.
            keep[3].value->file = nullptr;
        }
        // The length leaves out the terminating null, so the stream ends right after the script.
        // The mode is read-only, so the cast doesn't lead to a write into the text.
        file = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        keep[3].value = new_fptr(file);
        standard_input_symbol->value = keep[3].value;
    }
    void TearDown() override {
        // The stream is closed and taken off its node while keep[3] still holds that node, so this
        // has to come before the base class's teardown.
        if (file) {
            std::fclose(file);
            keep[3].value->file = nullptr;
        }
        InterpTest::TearDown();
    }
    // Evaluates form with the break loop enabled; the report, what the loop
    // printed, and the value (or "no error: " and the value).
    static std::string run_breaking(const char *form_text) {
        return report_of([&] {
            breakenable_symbol->value = true_symbol;
            ProtectCell form;
            // Evaluation can allocate and collect, and the form that was read is held by this cell
            // alone, so the cell stays protected for as long as the form runs.
            ProtectScope scope(form);
            form.value = read_text(form_text);
            // Reached only if the form returns. After a quit the jump skips it, and the output
            // then has no value line and no marker for success.
            print_value_line(evaluate(form.value));
        });
    }
    std::string text;
    // Null until the first call of console, which is how both console and TearDown know whether
    // there is a stream to close.
    std::FILE *file = nullptr;
};

// Leaving a break loop by continue gives nil as the value of break or cerror, and the form around
// it goes on. After a plain error, continue is refused with a message and the loop stays open,
// which is why that script needs a quit as well.
TEST_F(ControlBreakTest, ContinueAndQuit) {
    // In the errset row typed inside the loop, the error opens a second loop. quit ends only that
    // one, and the errset returns nil, which the first loop prints. continue then ends the first
    // loop, and break's own nil is the second one in the output.
    struct Case {
        const char *form;
        const char *script;
        const char *output;
    } cases[] = {
        {"(cerror \"go on\" \"stop\" 'x)", "continue\n",
         "no error: error: stop - x\nif continued: go on\nnil\n"                                                                           },
        {"(break)",                        "continue\n",                                  "no error: break: **BREAK**\nnil\n"              },
        {"(break \"look\" 'here)",         "'in-loop\ncontinue\n",
         "no error: break: look - here\nin-loop\nnil\n"                                                                                    },
        {"(progn (break \"b\") 'after)",   "continue\n",                                  "no error: break: b\nafter\n"                    },
        {"(error \"fatal\")",              "continue\nquit\n",
         "error: fatal\nerror: this error can't be continued\nerror: quit from break loop\n"                                               },
        {"(break)",                        "quit\n",                                      "break: **BREAK**\nerror: quit from break loop\n"},
 // An errset inside the break loop catches the quit of a deeper loop.
        {"(break)",                        "(errset (error \"deep\"))\nquit\ncontinue\n",
         "no error: break: **BREAK**\nerror: deep\nerror: quit from break loop\nnil\nnil\n"                                                },
 // An errset around the form reports the quit and gives nil.
        {"(errset (error \"e\"))",         "quit\n",
         "no error: error: e\nerror: quit from break loop\nnil\n"                                                                          },
        {"(errset (error \"e\") nil)",     "quit\n",                                      "no error: error: e\nnil\n"                      },
    };
    for (const Case &c : cases) {
        console(c.script);
        EXPECT_EQ(run_breaking(c.form), c.output) << c.form;
        // Each loop raises the level while it runs; continue and quit both have to bring it back,
        // also when loops were nested.
        EXPECT_EQ(break_level, 0) << c.form;
    }
}

// A throw, go or return without a target is an error whose break loop runs
// inside the form; once it is quit, the bindings, the protection chain, the
// contexts and the break level are those from before the form.
TEST_F(ControlBreakTest, QuitAfterAMissingTargetRestoresEverything) {
    // In the catch row the tag b doesn't match the catch for a, so the search fails and the error
    // is raised where the throw stands. Nothing has been unwound at that moment, so the loop still
    // sees x as inner; in the funcall row it sees the formal argument, arg.
    struct Case {
        const char *form;
        const char *report; // the report, then x as the break loop sees it
    } cases[] = {
        {"(let ((x 'inner)) (throw 'nowhere x))",
         "error: no target for throw - (throw (quote nowhere) x)\ninner\n"                                                   },
        {"(catch 'a (let* ((x 'inner)) (dolist (y '(1)) (throw 'b y))))",
         "error: no target for throw - (throw (quote b) y)\ninner\n"                                                         },
        {"(prog ((x 'inner)) (go nowhere))",                              "error: no target for go - (go nowhere)\ninner\n"  },
        {"(let ((x 'inner)) (return x))",                                 "error: no target for return - (return x)\ninner\n"},
        {"(funcall '(lambda (x) (return x)) 'arg)",
         "error: no target for return - (return x)\narg\n"                                                                   },
    };
    Node *x = sym("x");
    for (const Case &c : cases) {
        x->value = sym("global");
        // The first line reads x while the loop is open, which shows the binding at the point of
        // the error; the second leaves the loop.
        console("x\nquit\n");
        // Taken before the form runs, because run_breaking links a cell of its own into the chain
        // and the quit must unlink it.
        ProtectCell *chain = protect_top;
        std::string out = run_breaking(c.form);
        // The expected text has no success marker: quit raises an error that leaves the form, so
        // no value is printed.
        EXPECT_EQ(out, std::string(c.report) + "error: quit from break loop\n") << c.form;
        EXPECT_EQ(protect_top, chain) << c.form;
        EXPECT_EQ(x->value, sym("global")) << c.form;
        EXPECT_EQ(binding_top, 0) << c.form;
        EXPECT_EQ(pending_base, 0) << c.form;
        // Null means that no context is left at all, neither those of the form nor any set up to
        // run it.
        EXPECT_EQ(context_top, nullptr) << c.form;
        EXPECT_EQ(break_level, 0) << c.form;
        EXPECT_EQ(trace_top, -1) << c.form;
    }
}

// A return or throw typed in a break loop leaves the loop for the body or
// catch outside it; the break level falls back with it.
TEST_F(ControlBreakTest, ExitsFromTheBreakLoopToAnOuterForm) {
    // The scripts contain neither continue nor quit, so the exit typed there is what ends the
    // loop. Its value replaces what the form would have given: the first prog returns from-break,
    // not after. The go resumes the body at again, past the return of after, and the result is
    // resumed.
    struct Case {
        const char *form;
        const char *script;
        const char *output;
    } cases[] = {
        {"(prog () (error \"stop\") (return 'after))",                "(return 'from-break)\n",
         "no error: error: stop\nfrom-break\n"                                                                                        },
        {"(catch 'c (break))",                                        "(throw 'c 'thrown)\n",   "no error: break: **BREAK**\nthrown\n"},
        {"(prog () (break) (return 'after) again (return 'resumed))", "(go again)\n",
         "no error: break: **BREAK**\nresumed\n"                                                                                      },
    };
    for (const Case &c : cases) {
        console(c.script);
        EXPECT_EQ(run_breaking(c.form), c.output) << c.form;
        // The jump skips the normal end of the loop, so the level can be right only if the resumed
        // context restored it.
        EXPECT_EQ(break_level, 0) << c.form;
        EXPECT_EQ(context_top, nullptr) << c.form;
    }
}

} // namespace
} // namespace orvel
