// Tests of the type predicates and of eq, eql and equal.
#include "interp_fixture.h"

namespace orvel {
namespace {

using PredicatesTest = InterpTest;

// Rows of this shape drive both tables. One expected field serves results and errors alike,
// because eval_text gives back the report line when an evaluation fails and the printed value when
// it succeeds.
struct Case {
    // State carries over from row to row within a test, so a variable set in one row is still
    // bound in the rows below it. A name meant to be unbound, such as never-set, must not be
    // assigned by an earlier row.
    const char *text;     // expressions, evaluated in order
    // A report repeats the failing call as the printer shows it, not as it was typed. The reader
    // turns 'a into (quote a), so (boundp 'a 'b) is reported as (boundp (quote a) (quote b)).
    const char *expected; // printed value of the last one, or its report
};

// The rows pin the borders between the types. nil is an atom, a symbol and a list but no cons,
// while a dotted pair such as (1 . 2) counts for both listp and consp. The number 0 is not nil, so
// null gives nil for it. boundp is stricter than symbolp: nil passes symbolp, yet boundp reports
// it as a bad argument type.
TEST_F(PredicatesTest, TypePredicatesTable) {
    // A keyword does not count as an argument, so (atom :k) is reported as having too few. In
    // (apply 'atom '(1 . 2)) the 1 fills the one parameter, and the 2 left in the tail makes the
    // report "too many arguments".
    const Case cases[] = {
        {"(atom 'a)",                "t"                                                       },
        {"(atom nil)",               "t"                                                       },
        {"(atom 5)",                 "t"                                                       },
        {"(atom \"s\")",             "t"                                                       },
        {"(atom atom)",              "t"                                                       },
        {"(atom '(1))",              "nil"                                                     },
        {"(atom '(1 . 2))",          "nil"                                                     },
        {"(atom)",                   "error: too few arguments - (atom)"                       },
        {"(atom 1 2)",               "error: too many arguments - (atom 1 2)"                  },
        {"(atom :k)",                "error: too few arguments - (atom :k)"                    },
        {"(apply 'atom '(1 . 2))",
         "error: too many arguments - (apply (quote atom) (quote (1 . 2)))"                    },
        {"(symbolp nil)",            "t"                                                       },
        {"(symbolp 'a)",             "t"                                                       },
        {"(symbolp (gensym))",       "t"                                                       },
        {"(symbolp 1)",              "nil"                                                     },
        {"(symbolp \"a\")",          "nil"                                                     },
        {"(symbolp '(a))",           "nil"                                                     },
        {"(symbolp symbolp)",        "nil"                                                     },
        {"(numberp 1)",              "t"                                                       },
        {"(numberp -32768)",         "t"                                                       },
        {"(numberp 'a)",             "nil"                                                     },
        {"(numberp nil)",            "nil"                                                     },
        {"(numberp \"1\")",          "nil"                                                     },
        {"(boundp 'car)",            "t"                                                       },
        {"(boundp 't)",              "t"                                                       },
        {"(boundp 'never-set)",      "nil"                                                     },
        {"(setq b nil) (boundp 'b)", "t"                                                       },
        {"(boundp '*unbound*)",      "nil"                                                     },
        {"(boundp nil)",             "error: bad argument type - (boundp nil)"                 },
        {"(boundp 5)",               "error: bad argument type - (boundp 5)"                   },
        {"(boundp 'a 'b)",           "error: too many arguments - (boundp (quote a) (quote b))"},
        {"(null nil)",               "t"                                                       },
        {"(null '())",               "t"                                                       },
        {"(null 'a)",                "nil"                                                     },
        {"(null 0)",                 "nil"                                                     },
        {"(not nil)",                "t"                                                       },
        {"(not t)",                  "nil"                                                     },
        {"(not)",                    "error: too few arguments - (not)"                        },
        {"(null 1 2)",               "error: too many arguments - (null 1 2)"                  },
        {"(listp nil)",              "t"                                                       },
        {"(listp '(1))",             "t"                                                       },
        {"(listp '(1 . 2))",         "t"                                                       },
        {"(listp 'a)",               "nil"                                                     },
        {"(listp 1)",                "nil"                                                     },
        {"(consp nil)",              "nil"                                                     },
        {"(consp '(1))",             "t"                                                       },
        {"(consp '(1 . 2))",         "t"                                                       },
        {"(consp 'a)",               "nil"                                                     },
        {"(consp \"a\")",            "nil"                                                     },
    };
    // The row's text goes into the failure message because all rows share this one assertion and
    // its line could not tell them apart. EXPECT_EQ lets the remaining rows run after a mismatch.
    for (const Case &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// The three predicates form steps. eq wants the same node, so (eq 1 1) is nil because each 1 read
// is a node of its own, while (eq x x) compares one node with itself. eql also accepts integers of
// equal value and strings of equal text, but not two separate lists. equal goes on into the pairs
// and compares what they hold.
TEST_F(PredicatesTest, EqualityTable) {
    // Integers keep 16 bits, so 65535 reads as 65535 - 65536 = -1 and (eql -1 65535) is t. (1 . 2)
    // and (1 2) differ because the first has the integer 2 as its cdr and the second has the list
    // (2). Symbols are compared by node even in equal, so two uninterned symbols both named "a"
    // are different. In (apply 'eq '(1 . 2)) the dotted 2 is not taken as the second argument,
    // which makes the report "too few arguments".
    const Case cases[] = {
        {"(eq 'a 'a)",                                      "t"                                                            },
        {"(eq 'a 'b)",                                      "nil"                                                          },
        {"(eq nil '())",                                    "t"                                                            },
        {"(eq 1 1)",                                        "nil"                                                          },
        {"(setq x 1) (eq x x)",                             "t"                                                            },
        {"(eq \"a\" \"a\")",                                "nil"                                                          },
        {"(eq '(1) '(1))",                                  "nil"                                                          },
        {"(eql 1 1)",                                       "t"                                                            },
        {"(eql -1 65535)",                                  "t"                                                            },
        {"(eql 1 2)",                                       "nil"                                                          },
        {"(eql \"a\" \"a\")",                               "t"                                                            },
        {"(eql \"a\" \"b\")",                               "nil"                                                          },
        {"(eql 1 \"1\")",                                   "nil"                                                          },
        {"(eql 'a 'a)",                                     "t"                                                            },
        {"(eql '(1) '(1))",                                 "nil"                                                          },
        {"(equal '(1 \"a\" (b)) '(1 \"a\" (b)))",           "t"                                                            },
        {"(equal '(1 (2 \"s\")) '(1 (2 \"s\")))",           "t"                                                            },
        {"(equal '(1 . 2) '(1 . 2))",                       "t"                                                            },
        {"(equal '(nil) '(()))",                            "t"                                                            },
        {"(equal '(1 2) '(1 3))",                           "nil"                                                          },
        {"(equal '(1 2) '(1 2 3))",                         "nil"                                                          },
        {"(equal '(1 (2)) '(1 2))",                         "nil"                                                          },
        {"(equal '(1 . 2) '(1 2))",                         "nil"                                                          },
        {"(equal \"ab\" \"ab\")",                           "t"                                                            },
        {"(equal 1 \"1\")",                                 "nil"                                                          },
        {"(equal nil nil)",                                 "t"                                                            },
        {"(equal (make-symbol \"a\") (make-symbol \"a\"))", "nil"                                                          },
        {"(equal atom atom)",                               "t"                                                            },
        {"(equal atom consp)",                              "nil"                                                          },
        {"(eq 'a)",                                         "error: too few arguments - (eq (quote a))"                    },
        {"(eql)",                                           "error: too few arguments - (eql)"                             },
        {"(equal 1 2 3)",                                   "error: too many arguments - (equal 1 2 3)"                    },
        {"(eq 'a :k)",                                      "error: too few arguments - (eq (quote a) :k)"                 },
        {"(apply 'eq '(1 . 2))",                            "error: too few arguments - (apply (quote eq) (quote (1 . 2)))"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// equal walks long lists along the cdr without recursion, and data nested in
// the car deeper than the native stack allows ends in a clean abort.
TEST_F(PredicatesTest, EqualOnLongAndDeepData) {
    // The loops below make 2.4 million nodes: 400,000 for the two long lists and 2,000,000 for the
    // nested ones. A collection at each allocation, as in the collector-stress build, would go
    // over an ever larger heap, so this call has to come before them.
    without_stress();
    segment_size = 100000;
    // The two lists have equal contents but separate conses, so equal cannot answer early by
    // finding the same node on both sides. Numbers above 32767 wrap to 16 bits, which does no harm
    // because both lists get the same i at the same position.
    for (int i = 0; i < 100000; ++i) {
        // The list is stored back into its keep slot on each round, so the part built so far stays
        // reachable while the next nodes are allocated.
        keep[0].value = new_cons(new_int(i), keep[0].value);
        keep[1].value = new_cons(new_int(i), keep[1].value);
    }
    // The symbols get the very conses that keep holds, not copies. The change made below through
    // keep[1] is therefore seen by long-b as well.
    sym("long-a")->value = keep[0].value;
    sym("long-b")->value = keep[1].value;
    EXPECT_EQ(eval_text("(equal long-a long-b)"), "t");
    // Each element was pushed in front, so the list starts with i = 99999 and its last cons holds
    // i = 0. Changing that last element to -1 leaves 99,999 equal pairs ahead of the only
    // difference, and equal must pass them all to find it.
    Node *last = keep[1].value;
    while (last->cdr)
        last = last->cdr;
    last->car = new_int(-1);
    EXPECT_EQ(eval_text("(equal long-a long-b)"), "nil");
    // Each round wraps the previous value in one more list: nil, (nil), ((nil)) and so on, a
    // million levels deep. The cdr is nil at each level, so stepping along the cdr does not help
    // and the whole depth lies in the car.
    for (int i = 0; i < 1000000; ++i) {
        // As with the long lists, the two structures share no cons, so equal has to descend
        // instead of stopping at an identical node.
        keep[2].value = new_cons(keep[2].value, nullptr);
        keep[3].value = new_cons(keep[3].value, nullptr);
    }
    sym("deep-a")->value = keep[2].value;
    sym("deep-b")->value = keep[3].value;
    // Unlike the argument errors in the tables, this report names no form after the message.
    EXPECT_EQ(eval_text("(equal deep-a deep-b)"), "error: stack overflow");
    // A plain call after the overflow shows that the abort has left the interpreter able to
    // evaluate again.
    EXPECT_EQ(eval_text("(equal 'x 'x)"), "t");
}

} // namespace
} // namespace orvel
