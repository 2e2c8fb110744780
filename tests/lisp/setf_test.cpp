// Tests of setf: each place form, the order of evaluation, and the errors.
#include <string>

#include "interp_fixture.h"

namespace orvel {
namespace {

using SetfTest = InterpTest;

struct SetfCase {
    const char *text;     // forms evaluated in order
    const char *expected; // printed value of the last, or the report line
};

TEST_F(SetfTest, Table) {
    // clang-format off
    const SetfCase cases[] = {
        {"(setf)",                                  "nil"},
        {"(setf x 1 y 2)",                          "2"},
        {"(setf x 1 y 2) `(,x ,y)",                 "(1 2)"},
        {"(setf x '(a))",                           "(a)"},
        {"(setq x '(1 2)) (setf (car x) 5) x",      "(5 2)"},
        {"(setq x '(1 2)) (setf (cdr x) '(3)) x",   "(1 3)"},
        {"(setq x '(1 2)) (setf (car (cdr x)) 7) x", "(1 7)"},
        {"(setf (car nil) 5)",                      "5"},
        {"(setf (cdr nil) 5)",                      "5"},
        {"(setf (symbol-value 'v) 3) v",            "3"},
        {"(setq w 'v) (setf (symbol-value w) 4) v", "4"},
        {"(setf (get 'a 'color) 'red)",             "red"},
        // Errors of the place form.
        {"(setf x)",                   "error: too few arguments - (setf x)"},
        {"(setf x 1 y)",               "error: too few arguments - (setf x 1 y)"},
        {"(setf :k 1)",                "error: too few arguments - (setf :k 1)"},
        {"(setf x :k)",                "error: too few arguments - (setf x :k)"},
        {"(setq n 0) (setf :k (setq n 1))", "error: too few arguments - (setf :k (setq n 1))"},
        {"n",                          "0"},
        {"(setf 5 1)",                 "error: bad place form - (setf 5 1)"},
        {"(setf nil 1)",               "error: bad place form - (setf nil 1)"},
        {"(setf \"s\" 1)",             "error: bad place form - (setf \"s\" 1)"},
        {"(setq x '(1)) (setf (cadr x) 1)",  "error: bad place form - (setf (cadr x) 1)"},
        {"(setq x '(1)) (setf (nth 0 x) 1)", "error: bad place form - (setf (nth 0 x) 1)"},
        {"(setf (5 x) 1)",             "error: bad argument type - (setf (5 x) 1)"},
        {"(setf ((car) x) 1)",         "error: bad argument type - (setf ((car) x) 1)"},
        {"(setf (car) 1)",             "error: too few arguments - (setf (car) 1)"},
        {"(setq x nil) (setf (car x 1) 2)",  "error: too many arguments - (setf (car x 1) 2)"},
        {"(setf (car 'a) 5)",          "error: bad argument type - (setf (car (quote a)) 5)"},
        {"(setf (cdr 7) 5)",           "error: bad argument type - (setf (cdr 7) 5)"},
        {"(setf (symbol-value 1) 3)",  "error: bad argument type - (setf (symbol-value 1) 3)"},
        {"(setf (symbol-value nil) 3)", "error: bad argument type - (setf (symbol-value nil) 3)"},
        {"(setf (symbol-value 'v 'w) 3)", "error: too many arguments - (setf (symbol-value (quote v) (quote w)) 3)"},
        {"(setf (symbol-plist \"a\") nil)", "error: bad argument type - (setf (symbol-plist \"a\") nil)"},
        {"(setf (get 'a) 'red)",       "error: too few arguments - (setf (get (quote a)) (quote red))"},
        {"(setf (get 'a 1) 'red)",     "error: bad argument type - (setf (get (quote a) 1) (quote red))"},
        {"(setf (get 1 'p) 'red)",     "error: bad argument type - (setf (get 1 (quote p)) (quote red))"},
        {"(setf (get 'a 'b 'c) 1)",    "error: too many arguments - (setf (get (quote a) (quote b) (quote c)) 1)"},
        // The place form is read once the value is computed; pairs the value
        // form adds behind itself are not taken.
        {"(setq c (list 1 2) f (list 'setf (list 'car 'c) '(progn (rplaca (cadr f) 'cdr) 9)))"
         "(eval f) c",                              "(1 . 9)"},
        {"(setq y 0 f (list 'setf 'x '(progn (rplacd (cddr f) (list 'y 2)) 1)))"
         "`(,(eval f) ,x ,y)",                      "(1 1 0)"},
        // The value form's own error comes before any test of the place.
        {"(setf 5 (+ 1 nil))",         "error: bad argument type - (+ 1 nil)"},
    };
    // clang-format on
    for (const SetfCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// Pairs before the failing one have been assigned.
TEST_F(SetfTest, EarlierPairsStayAssigned) {
    EXPECT_EQ(eval_text("(setq x 0 y 0) (setf x 1 (cadr y) 2 y 3)"),
              "error: bad place form - (setf x 1 (cadr y) 2 y 3)");
    EXPECT_EQ(eval_text("`(,x ,y)"), "(1 0)");
}

// The value is computed before the place's forms, and stays protected while
// they run and allocate (the collector-stress build collects at each
// allocation).
TEST_F(SetfTest, ValueFirstThenPlaceForms) {
    eval_text("(setq trail nil cell '(1 2))"
              "(setq note '(lambda (tag v) (setq trail `(,@trail ,tag)) v))");
    EXPECT_EQ(eval_text("(setf (car (note 'place cell)) (note 'value `(9 ,@trail)))"), "(9)");
    EXPECT_EQ(eval_text("trail"), "(value place)");
    EXPECT_EQ(eval_text("cell"), "((9) 2)");
    eval_text("(setq trail nil)");
    EXPECT_EQ(eval_text("(setf (get (note 's 'owner) (note 'p 'size)) (note 'v `(big)))"), "(big)");
    EXPECT_EQ(eval_text("trail"), "(v s p)");
    EXPECT_EQ(print_text(get_property(sym("owner"), sym("size"))), "(big)");
    // A symbol made on the spot is reachable from nothing else while the
    // property's form runs.
    EXPECT_EQ(
        eval_text("(setq s (make-symbol \"s\") drop '(lambda (x) (setq s nil) (setq junk `(,x)) x))"
                  "(setf (get s (drop 'p)) 1)"),
        "1");
    EXPECT_TRUE(verify_heap());
}

// A property set again is replaced in place; a new one goes in front.
TEST_F(SetfTest, PropertiesAndPropertyList) {
    Node *a = sym("a");
    eval_text("(setf (get 'a 'color) 'red)");
    eval_text("(setf (get 'a 'color) 'blue)");
    EXPECT_EQ(print_text(a->sym_info->cdr), "(color blue)");
    eval_text("(setf (get 'a 'size) 3)");
    EXPECT_EQ(print_text(a->sym_info->cdr), "(size 3 color blue)");
    EXPECT_EQ(eval_text("(setf (symbol-plist 'a) '(p 1))"), "(p 1)");
    EXPECT_EQ(print_text(a->sym_info->cdr), "(p 1)");
    EXPECT_EQ(print_text(get_property(a, sym("p"))), "1");
    EXPECT_EQ(eval_text("(setf (symbol-plist 'a) nil)"), "nil");
    EXPECT_EQ(a->sym_info->cdr, nullptr);
}

// The argument forms of a get place: a quote form is taken as quote takes
// it, whatever the symbol that names quote's handler, and reports its faults
// as quote does; any other form is evaluated.
TEST_F(SetfTest, QuoteFormsOfAGetPlace) {
    // clang-format off
    const SetfCase cases[] = {
        {"(setf (get 'a 'p) 1) (get 'a 'p)",                  "1"},
        {"(setf (get (quote a) (function p)) 2) (get 'a 'p)", "2"},
        {"(setq q quote) (setf (get (q a) (q p)) 3) (get 'a 'p)", "3"},
        {"(setq p 'k) (setf (get 'a (progn p)) 4) (get 'a 'k)", "4"},
        {"(setf (get 'a (quote)) 1)",         "error: too few arguments - (quote)"},
        {"(setf (get 'a (quote p q)) 1)",     "error: too many arguments - (quote p q)"},
        {"(setf (get 'a (quote p . q)) 1)",   "error: too many arguments - (quote p . q)"},
        {"(setf (get 'a (quote :k)) 1)",      "error: too few arguments - (quote :k)"},
        {"(setf (get 'a (quote . p)) 1)",     "error: too few arguments - (quote . p)"},
        {"(setf (get 'a '5) 1)",              "error: bad argument type - (setf (get (quote a) (quote 5)) 1)"},
        {"(setf (get '(a) 'p) 1)",            "error: bad argument type - (setf (get (quote (a)) (quote p)) 1)"},
        // Last: quote no longer names its handler.
        {"(setq quote 'x) (setf (get 'a 'p) 5)", "error: bad function - (quote a)"},
    };
    // clang-format on
    for (const SetfCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// A get place whose two forms are a variable, an atom or a quote form gives
// what their evaluation gives; every fault is reported as the place's own
// fetches report it, and any other form is evaluated in turn.
TEST_F(SetfTest, GetPlaceOfPlainForms) {
    // clang-format off
    const SetfCase cases[] = {
        {"(setq s 'a i 'p) (setf (get s i) 1) (get 'a 'p)",   "1"},
        {"(setq s 'a) (setf (get s 'p) 2) (setf (get s 'p) 3) (symbol-plist 'a)", "(p 3)"},
        {"(setq s 'a) (setf (get s 'q) 4) (symbol-plist 'a)", "(q 4 p 3)"},
        {"(setf (get 'a 'p) (get 'a 'q)) (symbol-plist 'a)",  "(q 4 p 4)"},
        {"(setf (get 'a nil) 1)",      "error: bad argument type - (setf (get (quote a) nil) 1)"},
        {"(setf (get nil 'p) 1)",      "error: bad argument type - (setf (get nil (quote p)) 1)"},
        {"(setf (get \"s\" 'p) 1)",    "error: bad argument type - (setf (get \"s\" (quote p)) 1)"},
        {"(setf (get 'a 7) 1)",        "error: bad argument type - (setf (get (quote a) 7) 1)"},
        {"(setf (get :k 'p) 1)",       "error: too few arguments - (setf (get :k (quote p)) 1)"},
        {"(setf (get 'a :k) 1)",       "error: too few arguments - (setf (get (quote a) :k) 1)"},
        {"(setf (get 'a 'p . 5) 1)",   "error: too many arguments - (setf (get (quote a) (quote p) . 5) 1)"},
        {"(setf (get unset-u 'p) 1)",  "error: unbound variable - unset-u"},
        // Value forms that are atoms: a variable, nil, and the faults of a
        // keyword and an unbound variable, which come before the place's.
        {"(setq s 'a v 'w) (setf (get s 'p) v) (symbol-plist 'a)", "(q 4 p w)"},
        {"(setf (get 'a 'r) nil) (symbol-plist 'a)", "(r nil q 4 p w)"},
        {"(setf (get 'a 'p) :k)",      "error: too few arguments - (setf (get (quote a) (quote p)) :k)"},
        {"(setf (get 5 'p) unset-w)",  "error: unbound variable - unset-w"},
        // The first form's type fault comes before the second form runs.
        {"(setq n 0) (setf (get 5 (setq n 1)) 1)", "error: bad argument type - (setf (get 5 (setq n 1)) 1)"},
        {"n",                          "0"},
    };
    // clang-format on
    for (const SetfCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// A new property of a symbol reachable from nothing but a variable keeps
// its value alive through the allocations of the new pair.
TEST_F(SetfTest, NewPropertyKeepsItsValue) {
    EXPECT_EQ(eval_text("(setq s (make-symbol \"s\")) (setf (get s 'p) (list 1 2))"), "(1 2)");
    EXPECT_EQ(eval_text("(setq junk (list 3 4)) (get s 'p)"), "(1 2)");
    EXPECT_TRUE(verify_heap());
}

// An evaluation hook sees the quote forms of a get place as it sees every
// other form: the head setf, the value, then each quote form and its head
// (seen lists them newest first).
TEST_F(SetfTest, EvaluationHookSeesTheQuoteFormsOfAPlace) {
    EXPECT_EQ(
        eval_text(
            "(setq seen nil)"
            "(setq hook '(lambda (form) (setq seen `(,form ,@seen)) (evalhook form hook nil)))"
            "(evalhook '(setf (get 'a 'p) 1) hook nil)"
            "`(,(get 'a 'p) ,seen)"),
        "(1 (quote (quote p) quote (quote a) 1 setf))");
}

// Inside a method a variable place names the object's variable, while
// symbol-value always names the symbol's own value cell.
Node *object_symbol = nullptr; // the object's one variable
Node *object_cell = nullptr;   // the cons whose car holds its value
Node *find_v(Node *symbol) {
    return symbol == object_symbol ? object_cell : nullptr;
}

TEST_F(SetfTest, VariablePlaceGoesThroughObjectVariables) {
    keep[0].value = new_cons(nullptr, nullptr);
    object_cell = keep[0].value;
    object_symbol = sym("v");
    eval_text("(setq v 'global)");
    object_self_symbol = nullptr; // this hook stands in for the object system
    find_object_variable_hook = find_v;
    refresh_evaluation_attention();
    EXPECT_EQ(eval_text("(setf v 1)"), "1");
    EXPECT_EQ(print_text(object_cell->car), "1");
    EXPECT_EQ(print_text(sym("v")->value), "global");
    EXPECT_EQ(eval_text("(setf (symbol-value 'v) 2)"), "2");
    EXPECT_EQ(print_text(object_cell->car), "1");
    EXPECT_EQ(print_text(sym("v")->value), "2");
}

// Inside a method the symbol that heads a quote form may name a variable of
// the object: the form is then the call of that variable's function.
TEST_F(SetfTest, QuoteHeadInsideAMethodGoesThroughObjectVariables) {
    keep[0].value = new_cons(sym("car")->value, nullptr);
    object_cell = keep[0].value;
    object_symbol = sym("quote");
    eval_text("(setq s 'a p '(k))");
    object_self_symbol = nullptr; // this hook stands in for the object system
    find_object_variable_hook = find_v;
    refresh_evaluation_attention();
    EXPECT_EQ(eval_text("(setf (get s (quote p)) 1)"), "1");
    find_object_variable_hook = nullptr;
    refresh_evaluation_attention();
    EXPECT_EQ(eval_text("`(,(get 'a 'k) ,(get 'a 'p))"), "(1 nil)");
}

} // namespace
} // namespace orvel
