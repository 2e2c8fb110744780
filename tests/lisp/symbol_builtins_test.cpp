// Tests of defun, defmacro, gensym, make-symbol, intern, symbol-name, symbol-value, symbol-plist,
// get and remprop.
#include <string>

#include "interp_fixture.h"

namespace orvel {
namespace {

using SymbolBuiltinsTest = InterpTest;

// Checks the built-ins that define functions and macros, make or look up symbols, and read or
// change property lists. Most checks are rows of Lisp text whose printed result or error report is
// compared. The rows of a test share one interpreter, so definitions, values and the gensym
// counter carry over from row to row. Where printing cannot tell enough, as for node identity,
// keywords, long prefixes and object variables, the tests compare nodes directly and hold what
// they need in the protected keep cells across allocations.
struct Case {
    const char *text;     // expressions, evaluated in order
    const char *expected; // printed value of the last one, or its report
};

// Definitions stay in place for later rows, so a row that calls f defines it first, and once atom
// is redefined the built-in is gone for the rest of this test. A keyword in the name's place
// counts as a missing argument, while a number, nil or a string there is a type error.
TEST_F(SymbolBuiltinsTest, DefinitionsTable) {
    // The row with both shows expansion and order: with a = p, b = q and v = 4 the macro yields
    // (setq p 4 q p), and as setq assigns from left to right, q receives the new value of p. A
    // dotted body such as (f () . 5) is accepted and stored; the error comes when f is called.
    const Case cases[] = {
        {"(defun f (x) x)",                                                   "f"                                              },
        {"(defun f (x) x) f",                                                 "(lambda (x) x)"                                 },
        {"(defun f (x) x) (f 7)",                                             "7"                                              },
        {"(defun f (a &rest r) `(,a ,r)) (f 1 2 3)",                          "(1 (2 3))"                                      },
        {"(defun e0 ()) e0",                                                  "(lambda nil)"                                   },
        {"(defun e0 ()) (e0)",                                                "nil"                                            },
        {"(defun fact (n) (if (= n 0) 1 (* n (fact (1- n))))) (fact 6)",      "720"                                            },
        {"(defun f () 1) (defun f () 2) (f)",                                 "2"                                              },
        {"(defun atom (x) 'mine) (atom 1)",                                   "mine"                                           },
        {"(defmacro m (x) `(quote ,x))",                                      "m"                                              },
        {"(defmacro m (x) `(quote ,x)) m",                                    "(macro (x) (backquote (quote (comma x))))"      },
        {"(defmacro m (x) `(quote ,x)) (m (a b))",                            "(a b)"                                          },
        {"(defmacro both (a b v) `(setq ,a ,v ,b ,a)) (both p q 4) `(,p ,q)", "(4 4)"                                          },
        {"(defun f () . 5) f",                                                "(lambda nil . 5)"                               },
        {"(defun f () . 5) (f)",                                              "error: too few arguments - (f)"                 },
        {"(defun)",                                                           "error: too few arguments - (defun)"             },
        {"(defun f)",                                                         "error: too few arguments - (defun f)"           },
        {"(defun f . 1)",                                                     "error: too few arguments - (defun f . 1)"       },
        {"(defun :k () 1)",                                                   "error: too few arguments - (defun :k nil 1)"    },
        {"(defun 1 () 1)",                                                    "error: bad argument type - (defun 1 nil 1)"     },
        {"(defun nil () 1)",                                                  "error: bad argument type - (defun nil nil 1)"   },
        {"(defun f x x)",                                                     "error: bad argument type - (defun f x x)"       },
        {"(defmacro m 5)",                                                    "error: bad argument type - (defmacro m 5)"      },
        {"(defmacro \"m\" ())",                                               "error: bad argument type - (defmacro \"m\" nil)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// Separates identity from spelling. make-symbol gives a symbol apart from the interned one of the
// same name, and its name is a new string: eql to the one given, but not eq. symbol-name hands out
// the same string node at each call.
TEST_F(SymbolBuiltinsTest, SymbolsTable) {
    // The name "nil" divides the two makers: intern returns the empty list itself, while
    // make-symbol returns a real symbol that is not null. The rows on never-set and no-properties
    // need those symbols untouched by earlier rows, since a value or property given there would
    // still be present.
    const Case cases[] = {
        {"(make-symbol \"abc\")",                                  "abc"                                                           },
        {"(eq (make-symbol \"abc\") 'abc)",                        "nil"                                                           },
        {"(boundp (make-symbol \"abc\"))",                         "nil"                                                           },
        {"(null (make-symbol \"nil\"))",                           "nil"                                                           },
        {"(setq s \"abc\") (eq (symbol-name (make-symbol s)) s)",  "nil"                                                           },
        {"(setq s \"abc\") (eql (symbol-name (make-symbol s)) s)", "t"                                                             },
        {"(make-symbol 'a)",                                       "error: bad argument type - (make-symbol (quote a))"            },
        {"(make-symbol nil)",                                      "error: bad argument type - (make-symbol nil)"                  },
        {"(make-symbol)",                                          "error: too few arguments - (make-symbol)"                      },
        {"(make-symbol \"a\" \"b\")",                              "error: too many arguments - (make-symbol \"a\" \"b\")"         },
        {"(eq (intern \"abc\") 'abc)",                             "t"                                                             },
        {"(eq (intern \"ABC\") 'abc)",                             "nil"                                                           },
        {"(eq (intern \"brand-new\") (intern \"brand-new\"))",     "t"                                                             },
        {"(boundp (intern \"brand-new\"))",                        "nil"                                                           },
        {"(intern \"nil\")",                                       "nil"                                                           },
        {"(null (intern \"nil\"))",                                "t"                                                             },
        {"(intern 5)",                                             "error: bad argument type - (intern 5)"                         },
        {"(intern nil)",                                           "error: bad argument type - (intern nil)"                       },
        {"(intern \"a\" \"b\")",                                   "error: too many arguments - (intern \"a\" \"b\")"              },
        {"(symbol-name 'abc)",                                     "\"abc\""                                                       },
        {"(eq (symbol-name 'abc) (symbol-name 'abc))",             "t"                                                             },
        {"(symbol-name nil)",                                      "error: bad argument type - (symbol-name nil)"                  },
        {"(symbol-name \"abc\")",                                  "error: bad argument type - (symbol-name \"abc\")"              },
        {"(symbol-name 'a 'b)",                                    "error: too many arguments - (symbol-name (quote a) (quote b))" },
        {"(setq v 5) (symbol-value 'v)",                           "5"                                                             },
        {"(symbol-value 't)",                                      "t"                                                             },
        {"(symbol-value 'never-set)",                              "error: unbound variable - never-set"                           },
        {"(symbol-value :k)",                                      "error: too few arguments - (symbol-value :k)"                  },
        {"(symbol-value nil)",                                     "error: bad argument type - (symbol-value nil)"                 },
        {"(symbol-value 'v 'w)",                                   "error: too many arguments - (symbol-value (quote v) (quote w))"},
        {"(symbol-plist 'no-properties)",                          "nil"                                                           },
        {"(symbol-plist nil)",                                     "error: bad argument type - (symbol-plist nil)"                 },
        {"(symbol-plist)",                                         "error: too few arguments - (symbol-plist)"                     },
    };
    // The text of the row is added to a failure message because the loop goes on after a mismatch
    // and the line number is the same for each row.
    for (const Case &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// get and remprop on property lists set up by hand; each row starts from the
// list given.
TEST_F(SymbolBuiltinsTest, PropertiesTable) {
    // A property list alternates names and values. get takes the first match, so (a 1 a 2) gives
    // 1, and a name without a value, as b in (a 1 b), reads as nil. remprop removes each pair of
    // that name: (a 1 a 2 b 3 a 4) becomes (b 3), which covers neighbouring pairs at the front and
    // one at the end.
    const struct {
        const char *plist;    // property list of the symbol s
        const char *text;     // expressions evaluated with it
        const char *expected; // printed value of the last one, or its report
        // For refused calls this equals the starting list, which shows that the arguments are
        // checked before anything is changed.
        const char *after;    // the property list afterwards
    } rows[] = {
        {"(a 1 b 2)",         "(get 's 'a)",                 "1",                                                    "(a 1 b 2)"  },
        {"(a 1 b 2)",         "(get 's 'b)",                 "2",                                                    "(a 1 b 2)"  },
        {"(a 1 b nil)",       "(get 's 'b)",                 "nil",                                                  "(a 1 b nil)"},
        {"(a 1 b 2)",         "(get 's 'z)",                 "nil",                                                  "(a 1 b 2)"  },
        {"(a 1 a 2)",         "(get 's 'a)",                 "1",                                                    "(a 1 a 2)"  },
        {"(a 1 b)",           "(get 's 'b)",                 "nil",                                                  "(a 1 b)"    },
        {"(a . 1)",           "(get 's 'a)",                 "nil",                                                  "(a . 1)"    },
        {"(a 1 b 2)",         "(symbol-plist 's)",           "(a 1 b 2)",                                            "(a 1 b 2)"  },
        {"(a 1 a 2 b 3 a 4)", "(remprop 's 'a)",             "nil",                                                  "(b 3)"      },
        {"(a 1 b 2 a 3)",     "(remprop 's 'a) (get 's 'a)", "nil",                                                  "(b 2)"      },
        {"(a 1 b 2)",         "(remprop 's 'z)",             "nil",                                                  "(a 1 b 2)"  },
        {"(a 1 b 2)",         "(get 's nil)",                "error: bad argument type - (get (quote s) nil)",
         "(a 1 b 2)"                                                                                                              },
        {"(a 1 b 2)",         "(get nil 'a)",                "error: bad argument type - (get nil (quote a))",
         "(a 1 b 2)"                                                                                                              },
        {"(a 1 b 2)",         "(get 's 1)",                  "error: bad argument type - (get (quote s) 1)",         "(a 1 b 2)"  },
        {"(a 1 b 2)",         "(get 's)",                    "error: too few arguments - (get (quote s))",           "(a 1 b 2)"  },
        {"(a 1 b 2)",         "(get :k 'a)",                 "error: too few arguments - (get :k (quote a))",        "(a 1 b 2)"  },
        {"(a 1 b 2)",         "(get 's :k)",                 "error: too few arguments - (get (quote s) :k)",        "(a 1 b 2)"  },
        {"(a 1 b 2)",         "(get \"s\" :k)",              "error: bad argument type - (get \"s\" :k)",            "(a 1 b 2)"  },
        {"(a 1 b 2)",         "(get 's 'a 'b)",
         "error: too many arguments - (get (quote s) (quote a) (quote b))",                                          "(a 1 b 2)"  },
        {"(a 1 b 2)",         "(remprop 's 'a 'b)",
         "error: too many arguments - (remprop (quote s) (quote a) (quote b))",                                      "(a 1 b 2)"  },
        {"(a 1 b 2)",         "(remprop 's \"a\")",          "error: bad argument type - (remprop (quote s) \"a\")",
         "(a 1 b 2)"                                                                                                              },
        {"(a 1 b 2)",         "(remprop 's)",                "error: too few arguments - (remprop (quote s))",
         "(a 1 b 2)"                                                                                                              },
    };
    // The reader finds this same interned symbol for s in a row's text, so the list stored through
    // it here is the one the built-ins work on.
    keep[0].value = sym("s");
    for (const auto &row : rows) {
        // The property list is the cdr of sym_info. It is read anew for each row because remprop
        // changes what the symbol holds, and a shortened list would spoil the next row.
        keep[0].value->sym_info->cdr = read_text(row.plist);
        EXPECT_EQ(eval_text(row.text), row.expected) << row.plist << " " << row.text;
        // The list is printed after the evaluation, so this also catches a call that returns the
        // right value but alters the list.
        EXPECT_EQ(print_text(keep[0].value->sym_info->cdr), row.after)
            << row.plist << " " << row.text;
    }
}

// The counter starts at 1 and is advanced after use. A string argument replaces the prefix and a
// number replaces the counter, and both last: after "X" gives X3, the argument 10 gives X10 and
// the next plain call X11.
TEST_F(SymbolBuiltinsTest, GensymCounterAndPrefix) {
    // The X12 after the refused calls is their real check: had 50 or "Y" been stored before the
    // refusal, the number or the letter would differ. At the upper end 32767 is followed by -32768
    // and then -32767; from -1 the next number is 0.
    const Case steps[] = {
        {"(gensym)",                      "G1"                                                 },
        {"(gensym)",                      "G2"                                                 },
        {"(gensym \"X\")",                "X3"                                                 },
        {"(gensym 10)",                   "X10"                                                },
        {"(gensym)",                      "X11"                                                },
 // Nothing changes when the arguments are refused.
        {"(gensym 50 60)",                "error: too many arguments - (gensym 50 60)"         },
        {"(gensym \"Y\" 1)",              "error: too many arguments - (gensym \"Y\" 1)"       },
        {"(gensym 'a)",                   "error: bad argument type - (gensym (quote a))"      },
        {"(gensym nil)",                  "error: bad argument type - (gensym nil)"            },
        {"(gensym :a)",                   "error: too few arguments - (gensym :a)"             },
        {"(apply 'gensym 5)",             "error: too few arguments - (apply (quote gensym) 5)"},
        {"(gensym)",                      "X12"                                                },
 // The counter is a 16-bit integer and wraps.
        {"(gensym \"G\") (gensym 32767)", "G32767"                                             },
        {"(gensym)",                      "G-32768"                                            },
        {"(gensym)",                      "G-32767"                                            },
        {"(gensym -1) (gensym)",          "G0"                                                 },
    };
    // The steps form one sequence and cannot be reordered, as each expected name depends on the
    // prefix and counter left by the steps before it. One wrong step can therefore make later ones
    // fail too.
    for (const Case &c : steps)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST_F(SymbolBuiltinsTest, GensymMakesUninternedSymbols) {
    // Interning the generated name gives another symbol with the same spelling, so eq fails. It
    // would succeed if gensym had entered its symbol in the symbol table.
    EXPECT_EQ(eval_text("(setq g (gensym)) (eq g (intern (symbol-name g)))"), "nil");
    // Setting the counter to 7 twice makes two symbols that both print as G7, yet each call
    // returns a new node.
    EXPECT_EQ(eval_text("(eq (gensym 7) (gensym 7))"), "nil");
    EXPECT_EQ(eval_text("(boundp (gensym))"), "nil");
}

// A new symbol whose name begins with a colon is a keyword: its value is
// itself from the start.  Being a keyword, it can never be passed on as a
// positional argument.
TEST_F(SymbolBuiltinsTest, NewKeywordsEvaluateToThemselves) {
    // The three makers are tried because each has to give a new keyword its own value. For gensym
    // the colon comes from the prefix, and the number follows it, as in :k1.
    for (const char *text : {"(make-symbol \":kw\")", "(gensym \":k\")", "(intern \":key\")"}) {
        keep[0].value = read_text(text);
        // A plain pointer is enough for the result, because no node is allocated between this
        // evaluation and the comparison.
        Node *keyword = evaluate(keep[0].value);
        EXPECT_EQ(keyword->value, keyword) << text;
    }
    // The lookup finds the symbol that the last pass of the loop interned.
    EXPECT_EQ(sym(":key")->value, sym(":key"));
    keep[1].value = read_text("(intern \":key\")");
    // Interning a keyword that already exists must return that same symbol, not a second one with
    // the same name.
    EXPECT_EQ(evaluate(keep[1].value), sym(":key"));
    // The inner call is evaluated first, and its result then stands in boundp's argument list as a
    // keyword. boundp thus finds no positional argument and reports too few, although one was
    // written.
    EXPECT_EQ(eval_text("(boundp (make-symbol \":kw\"))"),
              "error: too few arguments - (boundp (make-symbol \":kw\"))");
}

// A prefix keeps at most 100 characters; a longer string gives its first
// 100, and the full name (prefix and number) is kept whole.
TEST_F(SymbolBuiltinsTest, GensymPrefixOfAHundredCharactersAndMore) {
    // The lengths lie on both sides of the limit: 99 and 100 are kept whole, 101 loses one
    // character, and 500 is far beyond it.
    const struct {
        std::size_t length; // of the string given
        std::size_t kept;   // characters of it in the prefix
    } rows[] = {
        {99,  99 },
        {100, 100},
        {101, 100},
        {500, 100},
    };
    for (const auto &row : rows) {
        std::string text;
        // The letters run through the alphabet again and again, so a cut at the wrong place
        // changes the name. Character 100 is v (99 % 26 = 21), and the first one dropped is w.
        for (std::size_t i = 0; i < row.length; ++i)
            text += static_cast<char>('a' + i % 26);
        keep[0].value = new_string(text.c_str());
        // The string is already held by keep[0] while the cons is allocated; afterwards the same
        // cell holds the argument list, and the string through it.
        keep[0].value = new_cons(keep[0].value, nullptr);
        // The built-in is called directly with a list of evaluated arguments, so no reader or
        // evaluator stands between the long string and the result.
        keep[1].value = builtin_gensym(keep[0].value);
        // An empty argument list reuses the stored prefix. This shows that the shortened prefix
        // itself was kept, not just used for the first name.
        keep[2].value = builtin_gensym(nullptr);
        std::string prefix = text.substr(0, row.kept);
        EXPECT_EQ(symbol_name(keep[1].value), prefix + "1") << row.length;
        EXPECT_EQ(symbol_name(keep[2].value), prefix + "2") << row.length;
        // Numbers of six characters after the longest prefix.
        keep[0].value = new_cons(new_int(-32768), nullptr);
        // The longest name is 100 characters of prefix and 6 of number, 106 in all.
        keep[1].value = builtin_gensym(keep[0].value);
        EXPECT_EQ(symbol_name(keep[1].value), prefix + "-32768") << row.length;
        // Puts the counter back to its start. Without this the next row would go on from -32767
        // and its first name would not end in 1.
        init_symbol_builtins();
    }
}

// Inside a method, defun and defmacro assign an instance variable of the name
// when there is one; symbol-value and boundp look only at the symbol's own cell.
TEST_F(SymbolBuiltinsTest, DefinitionsAssignThroughObjectVariables) {
    // These are static so that the lambda below can use them without a capture.
    static Node *variable_cell;
    static Node *variable_name;
    keep[0].value = new_cons(new_int(0), nullptr);
    // The static pointer does not keep the cons alive; keep[0] does, so that cell must not be
    // reused before the end of the test.
    variable_cell = keep[0].value;
    variable_name = sym("slot");
    object_self_symbol = nullptr; // this hook stands in for the object system
    // The hook answers with the cons whose car holds the variable's value, or with null when the
    // symbol names no object variable. Here slot is the one name that has a cell.
    find_object_variable_hook = [](Node *symbol) {
        return symbol == variable_name ? variable_cell : nullptr;
    };
    // Called once both globals are set and before the first evaluation, so that it works from the
    // new hook and the cleared symbol.
    refresh_evaluation_attention();
    EXPECT_EQ(eval_text("(defun slot (x) x)"), "slot");
    // The function replaced the 0 in the car of the variable's cell, while defun still returned
    // the name as usual.
    EXPECT_EQ(print_text(variable_cell->car), "(lambda (x) x)");
    // The symbol's own cell is untouched, which is why boundp and symbol-value below report slot
    // as unbound although a definition for it exists.
    EXPECT_EQ(variable_name->value, unbound_marker);
    EXPECT_EQ(eval_text("(boundp 'slot)"), "nil");
    EXPECT_EQ(eval_text("(symbol-value 'slot)"), "error: unbound variable - slot");
    EXPECT_EQ(eval_text("(defmacro slot (x) x)"), "slot");
    // The macro overwrote the function in the same cell, so defmacro takes the same path as defun.
    EXPECT_EQ(print_text(variable_cell->car), "(macro (x) x)");
}

// The definition shares the body forms of the defining form; a refused
// definition leaves the old one in place.
TEST_F(SymbolBuiltinsTest, DefinitionSharesTheBodyAndRefusalChangesNothing) {
    // The form is kept for the whole test because its own nodes are compared with those of the
    // definition below.
    keep[0].value = read_text("(defun g (x) (quote a) x)");
    Node *result = evaluate(keep[0].value);
    EXPECT_EQ(result, sym("g"));
    Node *definition = sym("g")->value;
    EXPECT_EQ(definition->car, lambda_symbol);
    // In the form, cdr->cdr skips defun and g and starts at the formals. In the definition the
    // formals follow lambda, one cons earlier.
    EXPECT_EQ(definition->cdr->car, keep[0].value->cdr->cdr->car); // the formals
    // Comparing one pointer covers the whole body, since the definition continues into the very
    // conses of the form. A change to the body of either would show in the other.
    EXPECT_EQ(definition->cdr->cdr, keep[0].value->cdr->cdr->cdr); // the body
    EXPECT_EQ(eval_text("(defun g 5)"), "error: bad argument type - (defun g 5)");
    // The pointer is compared, not the printed text, so replacing the definition by an equal copy
    // would fail as well. The symbol holds the old definition, so the pointer stays valid through
    // the refused call.
    EXPECT_EQ(sym("g")->value, definition);
}

} // namespace
} // namespace orvel
