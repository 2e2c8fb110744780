// Tests of the object system: the classes made at start-up, lookup and sending, variables inside
// methods, walks over looping data, and what a send allocates.
#include "interp_fixture.h"
#include "objects/objects.h"

namespace orvel {
namespace {

class ObjectsTest : public InterpTest {
  protected:
    // The symbols of the message list of cls, front first.
    static std::string selectors(Node *cls) {
        std::string out;
        for (Node *p = get_ivar(cls, CLASS_MESSAGES); p; p = p->cdr)
            out += std::string(out.empty() ? "" : " ") + symbol_name(p->car->car);
        return out;
    }
    static Node *value_of(const char *name) { return sym(name)->value; }
    // A proper list of the symbols a, b, c whose last cdr is made to lead back to its head.
    static Node *looping_list() {
        Node *list = read_text("(a b c)");
        list->cdr->cdr->cdr = list;
        return list;
    }
    // Class A with instance variables x and y and an instance a, as most cases start.
    static void define_a() {
        ASSERT_EQ(eval_text("(setq *breakenable* nil A (Class 'new)) (A 'ivars '(x y))"
                            "(A 'answer 'setx '(v) '((setq x v)))"
                            "(A 'answer 'getx '() '(x)) (setq a (A 'new)) t"),
                  "t");
    }
};

TEST_F(ObjectsTest, StartUpMakesClassAndObject) {
    EXPECT_EQ(value_of("Class"), class_class);
    EXPECT_EQ(value_of("Object"), object_class);
    EXPECT_EQ(class_class->obj_class, class_class);
    EXPECT_EQ(object_class->obj_class, class_class);
    EXPECT_EQ(get_ivar(class_class, CLASS_SUPERCLASS), object_class);
    EXPECT_EQ(get_ivar(object_class, CLASS_SUPERCLASS), nullptr);
    EXPECT_EQ(print_text(get_ivar(class_class, CLASS_IVARS)),
              "(messages ivars cvars cvals superclass ivarcnt ivartotal)");
    EXPECT_EQ(ivar_count(class_class, CLASS_IVARCNT), 7);
    EXPECT_EQ(ivar_count(class_class, CLASS_IVARTOTAL), 7);
    EXPECT_EQ(get_ivar(object_class, CLASS_IVARCNT), nullptr);
    EXPECT_EQ(get_ivar(object_class, CLASS_IVARTOTAL), nullptr);
    for (int i = 0; i < CLASS_VARIABLE_COUNT; ++i)
        EXPECT_EQ(object_class_values[i], ivar_cell(object_class, i)) << i;
    EXPECT_EQ(selectors(class_class), "isnew cvars ivars answer new");
    EXPECT_EQ(selectors(object_class), "sendsuper isnew show class");
    for (Node *cls : {class_class, object_class})
        for (Node *p = get_ivar(cls, CLASS_MESSAGES); p; p = p->cdr)
            EXPECT_EQ(p->car->cdr->tag, SUBR) << symbol_name(p->car->car);
    EXPECT_EQ(find_object_variable_hook, find_object_variable);
    EXPECT_EQ(send_message_hook, send_message);
    EXPECT_EQ(value_of("self"), unbound_marker);
    EXPECT_EQ(value_of("msgclass"), unbound_marker);
}

// The classes are kept by the interpreter itself, not by the symbols that
// name them: after both symbols are set to nil and a collection, new classes
// still get Object as superclass.
TEST_F(ObjectsTest, ClassesOutliveTheirSymbols) {
    EXPECT_EQ(eval_text("(setq K Class) (setq Class nil Object nil) (gc) (setq N (K 'new)) t"),
              "t");
    EXPECT_TRUE(verify_heap());
    ASSERT_EQ(class_class->tag, OBJ);
    ASSERT_EQ(object_class->tag, OBJ);
    EXPECT_EQ(get_ivar(value_of("N"), CLASS_SUPERCLASS), object_class);
    EXPECT_EQ(print_text(get_ivar(class_class, CLASS_IVARS)),
              "(messages ivars cvars cvals superclass ivarcnt ivartotal)");
    EXPECT_EQ(eval_text("(type ((N 'new) 'show))"), "nil\nOBJ");
}

TEST_F(ObjectsTest, LookupStopsAtTheHoldingClass) {
    define_a();
    ASSERT_EQ(eval_text("(setq B (Class 'new A)) (B 'answer 'getx '() '('b)) t"), "t");
    Node *a = value_of("A");
    Node *b = value_of("B");
    Node *entry = lookup_method(b, sym("setx"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->car, sym("setx"));
    EXPECT_EQ(found_class, a);
    EXPECT_EQ(lookup_method(b, sym("getx")), get_ivar(b, CLASS_MESSAGES)->car);
    EXPECT_EQ(found_class, b);
    EXPECT_NE(lookup_method(b, sym("show")), nullptr);
    EXPECT_EQ(found_class, object_class);
    EXPECT_EQ(lookup_method(b, sym("frob")), nullptr);
    EXPECT_EQ(found_class, nullptr);
    // Answering a selector again replaces its method in the same entry.
    ASSERT_EQ(eval_text("(A 'answer 'setx '(w) '(w)) t"), "t");
    EXPECT_EQ(lookup_method(a, sym("setx")), entry);
    EXPECT_EQ(print_text(entry), "(setx (w) w)");
    EXPECT_EQ(selectors(a), "getx setx");
}

// self is the receiver and msgclass the class in which the method was
// found, also when that is a superclass of the receiver's class.
TEST_F(ObjectsTest, SelfAndMsgclassWhileAMethodRuns) {
    define_a();
    ASSERT_EQ(eval_text("(A 'answer 'me '() '(`(,self ,msgclass)))"
                        "(setq B (Class 'new A)) (setq b (B 'new)) (setq r (b 'me)) t"),
              "t");
    Node *r = value_of("r");
    EXPECT_EQ(r->car, value_of("b"));
    EXPECT_EQ(r->cdr->car, value_of("A"));
    EXPECT_EQ(value_of("self"), unbound_marker);
    EXPECT_EQ(value_of("msgclass"), unbound_marker);
    EXPECT_EQ(binding_top, 0);
}

// sender_class reads the newest binding in effect, passing over the pending
// ones of a group still being prepared: msgclass's saved value when that
// binding is msgclass's, else msgclass's own value.
TEST_F(ObjectsTest, SenderClassReadsTheNewestBindingInEffect) {
    msgclass_symbol->value = sym("sender");
    bind_value(msgclass_symbol, sym("running"));
    long outer;
    long mark = open_binding_group(outer);
    bind_pending(sym("p"), nullptr);
    EXPECT_EQ(sender_class(), sym("sender"));
    close_binding_group(outer, mark);
    bind_value(sym("other"), nullptr);
    EXPECT_EQ(sender_class(), sym("running"));
    unbind_to(0);
    EXPECT_EQ(sender_class(), sym("sender"));
}

// A send to a method of formals and body allocates no node: its argument
// values lie in argument cells, and the bindings of self, msgclass and the
// formals take no nodes; only a &rest formal gets heap conses for the values
// it holds.  A built-in method takes one cons per argument value, but for
// sendsuper, which uses its list only while it runs.
TEST_F(ObjectsTest, SendAllocatesOnlyArgumentValues) {
    without_stress();
    define_a();
    ASSERT_EQ(eval_text("(A 'answer 'keep '(v &rest r) '(r)) t"), "t");
    struct Budget {
        const char *form;
        long nodes;
    };
    const Budget budgets[] = {
        {"(a 'setx 5)",                0},
        {"(a 'getx)",                  0},
        {"(a 'keep 1 2 3)",            2}, // the list of r
        {"(a 'class)",                 0},
        {"(a 'isnew)",                 0},
        {"(a 'sendsuper 'isnew)",      0}, // sendsuper's list is of argument cells
        {"(A 'answer 'getx '() '(y))", 4}, // and the new method cons
    };
    for (const Budget &budget : budgets) {
        keep[0].value = read_text(budget.form);
        collect_garbage();
        long before = free_count;
        ASSERT_GT(before, 100);
        EXPECT_EQ(report_of([&] { evaluate(keep[0].value); }), "no error: ");
        EXPECT_EQ(before - free_count, budget.nodes) << budget.form;
    }
}

struct ObjectCase {
    const char *text;     // expressions, evaluated in order after define_a
    const char *expected; // printed value of the last one, or its report
};

TEST_F(ObjectsTest, SendsAndVariablesTable) {
    const ObjectCase cases[] = {
        {"(a 'setx 5) (a 'getx)",                                                         "5"                                                               },
        {"(setq x 'g) (a 'setx 5) x",                                                     "g"                                                               },
        {"(a 'setx 5) (a 'show)",                                                         "(5 nil)\n#<Object"                                               },
        {"(A 'answer 'both '() '((set 'y 1) (setq x 2) `(,x ,y))) (a 'both)",             "(2 1)"                                                           },
        {"(A 'cvars '(c)) (A 'answer 'setc '(v) '((setq c v)))"
         "(setq a2 (A 'new)) (a 'setc 3) (A 'answer 'getc '() '(c)) (a2 'getc)", "3"                                                               },
        {"(setq B (Class 'new A)) (B 'ivars '(z)) (B 'answer 'all '() '(`(,x ,y ,z)))"
         "(setq b (B 'new)) (b 'setx 1) (b 'all)",                               "(1 nil nil)"                                                     },
 // Object's own variables and methods, which a walk reaching it reads in place.
        {"(setq k 'global) (Object 'cvars '(k)) (A 'answer 'setk '(v) '((setq k v))) (a 'setk 3)"
         "(Object 'answer 'getk '() '(k)) (list (a 'getk) k)",                   "(3 global)"                                                      },
 // Inside a method a symbol in a function position is looked up among
  // the method's variables first, and an unbound one is reported as ever.
        {"(setq x '(lambda (n) (list 'global n))) (a 'setx '(lambda (n) (* n 10)))"
         "(A 'answer 'callx '() '((x 4))) (list (a 'callx) (x 4))",              "(40 (global 4))"                                                 },
        {"(A 'answer 'bad '() '((nosuch 1))) (a 'bad)",                                   "error: unbound variable - nosuch"                                },
        {"(a 'frob)",                                                                     "error: no method for this message - (a (quote frob))"            },
        {"(a 5)",                                                                         "error: bad argument type - (a 5)"                                },
        {"(a)",                                                                           "error: too few arguments - (a)"                                  },
        {"(A 'new 1)",                                                                    "error: too many arguments - (A (quote new) 1)"                   },
        {"(A 'ivars '(x))",                                                               "error: multiply defined variable - (A (quote ivars) (quote (x)))"},
        {"(A 'ivars '(p . q))",                                                           "error: bad variable list - (A (quote ivars) (quote (p . q)))"    },
 // A method node taken out of its message list and called as a
  // function has no receiver unless self holds an object.
        {"(setq m (cdr-of-new)) (m)",                                                     "error: bad argument type - (m)"                                  },
        {"(setq m (cdr-of-new)) (funcall m)",                                             "error: bad argument type - (funcall m)"                          },
        {"(setq self 5 m (cdr-of-new)) (m)",                                              "error: bad argument type - (m)"                                  },
        {"(setq self a m (cdr-of-new)) (m)",                                              "error: bad instance variable list - (m)"                         },
 // A method that sends itself the same message for ever ends in the
  // abort of a native stack that runs out.
        {"(A 'answer 'down '() '((self 'down))) (a 'down)",                               "error: stack overflow"                                           },
    };
    for (const ObjectCase &c : cases) {
        SCOPED_TRACE(c.text);
        InterpTest::SetUp();
        define_a();
        // cdr-of-new: a built-in giving the method node of Class's new.
        Node *name = sym("cdr-of-new");
        name->value = new_node(SUBR);
        name->value->handler = [](Node *) -> Node * {
            return lookup_method(class_class, new_symbol)->cdr;
        };
        std::string got = eval_text(c.text);
        EXPECT_EQ(got.substr(0, std::string(c.expected).size()), c.expected);
    }
}

// The formals of a method: the usual ones (symbols, as many as the values)
// and every other list bind alike, and the faults of a list are reported as
// before.  Whatever way a send ends, its bindings are undone and its argument
// cells given back.
TEST_F(ObjectsTest, MethodFormalsTable) {
    const ObjectCase cases[] = {
        {"(setq v 'outer) (a 'setx 5) (list v (a 'getx))",               "(outer 5)"                                       },
        {"(A 'answer 'opt '(p &optional q) '((list p q))) (a 'opt 1)",   "(1 nil)"                                         },
        {"(A 'answer 'many '(p &rest r) '((list p r))) (a 'many 1 2 3)", "(1 (2 3))"                                       },
        {"(A 'answer 'nine '(p1 p2 p3 p4 p5 p6 p7 p8 p9) '((list p1 p9)))"
         "(a 'nine 1 2 3 4 5 6 7 8 9)",                         "(1 9)"                                           },
        {"(A 'answer 'echo '(p) '(p)) (A 'answer 'relay '() '((a 'echo x)))"
         "(a 'setx 7) (a 'relay)",                              "7"                                               },
        {"(A 'answer 'count '(n) '((if (zerop n) 0 (1+ (self 'count (1- n))))))"
         "(a 'count 300)",                                      "300"                                             },
        {"(setq B (Class 'new A)) (B 'answer 'setx '(v) '((self 'sendsuper 'setx (list 'quote "
         "(list v v)))))"
         "(setq b (B 'new)) (b 'setx 3) (b 'getx)",             "(3 3)"                                           },
        {"(A 'answer 'out '(p q) '((throw 'done (list p q))))"
         "(list (catch 'done (a 'out 1 2)) (a 'getx))",         "((1 2) nil)"                                     },
 // Plain methods, and sendsupers reaching them, deep enough to grow the
  // binding stack while they bind self and msgclass.
        {"(setq n 0) (A 'answer 'deep '() '((if (< (setq n (1+ n)) 400) (self 'deep) n)))"
         "(a 'deep)",                                           "400"                                             },
        {"(setq n 0) (A 'answer 'deep '() '((if (< (setq n (1+ n)) 400) (self 'deep) n)))"
         "(setq B (Class 'new A)) (B 'answer 'deep '() '((self 'sendsuper 'deep)))"
         "((B 'new) 'deep)",                                    "400"                                             },
        {"(A 'answer 'me '(self) '(self)) (a 'me 1)",
         "error: bad formal argument list - (a (quote me) 1)"                                                              },
        {"(A 'answer 'me '(&optional self) '(self)) (a 'me)",
         "error: bad formal argument list - (a (quote me))"                                                                },
        {"(A 'answer 'me '(&aux msgclass) '(1)) (a 'me)",
         "error: bad formal argument list - (a (quote me))"                                                                },
        {"(A 'answer 'me '(msgclass) '(1)) (a 'me 1)",
         "error: bad formal argument list - (a (quote me) 1)"                                                              },
        {"(A 'answer 'twice '(p p) '(p)) (a 'twice 1 2)",
         "error: bad formal argument list - (a (quote twice) 1 2)"                                                         },
        {"(A 'answer 'two '(p q) '(q)) (a 'two 1)",                      "error: too few arguments - (a (quote two) 1)"    },
        {"(a 'setx 1 2)",                                                "error: too many arguments - (a (quote setx) 1 2)"},
    };
    for (const ObjectCase &c : cases) {
        SCOPED_TRACE(c.text);
        InterpTest::SetUp();
        define_a();
        EXPECT_EQ(eval_text(c.text), c.expected);
        EXPECT_EQ(binding_top, 0);
        EXPECT_EQ(argument_top, 0);
        EXPECT_EQ(value_of("self"), unbound_marker);
    }
}

// A selector or argument written (quote x) gives x, and any other form is
// evaluated with its faults reported as ever: a quote form of other shapes,
// and quote hidden by an instance variable of that name, at every send (the
// second send follows a remembered lookup).
TEST_F(ObjectsTest, QuotedFormsOfASendTable) {
    const ObjectCase cases[] = {
        {"(A 'answer 'echo '(p) '(p)) (list (a 'echo '(1 2)) (a 'echo 'nil) (a 'echo '5))",
         "((1 2) nil 5)"                                                                                                                            },
        {"(A 'answer 'echo '(p) '(p)) (a 'echo ':k)",                                               "error: too few arguments - (quote :k)"         },
        {"(A 'answer 'echo '(p) '(p)) (a 'echo (quote 1 2))",
         "error: too many arguments - (quote 1 2)"                                                                                                  },
        {"(A 'answer 'getx '() '('quoted)) (a 'getx)",                                              "quoted"                                        },
        {"(a 'setx 5) (a (quote getx))",                                                            "5"                                             },
        {"(a (quote :show))",                                                                       "error: too few arguments - (quote :show)"      },
        {"(a (quote getx extra))",                                                                  "error: too many arguments - (quote getx extra)"},
        {"(a (quote 5))",                                                                           "error: bad argument type - (a (quote 5))"      },
 // sendsuper's one argument written (quote name) is its selector.
        {"(setq D (Class 'new A)) (D 'answer 'poke '(o) '((o 'sendsuper 'getx)))"
         "(a 'setx 6) ((D 'new) 'poke a)",                                                 "6"                                             },
        {"(setq D (Class 'new)) (D 'answer 'poke '(o) '((o 'sendsuper 'getx))) ((D 'new) 'poke a)",
         "error: no method for this message - (o (quote sendsuper) (quote getx))"                                                                   },
        {"(setq B (Class 'new A)) (B 'answer 'getx '() '((self 'sendsuper '5))) ((B 'new) 'getx)",
         "error: bad argument type - (self (quote sendsuper) (quote 5))"                                                                            },
        {"(setq B (Class 'new A)) (B 'answer 'getx '() '((self 'sendsuper ':k))) ((B 'new) 'getx)",
         "error: too few arguments - (quote :k)"                                                                                                    },
        {"(setq Q (Class 'new)) (Q 'ivars '(quote)) (Q 'answer 'try '() '((self 'try)))"
         "(setq q (Q 'new)) (q 'try)",                                                     "error: bad function - (quote try)"             },
        {"(setq Q (Class 'new)) (Q 'ivars '(quote)) (Q 'answer 'try '() '((self 'try)))"
         "(Q 'answer 'set '() '((setq quote car) (self 'try)))"
         "(Q 'answer 'got '() '(42)) (setq q (Q 'new)) (setq try '(got)) (q 'set)",        "42"                                            },
    };
    for (const ObjectCase &c : cases) {
        SCOPED_TRACE(c.text);
        InterpTest::SetUp();
        define_a();
        EXPECT_EQ(eval_text(c.text), c.expected);
    }
}

// Every send and every variable reference reads the classes as they are at
// that moment: a method of Class (put, which sets one of the receiver's
// variables by name), ivars, cvars, answer, isnew and a list changed in place
// all take effect at the next lookup.
TEST_F(ObjectsTest, ClassChangesTakeEffectAtTheNextLookup) {
    const ObjectCase cases[] = {
        {"(a 'setx 5) (A 'answer 'getx '() '((list 'new x))) (a 'getx)",                     "(new 5)"                                         },
        {"(A 'answer 'both '() '((list x y))) (a 'setx 5) (A 'put 'ivars '(y x)) (a 'both)",
         "(nil 5)"                                                                                                                             },
        {"(setq names '(p q) C (Class 'new) p 'global) (C 'ivars names)"
         "(C 'answer 'setp '(v) '((setq p v))) (C 'answer 'getp '() '(p))"
         "(setq c (C 'new)) (c 'setp 1) (rplaca names 'r) (list (c 'getp) p)",      "(global global)"                                 },
        {"(A 'cvars '(c)) (A 'answer 'setc '(v) '((setq c v))) (A 'answer 'getc '() '(c))"
         "(a 'setc 3) (setq c 'global) (A 'cvars '(d)) (setq r1 (a 'getc))"
         "(A 'cvars '(c)) (list r1 (a 'getc))",                                     "(global nil)"                                    },
        {"(setq B (Class 'new) C (Class 'new)) (B 'answer 'hi '() '('b))"
         "(C 'answer 'hi '() '('c)) (setq D (Class 'new B) d (D 'new)) (setq r1 (d 'hi))"
         "(D 'isnew C) (list r1 (d 'hi))",                                          "(b c)"                                           },
 // A sendsuper reads the superclass, and the method above, at every send.
        {"(setq B (Class 'new) C (Class 'new)) (B 'answer 'hi '() '('b)) (C 'answer 'hi '() '('c))"
         "(setq D (Class 'new B)) (D 'answer 'up '() '((self 'sendsuper 'hi))) (setq d (D 'new))"
         "(d 'up) (d 'up) (setq r1 (d 'up)) (D 'put 'superclass C)"
         "(d 'up) (d 'up) (setq r2 (d 'up)) (B 'answer 'hi '() '('b2))"
         "(D 'put 'superclass B) (list r1 r2 (d 'up))",                             "(b c b2)"                                        },
        {"(setq B (Class 'new) E (Class 'new)) (B 'answer 'hi '() '('b))"
         "(setq D (Class 'new B)) (D 'answer 'up '() '((self 'sendsuper 'hi))) (setq d (D 'new))"
         "(d 'up) (d 'up) (d 'up) (D 'put 'superclass E) (d 'up)",                  "error: no method for this message - (self"       },
        {"(setq D (Class 'new A) x 'global) (D 'answer 'getx2 '() '(x)) (setq d (D 'new))"
         "(d 'setx 4) (setq r1 (d 'getx2)) (D 'isnew) (list r1 (d 'getx2))",        "(4 global)"                                      },
        {"(A 'put 'messages nil) (a 'getx)",
         "error: no method for this message - (a (quote getx))"                                                                                },
        {"(a 'setx 5) (A 'put 'ivarcnt 1) (a 'getx)",                                        "nil"                                             },
        {"(a 'setx 5) (A 'put 'ivartotal 3) (a 'getx)",                                      "nil"                                             },
        {"(A 'put 'ivartotal 4) (a 'getx)",                                                  "error: bad instance variable list - x"           },
        {"(A 'put 'ivartotal 1) (a 'getx)",                                                  "error: error finding instance variable - x"      },
        {"(A 'put 'ivarcnt 'two) (a 'getx)",                                                 "error: bad value for instance variable count - x"},
        {"(A 'put 'superclass 7) (a 'frob)",
         "error: bad instance variable list - (a (quote frob))"                                                                                },
        {"(A 'answer 'getg '() '(g)) (A 'put 'superclass 7) (a 'getg)",
         "error: bad instance variable list - g"                                                                                               },
    };
    for (const ObjectCase &c : cases) {
        SCOPED_TRACE(c.text);
        InterpTest::SetUp();
        define_a();
        ASSERT_EQ(eval_text("(Class 'answer 'put '(name v) '((set name v))) t"), "t");
        std::string got = eval_text(c.text);
        EXPECT_EQ(got.substr(0, std::string(c.expected).size()), c.expected);
    }
}

// All the variables a method sees are taken in one walk of its chain; what
// each read finds, and every fault it reports, is that of a lookup of the
// one name: the nearest place of a name wins, a fault beyond the class
// holding a name spoils only the names not found before it, and chains with
// more names than are taken at once read alike.
TEST_F(ObjectsTest, AllVariablesOfAMethodReadAsOne) {
    const ObjectCase cases[] = {
        {"(A 'answer 'sety '(v) '((setq y v))) (a 'sety 7) (A 'put 'ivars '(5 x)) (a 'getx)",     "7"                                                  },
        {"(setq B (Class 'new A)) (B 'ivars '(z)) (B 'answer 'setz '(v) '((setq z v)))"
         "(setq b (B 'new)) (b 'setz 3) (b 'setx 4) (B 'put 'ivars '(x))"
         "(B 'answer 'getbx '() '(x)) (list (b 'getbx) (b 'getx))",                      "(3 4)"                                              },
        {"(A 'put 'cvars '(x y w)) (A 'put 'cvals (list 1 2 3))"
         "(A 'answer 'getc '() '((list x y w))) (a 'setx 5) (a 'getc)",                  "(5 nil 3)"                                          },
        {"(setq B (Class 'new A)) (B 'ivars '(z)) (B 'answer 'getz '() '(z))"
         "(setq b (B 'new)) (A 'put 'ivarcnt 'two) (b 'getz)",                           "nil"                                                },
        {"(setq B (Class 'new A)) (B 'ivars '(z)) (B 'answer 'lz '() '((list z)))"
         "(setq b (B 'new)) (A 'put 'ivarcnt 'two) (b 'lz)",                             "error: bad value for instance variable count - list"},
        {"(setq C (Class 'new) o (C 'new)) (C 'ivars '(p)) (C 'answer 'getp '() '(p)) (o 'getp)",
         "error: bad instance variable list - p"                                                                                                       },
        {"(A 'cvars '(c)) (A 'answer 'getc '() '(c)) (A 'put 'cvals nil) (a 'getc)",
         "error: bad class variable list - c"                                                                                                          },
        {"(A 'answer 'getu '() '(no-such-name)) (a 'getu)",
         "error: unbound variable - no-such-name"                                                                                                      },
        {"(setq C (Class 'new)) (C 'ivars '(v1 v2 v3 v4 v5 v6 v7 v8 v9 v10 v11 v12 v13 v14))"
         "(C 'answer 'set14 '(v) '((setq v14 v v1 (list v)))) (C 'answer 'get '() '((list v1 v14)))"
         "(setq c (C 'new)) (c 'set14 9) (c 'get)",                                      "((9) 9)"                                            },
        {"(setq C (Class 'new) names nil) (dotimes (i 40) (setq names (cons (gensym) names)))"
         "(C 'ivars (cons 'w names)) (C 'answer 'setw '(v) '((setq w v)))"
         "(C 'answer 'getw '() '((list w))) (setq c (C 'new)) (c 'setw 2) (c 'getw)",    "(2)"                                                },
    };
    for (const ObjectCase &c : cases) {
        SCOPED_TRACE(c.text);
        InterpTest::SetUp();
        define_a();
        ASSERT_EQ(eval_text("(Class 'answer 'put '(name v) '((set name v))) t"), "t");
        EXPECT_EQ(eval_text(c.text), c.expected);
    }
}

// Lists that methods of Class can reach (message lists, variable lists, which
// ivars stores as given) may be made to loop; every walk over them ends.
TEST_F(ObjectsTest, WalksOverLoopingListsEnd) {
    define_a();
    Node *a_class = value_of("A");
    // A looping message list is searched once round; new entries still go in front.
    Node *messages = get_ivar(a_class, CLASS_MESSAGES);
    messages->cdr->cdr = messages;
    EXPECT_EQ(eval_text("(a 'setx 4) (a 'getx)"), "4");
    EXPECT_EQ(eval_text("(a 'frob)"), "error: no method for this message - (a (quote frob))");
    EXPECT_EQ(eval_text("(A 'answer 'seven '() '(7)) (a 'seven)"), "7");
    // A looping list of instance or class variable names.
    Node *ivars = get_ivar(a_class, CLASS_IVARS);
    ivars->cdr->cdr = ivars;
    EXPECT_EQ(eval_text("(setq g 'global) (A 'answer 'getg '() '(g)) (a 'getg)"), "global");
    EXPECT_EQ(eval_text("(setq B (Class 'new A)) (B 'ivars '(z)) (B 'cvars '(c)) t"), "t");
    Node *cvars = get_ivar(value_of("B"), CLASS_CVARS);
    cvars->cdr = cvars;
    EXPECT_EQ(eval_text("(B 'answer 'getg '() '(g)) ((B 'new) 'getg)"), "global");
    EXPECT_EQ(eval_text("(B 'cvars '(d)) t"), "t");
    // A looping list given to ivars or cvars is no proper list.
    Node *circle = sym("circle");
    circle->value = looping_list();
    EXPECT_EQ(eval_text("((Class 'new) 'ivars circle)"),
              "error: bad variable list - ((Class (quote new)) (quote ivars) circle)");
    EXPECT_EQ(eval_text("((Class 'new) 'cvars circle)"),
              "error: bad variable list - ((Class (quote new)) (quote cvars) circle)");
    EXPECT_TRUE(verify_heap());
}

// A walk up a class chain of tail classes leading into a loop of loop
// classes (none: the chain ends) notices the loop at the same step with the
// follower that keeps the first classes as with one that steps up, on chains
// shorter and longer than the classes kept.
TEST_F(ObjectsTest, ClassChainFollowerMeetsTheWalkWhereASteppingOneDoes) {
    constexpr int most = 2 * CHAIN_KEPT_CLASSES + 5;
    Node *classes[2 * most];
    for (int i = 0; i < 2 * most; ++i) {
        // The symbol keeps the class while the cons that keeps it is made.
        classes[i] = make_class("chain-class", 0);
        keep[0].value = new_cons(classes[i], keep[0].value);
    }
    for (int tail = 0; tail <= most; tail += tail < 4 ? 1 : 7) {
        for (int loop = 0; loop <= most; loop += loop < 4 ? 1 : 5) {
            int n = tail + loop;
            if (n == 0)
                continue;
            for (int i = 0; i < n; ++i)
                set_ivar(classes[i], CLASS_SUPERCLASS,
                         i + 1 < n ? classes[i + 1]
                         : loop    ? classes[tail]
                                   : nullptr);
            ChainFollower stepping{classes[0]};
            ClassChainFollower keeping;
            class_chain_start(keeping, classes[0]);
            int steps = 0;
            for (Node *cls = classes[0]; cls && steps < 4 * n; ++steps) {
                Node *next = superclass_of_(cls);
                if (!next)
                    break;
                bool loops = chain_loops(stepping, next, superclass_of_);
                ASSERT_EQ(class_chain_loops(keeping, next), loops)
                    << "tail " << tail << ", loop " << loop << ", step " << steps;
                if (loops)
                    break;
                cls = next;
            }
            EXPECT_LT(steps, 4 * n) << "tail " << tail << ", loop " << loop;
        }
    }
}

// Lookups of variables inside methods and of methods are remembered; every
// way of changing what they read must be seen by the next lookup.  Each
// program reads a variable or sends a message once (first), changes the
// classes, and does the same again.
struct ChangedLookupCase {
    const char *what;
    const char *program;
    const char *expected; // (first second ...)
};

const ChangedLookupCase changed_lookup_cases[] = {
    {"a name list's car replaced",
     "(setq b 'global L (list 'a) A (Class 'new)) (A 'ivars L)"
     "(A 'answer 'seta '(v) '((setq a v))) (A 'answer 'getb '() '(b))"
     "(setq o (A 'new)) (o 'seta 5) (setq first (o 'getb)) (rplaca L 'b)"
     "(list first (o 'getb))",          "(global 5)"},
    {"a class variable named by a replaced car",
     "(setq d 'global L (list 'c) A (Class 'new)) (A 'cvars L)"
     "(A 'answer 'setc '(v) '((setq c v))) (A 'answer 'getd '() '(d))"
     "(setq o (A 'new)) (o 'setc 9) (setq first (o 'getd)) (rplaca L 'd)"
     "(list first (o 'getd))",          "(global 9)"},
    {"a name list cut by rplacd",
     "(setq y 'global L (list 'x 'y) A (Class 'new)) (A 'ivars L)"
     "(A 'answer 'sety '(v) '((setq y v))) (A 'answer 'gety '() '(y))"
     "(setq o (A 'new)) (o 'sety 3) (setq first (o 'gety)) (rplacd L nil)"
     "(list first (o 'gety))",          "(3 global)"},
    {"a class given another superclass by a method of Class",
     "(setq x 'global A (Class 'new)) (A 'ivars '(x)) (setq B (Class 'new A))"
     "(A 'answer 'setx '(v) '((setq x v))) (B 'answer 'getx '() '(x))"
     "(Class 'answer 'reparent '(s) '((setq superclass s)))"
     "(setq o (B 'new)) (o 'setx 4) (setq first (o 'getx)) (B 'reparent Object)"
     "(list first (o 'getx))",          "(4 global)"},
    {"a method answered below the class it was found in",
     "(setq A (Class 'new) B (Class 'new A)) (A 'answer 'who '() '('a))"
     "(setq o (B 'new)) (setq first (o 'who)) (B 'answer 'who '() '('b))"
     "(list first (o 'who))",           "(a b)"     },
    {"a message entry renamed in place",
     "(setq A (Class 'new) B (Class 'new A)) (A 'answer 'who '() '('a))"
     "(B 'answer 'who '() '('b)) (Class 'answer 'msgs '() '(messages))"
     "(setq o (B 'new)) (setq first (o 'who)) (rplaca (car (B 'msgs)) 'whom)"
     "(list first (o 'who) (o 'whom))", "(b a b)"   },
    {"a method's class given another superclass",
     "(setq A (Class 'new) Z (Class 'new) B (Class 'new A))"
     "(A 'answer 'who '() '('a)) (Z 'answer 'who '() '('z))"
     "(Class 'answer 'reparent '(s) '((setq superclass s)))"
     "(setq o (B 'new)) (setq first (o 'who)) (B 'reparent Z)"
     "(list first (o 'who))",           "(a z)"     },
};

class ChangedLookupTest : public ObjectsTest,
                          public ::testing::WithParamInterface<ChangedLookupCase> {};

TEST_P(ChangedLookupTest, TheSecondLookupSeesTheChange) {
    EXPECT_EQ(eval_text(GetParam().program), GetParam().expected) << GetParam().what;
    EXPECT_TRUE(verify_heap());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedLookupTest, ::testing::ValuesIn(changed_lookup_cases));

// A collection keeps the lookups of classes still in use and forgets those of
// a class it frees, whose address a new class may take (all are forgotten
// together).  A class whose only send runs a built-in method has only its
// method lookup remembered, which the collection must notice by itself.
// Each send is checked right after it is made: a later lookup may take its
// place in the table.
TEST_F(ObjectsTest, ACollectionForgetsTheLookupsOfFreedClasses) {
    ASSERT_EQ(eval_text("(setq v 0 A (Class 'new) K (Class 'new) M (Class 'new))"
                        "(A 'answer 'getv '() '(v)) (K 'answer 'getv '() '(v)) t"),
              "t");
    Node *a = value_of("A");
    Node *k = value_of("K");
    Node *m = value_of("M");
    ASSERT_EQ(eval_text("((A 'new) 'getv)"), "0");
    ASSERT_TRUE(lookup_is_remembered(a, a, sym("v")));
    ASSERT_TRUE(method_lookup_is_remembered(a, sym("getv")));
    ASSERT_EQ(eval_text("(gc) t"), "t");
    EXPECT_TRUE(lookup_is_remembered(a, a, sym("v")));
    EXPECT_TRUE(method_lookup_is_remembered(a, sym("getv")));

    ASSERT_EQ(eval_text("((K 'new) 'getv)"), "0");
    ASSERT_TRUE(lookup_is_remembered(k, k, sym("v")));
    ASSERT_TRUE(method_lookup_is_remembered(k, sym("getv")));
    ASSERT_EQ(eval_text("(setq K nil) (gc) t"), "t");
    EXPECT_FALSE(lookup_is_remembered(k, k, sym("v")));
    EXPECT_FALSE(method_lookup_is_remembered(k, sym("getv")));

    ASSERT_EQ(eval_text("(type ((M 'new) 'class))"), "OBJ");
    ASSERT_TRUE(method_lookup_is_remembered(m, sym("class")));
    ASSERT_EQ(eval_text("(setq M nil) (gc) t"), "t");
    EXPECT_FALSE(method_lookup_is_remembered(m, sym("class")));
}

} // namespace
} // namespace orvel
