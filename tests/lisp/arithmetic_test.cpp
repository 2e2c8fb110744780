// Tests of the arithmetic, bit, sign and parity built-ins and the comparisons.
#include <string>
#include <vector>

#include "interp_fixture.h"

namespace orvel {
namespace {

using ArithmeticTest = InterpTest;

struct ArithCase {
    const char *text;     // forms evaluated in order
    const char *expected; // printed value of the last, or the report line
};

TEST_F(ArithmeticTest, Table) {
    // clang-format off
    const ArithCase cases[] = {
        // Sums and differences wrap at both ends.
        {"(+ 1 2)",                 "3"},
        {"(+ 7)",                   "7"},
        {"(+ 1 2 3 4)",             "10"},
        {"(+ 32767 1)",             "-32768"},
        {"(+ -32768 -1)",           "32767"},
        {"(+ 32767 32767 2)",       "0"},
        {"(- 5)",                   "-5"},
        {"(- -32768)",              "-32768"},
        {"(- 10 3 2)",              "5"},
        {"(- -32768 1)",            "32767"},
        {"(- 32767 -1)",            "-32768"},
        // Products keep the low 16 bits.
        {"(* 256 256)",             "0"},
        {"(* 200 200)",             "-25536"},
        {"(* -32768 -1)",           "-32768"},
        {"(* 1000 1000 1000)",      "-13824"},
        {"(* -3 4)",                "-12"},
        // Quotients truncate toward zero; remainders take the dividend's sign.
        {"(/ 7 2)",                 "3"},
        {"(/ -7 2)",                "-3"},
        {"(/ 7 -2)",                "-3"},
        {"(/ -7 -2)",               "3"},
        {"(rem 7 2)",               "1"},
        {"(rem -7 2)",              "-1"},
        {"(rem 7 -2)",              "1"},
        {"(rem -7 -2)",             "-1"},
        {"(/ 7)",                   "7"},
        {"(rem 7)",                 "7"},
        {"(/ 100 5 2)",             "10"},
        {"(rem 100 7 4)",           "2"},
        {"(/ -32768 2)",            "-16384"},
        {"(rem -32768 3)",          "-2"},
        // A divisor of -1: the quotient is the wrapped negation, the remainder 0.
        {"(/ -32768 -1)",           "-32768"},
        {"(rem -32768 -1)",         "0"},
        {"(/ 5 -1)",                "-5"},
        {"(rem 5 -1)",              "0"},
        // A zero divisor is an ordinary error, met as the arguments are folded.
        {"(/ 1 0)",                 "error: division by zero - (/ 1 0)"},
        {"(rem 1 0)",               "error: division by zero - (rem 1 0)"},
        {"(/ 0 0)",                 "error: division by zero - (/ 0 0)"},
        {"(/ 8 2 0 'a)",            "error: division by zero - (/ 8 2 0 (quote a))"},
        {"(/ 8 'a 0)",              "error: bad argument type - (/ 8 (quote a) 0)"},
        // min, max and the bitwise folds.
        {"(min 3 1 2)",             "1"},
        {"(min -1 -2)",             "-2"},
        {"(max 3)",                 "3"},
        {"(max -32768 32767)",      "32767"},
        {"(bit-and 12 10)",         "8"},
        {"(bit-ior 12 10)",         "14"},
        {"(bit-xor 12 10)",         "6"},
        {"(bit-and -1 255)",        "255"},
        {"(bit-ior -32768 1)",      "-32767"},
        {"(bit-xor -1 1 2)",        "-4"},
        // The unary functions.
        {"(bit-not 0)",             "-1"},
        {"(bit-not -32768)",        "32767"},
        {"(abs -5)",                "5"},
        {"(abs 5)",                 "5"},
        {"(abs 0)",                 "0"},
        {"(abs -32768)",            "-32768"},
        {"(1+ 32767)",              "-32768"},
        {"(1+ -1)",                 "0"},
        {"(1- 0)",                  "-1"},
        {"(1- -32768)",             "32767"},
        // Sign and parity tests at 0 and one either side, and at the ends.
        {"`(,(minusp -1) ,(minusp 0) ,(minusp 1))", "(t nil nil)"},
        {"`(,(zerop -1) ,(zerop 0) ,(zerop 1))",    "(nil t nil)"},
        {"`(,(plusp -1) ,(plusp 0) ,(plusp 1))",    "(nil nil t)"},
        {"`(,(evenp -1) ,(evenp 0) ,(evenp 1))",    "(nil t nil)"},
        {"`(,(oddp -1) ,(oddp 0) ,(oddp 1))",       "(t nil t)"},
        {"(evenp -3)",              "nil"},
        {"(oddp -4)",               "nil"},
        {"(evenp -32768)",          "t"},
        {"(oddp 32767)",            "t"},
        {"(minusp -32768)",         "t"},
        {"(plusp 32767)",           "t"},
        // Argument errors.
        {"(+)",                     "error: too few arguments - (+)"},
        {"(-)",                     "error: too few arguments - (-)"},
        {"(+ 1 nil)",               "error: bad argument type - (+ 1 nil)"},
        {"(* \"2\" 3)",             "error: bad argument type - (* \"2\" 3)"},
        {"(+ 1 :k)",                "error: too few arguments - (+ 1 :k)"},
        {"(1+ 1 2)",                "error: too many arguments - (1+ 1 2)"},
        {"(1-)",                    "error: too few arguments - (1-)"},
        {"(abs 'a)",                "error: bad argument type - (abs (quote a))"},
        {"(bit-not 1 2)",           "error: too many arguments - (bit-not 1 2)"},
        {"(zerop nil)",             "error: bad argument type - (zerop nil)"},
        {"(oddp 1 2)",              "error: too many arguments - (oddp 1 2)"},
        {"(evenp)",                 "error: too few arguments - (evenp)"},
        {"(1+ :k)",                 "error: too few arguments - (1+ :k)"},
        {"(rem 'a :k)",             "error: bad argument type - (rem (quote a) :k)"},
        {"(< :k 1)",                "error: too few arguments - (< :k 1)"},
        {"(= 1 :k)",                "error: too few arguments - (= 1 :k)"},
        // Integers compare by signed value, over the whole range.
        {"`(,(< 1 2) ,(< 2 1) ,(< 1 1))",           "(t nil nil)"},
        {"`(,(<= 1 1) ,(<= 2 1) ,(= 1 1) ,(= 1 2))", "(t nil t nil)"},
        {"`(,(/= 1 1) ,(/= 1 2) ,(>= 1 1) ,(>= 1 2))", "(nil t t nil)"},
        {"`(,(> 1 1) ,(> 2 1))",                   "(nil t)"},
        {"(< 30000 -30000)",        "nil"},
        {"(> 30000 -30000)",        "t"},
        {"(< -32768 32767)",        "t"},
        // Strings compare by text, byte by byte.
        {"(< \"abc\" \"abd\")",     "t"},
        {"(< \"ab\" \"abc\")",      "t"},
        {"(> \"b\" \"abc\")",       "t"},
        {"(= \"ab\" \"ab\")",       "t"},
        {"(= \"a\" \"A\")",         "nil"},
        {"(< \"\" \"a\")",          "t"},
        // Other nodes are equal only to themselves.
        {"(= 'a 'a)",               "t"},
        {"(= 'a 'b)",               "nil"},
        {"(/= 'a 'b)",              "t"},
        {"(= nil nil)",             "t"},
        {"(= nil 'a)",              "nil"},
        {"(= '(1) '(1))",           "nil"},
        {"(setq x '(1)) (= x x)",   "t"},
        {"(= 1 \"1\")",             "nil"},
        {"(/= 1 \"1\")",            "t"},
        // Mixed pairs: integers before strings before every other node.
        {"`(,(< 32767 \"\") ,(> \"\" 32767))",     "(t t)"},
        {"`(,(< \"zz\" nil) ,(< \"zz\" 'a))",      "(t t)"},
        {"`(,(< -32768 'a) ,(>= 'a 32767))",       "(t t)"},
        {"`(,(< nil 'a) ,(> 'a nil))",             "(t t)"},
        // Three arguments: every step wraps, and the values are checked as
        // they are combined, so a division fault of the first step comes
        // before a type fault of the third argument.
        {"(- 1 2 3)",               "-4"},
        {"(/ -32768 -1 2)",         "-16384"},
        {"(rem 7 5 3)",             "2"},
        {"(* 256 255 2)",           "-512"},
        {"(/ 1 0 'a)",              "error: division by zero - (/ 1 0 (quote a))"},
        {"(+ 'a :k 1)",             "error: bad argument type - (+ (quote a) :k 1)"},
        {"(- 1 :k 'a)",             "error: too few arguments - (- 1 :k (quote a))"},
        {"(* 1 2 nil)",             "error: bad argument type - (* 1 2 nil)"},
        {"(rem 7 2 0)",             "error: division by zero - (rem 7 2 0)"},
        {"(/ 7 2 :k)",              "error: too few arguments - (/ 7 2 :k)"},
        {"(rem 7 -1 0)",            "error: division by zero - (rem 7 -1 0)"},
        {"(setq z 0) (+ nil 1 (setq z 5))", "error: bad argument type - (+ nil 1 (setq z 5))"},
        {"z",                       "5"},
        // A call whose form gains an argument while its values are being
        // evaluated takes the forms it has by then; the values so far stay
        // alive while its argument list is built.
        {"(setq g '(+ 1 (progn (rplacd (cddr g) (list 5)) (+ 1 1)))) (eval g)", "8"},
        {"(setq h '(- 10 (+ 1 1) (progn (rplacd (cdr (cddr h)) (list 3)) (+ 2 2)))) (eval h)",
         "1"},
        {"(setq k '(1+ (progn (rplacd (cdr k) (list 2)) 1))) (eval k)",
         "error: too many arguments - (1+ (progn (rplacd (cdr k) (list 2)) 1) 2)"},
        // The comparisons take exactly two arguments of any type.
        {"(< 1 2 3)",               "error: too many arguments - (< 1 2 3)"},
        {"(= 1)",                   "error: too few arguments - (= 1)"},
        {"(>)",                     "error: too few arguments - (>)"},
    };
    // clang-format on
    for (const ArithCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// Arguments are never modified and never returned: each result is a new node.
TEST_F(ArithmeticTest, ResultsAreFreshNodes) {
    keep[0].value = read_text("(5)");
    Node *five = keep[0].value->car;
    for (BuiltinHandler handler : {builtin_add, builtin_max, builtin_divide, builtin_abs}) {
        Node *result = handler(keep[0].value);
        EXPECT_NE(result, five);
        EXPECT_EQ(result->int_value, 5);
    }
    EXPECT_EQ(five->int_value, 5);
}

// Over a mix of nodes, exactly one of <, = and > holds for every pair, the
// other three relations agree with them, and < is transitive.
TEST_F(ArithmeticTest, ComparisonIsATotalOrder) {
    const std::vector<std::string> values = {
        "nil",   "'a",   "'b",  "-32768",           "0", "32767", "\"\"",
        "\"b\"", "'(1)", "car", "*standard-input*",
    };
    const int n = static_cast<int>(values.size());
    for (int i = 0; i < n; ++i)
        eval_text("(setq v" + std::to_string(i) + " " + values[i] + ")");
    std::vector<std::vector<int>> order(n, std::vector<int>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            std::string pair = " v" + std::to_string(i) + " v" + std::to_string(j) + ")";
            bool less = eval_text("(<" + pair) == "t";
            bool same = eval_text("(=" + pair) == "t";
            bool greater = eval_text("(>" + pair) == "t";
            ASSERT_EQ(less + same + greater, 1) << values[i] << " " << values[j];
            EXPECT_EQ(eval_text("(<=" + pair) == "t", less || same);
            EXPECT_EQ(eval_text("(>=" + pair) == "t", greater || same);
            EXPECT_EQ(eval_text("(/=" + pair) == "t", !same);
            EXPECT_EQ(same, i == j) << values[i] << " " << values[j];
            order[i][j] = less ? -1 : (greater ? 1 : 0);
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                if (order[i][j] < 0 && order[j][k] < 0) {
                    EXPECT_LT(order[i][k], 0) << values[i] << " " << values[j] << " " << values[k];
                }
            }
        }
    }
}

// A sum takes exactly one node, its result; a comparison takes none.
TEST_F(ArithmeticTest, CallsAllocateOnlyTheirResult) {
    without_stress();
    keep[0].value = read_text("(1 2)");
    long before = free_count;
    Node *sum = builtin_add(keep[0].value);
    EXPECT_EQ(free_count, before - 1);
    EXPECT_EQ(sum->int_value, 3);
    before = free_count;
    EXPECT_EQ(builtin_less(keep[0].value), true_symbol);
    EXPECT_EQ(free_count, before);
}

// An evaluated call of two or three integer arguments takes exactly one
// node, its result: neither an argument list nor a partial result.
TEST_F(ArithmeticTest, EvaluatedCallsAllocateOnlyTheirResult) {
    without_stress();
    for (const char *text : {"(+ 1 2)", "(+ 1 2 3)", "(- 100 7 2)", "(rem 100 7 4)", "(1+ 5)"}) {
        keep[0].value = read_text(text);
        long before = free_count;
        keep[1].value = evaluate(keep[0].value);
        EXPECT_EQ(free_count, before - 1) << text;
        EXPECT_TRUE(is_int(keep[1].value)) << text;
    }
}

// Calls of + - * / rem nested in a call of these or of a comparison, whose
// operands are integers, variables and again such calls, give the values
// and faults they always gave: faults are reported with the inner call's
// form, and the operands are read in order, after the forms before them
// have run.
TEST_F(ArithmeticTest, NestedCalls) {
    // clang-format off
    const ArithCase cases[] = {
        // Every inner step wraps at the 16-bit edges.
        {"(+ (+ 32767 1) 0)",                 "-32768"},
        {"(rem (+ 32767 1) 7)",               "-1"},
        {"(- (- -32768 1) -1)",               "-32768"},
        {"(* (+ 255 1) (+ 255 1))",           "0"},
        {"(+ (* 200 200) 1 (- 32767 -1))",    "7233"},
        {"(/ (- -32768 0) (- 0 1))",          "-32768"},
        {"(rem (* -32768 -1) (+ -2 1))",      "0"},
        {"(+ (+ (+ (+ (+ 32767 1) 1) 1) 1) 1)", "-32764"},
        {"(setq a 32767 b -32768) (- (+ a 1) (- b 1))", "1"},
        {"(< (+ a 1) 0)",                     "t"},
        {"(= (* 256 256) (- a a))",           "t"},
        {"(>= (rem (+ a 2) 10) (- 1))",       "nil"},
        // Faults inside the nested call: the inner call's form is reported.
        {"(rem (+ 1 'x) 7)",                  "error: bad argument type - (+ 1 (quote x))"},
        {"(+ (rem 5 0) 1)",                   "error: division by zero - (rem 5 0)"},
        {"(+ 1 (* 2 (/ 7 (- 3 3))))",         "error: division by zero - (/ 7 (- 3 3))"},
        {"(+ (+ nope 1) 2)",                  "error: unbound variable - nope"},
        {"(< (- 1 nil) 2)",                   "error: bad argument type - (- 1 nil)"},
        {"(+ (- 1 :k) 2)",                    "error: too few arguments - (- 1 :k)"},
        {"(* (+ 1 2 3 :k) 2)",                "error: too few arguments - (+ 1 2 3 :k)"},
        {"(+ (+) 1)",                         "error: too few arguments - (+)"},
        // The outer call of two integers finished at once, and its faults.
        {"(<= (+ 2 2) 4)",                    "t"},
        {"(/= (- 5 1) a)",                    "t"},
        {"(> (* 2 3) (+ 2 3))",               "t"},
        {"(= (+ 1 1) (- 3 1))",               "t"},
        {"(rem (+ 5 2) -1)",                  "0"},
        {"(/ (- -32767 1) -1)",               "-32768"},
        {"(rem (+ 1 2) 0)",                   "error: division by zero - (rem (+ 1 2) 0)"},
        {"(/ (* 3 4) (- 2 2))",               "error: division by zero - (/ (* 3 4) (- 2 2))"},
        {"(setq q 'z) (rem (+ 1 2) q)",       "error: bad argument type - (rem (+ 1 2) q)"},
        {"(defun k () (+ (+ 1 2) (car '(4)))) (k)", "7"},
        {"(k)",                               "7"},
        // Such a call with one argument, or four, is an ordinary call.
        {"(+ (- 5) (+ 1 2 3 4) (1+ 1))",      "7"},
        // Operands read after a sibling's form has rebound them, and before.
        {"(setq c 1) (+ (progn (setq c 10) 0) (+ c 1))", "11"},
        {"(setq c 1) (+ (+ c 1) (progn (setq c 100) 0))", "2"},
        {"(setq c 1) (+ (+ c 1) (setq c 5) (+ c 1))",     "13"},
        {"(setq c 1) (< (+ c 1) (progn (setq c 7) c))",    "t"},
        // A form that failed once is still computed rightly afterwards.
        {"(defun f () (rem (+ d 1) 5)) (setq d 'q) (f)", "error: bad argument type - (+ d 1)"},
        {"(setq d 8) (f)",                    "4"},
        // Results are fresh nodes, told apart by eq.
        {"(setq e 3) (eq (+ (+ e 1) 0) (+ (+ e 1) 0))", "nil"},
        {"(let ((r (rem (+ e 1) 7))) (eq r r))", "t"},
        // A collection while an operand computed in place waits, in a call
        // whose form loses its last form meanwhile, and while it is in the
        // argument list of a call whose form gained forms.
        {"(+ (+ 1 2) (progn (gc) 4))",        "7"},
        {"(- (* 2 3) (progn (gc) 1) (+ 1 1))", "3"},
        {"(setq g '(+ (+ 1 2) (progn (rplacd (cddr g) (list '(progn (gc) 5))) 1))) (eval g)",
         "9"},
        {"(setq g '(* (- 5 2) (progn (rplacd (cdr g) nil) (gc) 2))) (eval g)",
         "6"},
        {"(setq g '(- (- 5 2) (progn (rplacd (cddr g) (list 1 '(progn (gc) 4))) 2))) (eval g)",
         "-4"},
        {"(setq g '(- (- 5 2) (progn (rplacd (cddr g) (list 1 '(+ 1 (gc)))) 2))) (eval g)",
         "error: bad argument type - (+ 1 (gc))"},
    };
    // clang-format on
    for (const ArithCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// A hook sees every form of a nested call, and the nested call's value is
// the same.
TEST_F(ArithmeticTest, NestedCallsUnderTheHook) {
    eval_text("(setq seen nil)");
    eval_text("(defun h (form) (setq seen (cons form seen)) (evalhook form h nil))");
    EXPECT_EQ(eval_text("(evalhook '(rem (+ 1 (* 2 3)) 4) h nil)"), "3");
    EXPECT_EQ(eval_text("(reverse seen)"), "(rem (+ 1 (* 2 3)) + 1 (* 2 3) * 2 3 4)");
    EXPECT_EQ(eval_text("(setq seen nil x 5) (let ((*evalhook* h)) (rem (- x 1) 3))"), "1");
    EXPECT_EQ(eval_text("(reverse seen)"), "((rem (- x 1) 3) rem (- x 1) - x 1 3)");
}

// A call of two arguments whose first is a nested call of folds whose
// operands run nothing takes no node for the nested calls: the outer call's
// result is the only one.
TEST_F(ArithmeticTest, NestedCallsAllocateOnlyTheOuterResult) {
    without_stress();
    eval_text("(setq n 40)");
    for (const char *text :
         {"(rem (+ n 1) 7)", "(rem (+ n 1 n) n)", "(+ (* n 2) (- n 1 1))",
          "(- (+ (* n n) 1) (rem n 3))", "(/ (+ 1 (- n 38) 2) (* 2 (+ 1 (+ 1 1))))"}) {
        keep[0].value = read_text(text);
        long before = free_count;
        keep[1].value = evaluate(keep[0].value);
        EXPECT_EQ(free_count, before - 1) << text;
        EXPECT_TRUE(is_int(keep[1].value)) << text;
    }
    keep[0].value = read_text("(< (+ n 1) (* n 2))");
    long before = free_count;
    EXPECT_EQ(evaluate(keep[0].value), true_symbol);
    EXPECT_EQ(free_count, before);
}

} // namespace
} // namespace orvel
