// Tests of the list built-ins, on small cases and on long, deep and self-changing data.
#include <cstdint>
#include <string>

#include "interp_fixture.h"

namespace orvel {
namespace {

// Runs Lisp text through the interpreter and compares what it prints, exactly, with an expected
// string. Most tests hold a table of ListCase rows that run_cases evaluates from top to bottom, so
// state set by one row stays visible to those below it. The tests on very large data build it from
// C++ or in Lisp loops, then check single results or node pointers. Where functions under test
// collect garbage or cut their own data, the heap is verified at the end as well.
struct ListCase {
    const char *text;     // expressions, evaluated in order in one interpreter
    // A report is the message, a dash and the printed form of the failing call, with 'x written
    // out as (quote x). It names that call and not the whole text, so a row that does a setq
    // before (delete 1 l) still expects just "(delete 1 l)". An unbound variable shows the symbol
    // in place of a call, and a stack overflow shows nothing after its message.
    const char *expected; // printed value of the last one, or its report
};

// run_cases takes the table as a reference to an array, so N is deduced and a row can be added
// without touching a count.
class ListTest : public InterpTest {
  protected:
    // The rows share one interpreter, so a row may use what an earlier one set.
    template <std::size_t N>
    static void run_cases(const ListCase (&cases)[N]) {
        // EXPECT, not ASSERT, lets the remaining rows run after a mismatch, and the streamed text
        // tells which row failed. A failed row may have left a variable unset, so later failures
        // in the same table can follow from the first.
        for (const ListCase &c : cases)
            EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
    }
};

// clang-format off
TEST_F(ListTest, AccessAndBuilding) {
    // Running off a proper list gives nil: (cadr '(1)) takes the cdr, nil, and then its car, nil.
    // Reaching an atom is an error instead, as in (cadr '(1 . 2)), where the cdr is 2. nth and
    // nthcdr are stricter and refuse an index at or past the end, so (nthcdr 1 '(a)) fails
    // although (cdr '(a)) is nil. A keyword ends the positional arguments, which is why (cons :a
    // 1) has too few. On dotted data length counts the conses, last returns the final atom, and
    // append and reverse report a bad list.
    const ListCase cases[] = {
        {"(car '(a b))",             "a"},
        {"(cdr '(a b))",             "(b)"},
        {"(car nil)",                "nil"},
        {"(cdr nil)",                "nil"},
        {"(cadr nil)",               "nil"},
        {"(caar '((a b) c))",        "a"},
        {"(cadr '(a b c))",          "b"},
        {"(cdar '((a b) c))",        "(b)"},
        {"(cddr '(a b c))",          "(c)"},
        {"(cdr '(1 . 2))",           "2"},
        {"(cadr '(1))",              "nil"},
        {"(cdar '(nil))",            "nil"},
        {"(cadr '(1 . 2))",          "error: bad argument - (cadr (quote (1 . 2)))"},
        {"(cddr '(1 . 2))",          "error: bad argument - (cddr (quote (1 . 2)))"},
        {"(caar '(1))",              "error: bad argument - (caar (quote (1)))"},
        {"(car 5)",                  "error: bad argument type - (car 5)"},
        {"(car)",                    "error: too few arguments - (car)"},
        {"(car '(a) '(b))",          "error: too many arguments - (car (quote (a)) (quote (b)))"},
        {"(cons 1 2)",               "(1 . 2)"},
        {"(cons 'a nil)",            "(a)"},
        {"(cons :a 1)",              "error: too few arguments - (cons :a 1)"},
        {"(cons 1)",                 "error: too few arguments - (cons 1)"},
        {"(cons 1 2 3)",             "error: too many arguments - (cons 1 2 3)"},
        {"(list)",                   "nil"},
        {"(list 1 'a \"s\" nil)",    "(1 a \"s\" nil)"},
        {"(list 1 (list 2 3))",      "(1 (2 3))"},
        {"(list :a)",                "error: too few arguments - (list :a)"},
        {"(append)",                 "nil"},
        {"(append nil)",             "nil"},
        {"(append '(1) nil '(2 3))", "(1 2 3)"},
        // Fresh conses throughout, the last argument's included.
        {"(setq a '(1) b '(2 3) c (append a nil b)) (rplaca c 9) (rplaca (cddr c) 8) (list a b c)",
                                     "((1) (2 3) (9 2 8))"},
        {"(append '(1 . 2))",        "error: bad list - (append (quote (1 . 2)))"},
        {"(append '(1) '(2 . 3))",   "error: bad list - (append (quote (1)) (quote (2 . 3)))"},
        {"(append '(1) 2)",          "error: bad argument type - (append (quote (1)) 2)"},
        {"(reverse '(1 (2 3) 4))",   "(4 (2 3) 1)"},
        {"(reverse nil)",            "nil"},
        {"(reverse '(1 2 . 3))",     "error: bad list - (reverse (quote (1 2 . 3)))"},
        {"(reverse 'a)",             "error: bad argument type - (reverse (quote a))"},
        {"(last '(1 2 3))",          "(3)"},
        {"(last '(1 2 . 3))",        "3"},
        {"(last '(1))",              "(1)"},
        {"(last nil)",               "nil"},
        {"(nth 0 '(a))",             "a"},
        {"(nth 2 '(a b c))",         "c"},
        {"(nthcdr 0 '(a b))",        "(a b)"},
        {"(nthcdr 2 '(a b c))",      "(c)"},
        {"(nth 1 '(a))",             "error: bad argument - (nth 1 (quote (a)))"},
        {"(nthcdr 1 '(a))",          "error: bad argument - (nthcdr 1 (quote (a)))"},
        {"(nthcdr 2 '(a b))",        "error: bad argument - (nthcdr 2 (quote (a b)))"},
        {"(nth 1 '(a . b))",         "error: bad argument - (nth 1 (quote (a . b)))"},
        {"(nth -1 '(a))",            "error: bad argument - (nth -1 (quote (a)))"},
        {"(nth 0 nil)",              "error: bad argument - (nth 0 nil)"},
        {"(nth 'a '(a))",            "error: bad argument type - (nth (quote a) (quote (a)))"},
        {"(nth 0 '(a) 'x)",          "error: too many arguments - (nth 0 (quote (a)) (quote x))"},
        {"(length '(a (b c) d))",    "3"},
        {"(length '(1 2 . 3))",      "2"},
        {"(length nil)",             "0"},
        {"(length \"abc\")",         "error: bad argument type - (length \"abc\")"},
    };
    // In the append row c starts as (1 2 3); the two rplaca calls turn it into (9 2 8). Had append
    // shared the conses of its last argument, the 8 would also show up in b, which must still
    // print as (2 3).
    run_cases(cases);
}

// These built-ins take their positional arguments and then at most one :test or :test-not with its
// function; a second pair counts as too many arguments. assoc hands the test the item and the key
// of each pair, and it passes over entries that are not pairs as well as a dotted tail. The row
// that replaces eql with a function that is true for anything puts the saved value back before it
// ends, because the rows after it rely on the normal default.
TEST_F(ListTest, SearchingWithTheKeywordPair) {
    // Callers of delete must use its result. With l as (1 1 2 1 3) the two leading matches are
    // skipped by moving the head, so the result starts at the cons of 2, while the later 1 is
    // unlinked by pointing that cons at the one holding 3. The variable l still starts at the old
    // first cons and therefore prints (1 1 2 3). Dotted data separates the two functions: remove
    // drops the tail and turns (2 1 . 3) into (2), whereas delete unlinks the 1, meets the 3 and
    // reports a bad list.
    const ListCase cases[] = {
        {"(member 2 '(1 2 3))",                       "(2 3)"},
        {"(member 2 '(1 2 3) :test-not 'eql)",        "(1 2 3)"},
        {"(member 'b '(a b c) :test 'eq)",            "(b c)"},
        {"(member 'b '(a b c) :test-not 'eq)",        "(a b c)"},
        {"(member 'b '(a b c) :test eq)",             "(b c)"},
        {"(member \"s\" '(\"s\"))",                   "(\"s\")"},
        {"(member '(1) '((1) (2)))",                  "nil"},
        {"(member '(1) '((1) (2)) :test 'equal)",     "((1) (2))"},
        {"(member 'c '(a b . c))",                    "nil"},
        {"(member 'x nil)",                           "nil"},
        // A keyword element is compared like any other symbol.
        {"(member 'c '(:a b c))",                     "(c)"},
        {"(member 'x '(nil nil a) :test (function (lambda (i e) e)))",     "(a)"},
        {"(member 'x '(nil nil a) :test-not (function (lambda (i e) e)))", "(nil nil a)"},
        // The item is the test's first argument, the element its second.
        {"(member 'x '(a) :test (function (lambda (i e) (setq seen (list i e)) nil))) seen",
                                                      "(x a)"},
        {"(member :a '(:a))",                         "error: too few arguments - (member :a (quote (:a)))"},
        {"(member 'a :test 'eq)",                     "error: too few arguments - (member (quote a) :test (quote eq))"},
        {"(member 'a '(a) :test)",                    "error: no value for keyword argument - (member (quote a) (quote (a)) :test)"},
        {"(member 'a '(a) :key 'eq)",                 "error: expecting :test or :test-not - (member (quote a) (quote (a)) :key (quote eq))"},
        {"(member 'a '(a) 'eq)",                      "error: expecting :test or :test-not - (member (quote a) (quote (a)) (quote eq))"},
        {"(member 'a '(a) :test 'eq :test 'eq)",      "error: too many arguments - (member (quote a) (quote (a)) :test (quote eq) :test (quote eq))"},
        {"(member 'a '(a) :test 5)",                  "error: bad function - (member (quote a) (quote (a)) :test 5)"},
        {"(member 'a '(a) :test 'quote)",             "error: bad function - (member (quote a) (quote (a)) :test (quote quote))"},
        {"(member 'a '(a) :test 'no-such-test)",      "error: unbound variable - no-such-test"},
        {"(member 'a 'b)",                            "error: bad argument type - (member (quote a) (quote b))"},
        // The default test is whatever eql holds at the call.
        {"(setq saved eql eql (function (lambda (a b) t))) (setq r (member 'x '(a b))) (setq eql saved) r",
                                                      "(a b)"},
        {"(assoc 'b '((a . 1) x (b . 2)))",           "(b . 2)"},
        {"(assoc 'b '((:a . 1) (b . 2)))",            "(b . 2)"},
        {"(assoc 'c '((a . 1)))",                     "nil"},
        {"(assoc 'a nil)",                            "nil"},
        {"(assoc 'a '((a . 1) . z))",                 "(a . 1)"},
        {"(assoc 'z '((a . 1) . z))",                 "nil"},
        {"(assoc '(k) '(((k) . 1)) :test 'equal)",    "((k) . 1)"},
        {"(assoc 'a '((a . 1) (b . 2)) :test-not 'eq)", "(b . 2)"},
        {"(assoc 'k '((j . 1)) :test (function (lambda (i e) (setq seen (list i e)) nil))) seen",
                                                      "(k j)"},
        {"(assoc 'a '((a . 1)) :test)",               "error: no value for keyword argument - (assoc (quote a) (quote ((a . 1))) :test)"},
        {"(assoc 'a 'b)",                             "error: bad argument type - (assoc (quote a) (quote b))"},
        {"(remove 1 '(1 2 1 3))",                     "(2 3)"},
        {"(remove 1 '(1 1))",                         "nil"},
        {"(remove 1 '(2 1 . 3))",                     "(2)"},
        {"(remove 1 nil)",                            "nil"},
        {"(remove 'a '(a b a) :test-not 'eq)",        "(a a)"},
        {"(setq l (list 2 3) r (remove 1 l)) (rplaca r 9) l", "(2 3)"},
        {"(remove 1 '(1) :foo 'eq)",                  "error: expecting :test or :test-not - (remove 1 (quote (1)) :foo (quote eq))"},
        {"(setq l (list 1 1 2 1 3) d (delete 1 l)) (list d l)", "((2 3) (1 1 2 3))"},
        // The result is made of the argument's own conses.
        {"(setq l (list 1 1 2 1 3) d (delete 1 l)) (rplaca d 'z) l", "(1 1 z 3)"},
        {"(delete 1 (list 1 1))",                     "nil"},
        {"(delete 1 nil)",                            "nil"},
        {"(delete 1 (list 2 1 1))",                   "(2)"},
        {"(delete 'a (list 'a 'b 'a) :test-not 'eq)", "(a a)"},
        {"(delete 1 '(1 . 3))",                       "error: bad list - (delete 1 (quote (1 . 3)))"},
        // "bad list" comes after the unlinking done so far.
        {"(setq l (cons 2 (cons 1 3))) (delete 1 l)", "error: bad list - (delete 1 l)"},
        {"l",                                         "(2 . 3)"},
        // Argument errors come before any change.
        {"(setq l (list 2 1)) (delete 1 l :test 'eql :test 'eql)",
                                                      "error: too many arguments - (delete 1 l :test (quote eql) :test (quote eql))"},
        {"l",                                         "(2 1)"},
    };
    // Order matters for the rows that hold just l: each reads what the failed delete above it left
    // behind. An error ends the evaluation but does not undo earlier assignments or unlinking.
    run_cases(cases);
}

// A subtree is tested before it is entered, and a match replaces it whole, so :test-not 'eq on (a
// b) gives x at once because the list itself is not a. The test receives the subtree first and the
// old value second, the reverse of member. For (subst 'x nil '(a nil)), the second cons is (nil .
// nil); both of its cells match and become x, which gives (a x . x).
TEST_F(ListTest, Substitution) {
    // sublis does the same walk with a list of pairs, replacing a subtree that matches a key by
    // that pair's cdr. With the pairs (a . 1) and (b . 2), the tree (a (b . a) . c) becomes (1 (2
    // . 1) . c). An entry that is not a pair is passed over. The final nil of a list can be a key
    // too, hence (a . e).
    const ListCase cases[] = {
        {"(subst 'x 'a '(a (b a) . a))",              "(x (b x) . x)"},
        {"(subst 'x 'a 'a)",                          "x"},
        {"(subst 'x 'a 'b)",                          "b"},
        // Every subtree is tested, the nil ending each list included.
        {"(subst 'x nil '(a nil))",                   "(a x . x)"},
        {"(subst 'x '(1) '((1) 2 (1)) :test 'equal)", "(x 2 x)"},
        {"(subst 'x 'a '(a b) :test-not 'eq)",        "x"},
        {"(subst 'n 'o 'leaf :test (function (lambda (s o) (setq seen (list s o)) nil))) seen",
                                                      "(leaf o)"},
        {"(setq tr (list 'b 'c) cp (subst 'x 'a tr)) (rplaca cp 'z) tr", "(b c)"},
        {"(subst 'x 'a)",                             "error: too few arguments - (subst (quote x) (quote a))"},
        {"(subst 1 2 3 :test 'eq :test-not 'eq)",     "error: too many arguments - (subst 1 2 3 :test (quote eq) :test-not (quote eq))"},
        {"(sublis '((a . 1)) '(a b a))",              "(1 b 1)"},
        {"(sublis '((a . 1) (b . 2)) '(a (b . a) . c))", "(1 (2 . 1) . c)"},
        {"(sublis '((a . 1)) '(a . a))",              "(1 . 1)"},
        {"(sublis '(((k) . 1)) '((k) (k)) :test 'equal)", "(1 1)"},
        {"(sublis '((nil . e)) '(a))",                "(a . e)"},
        {"(sublis '(x (a . 1)) 'a)",                  "1"},
        {"(sublis '((k . 1)) 'leaf :test (function (lambda (s k) (setq seen (list s k)) nil))) seen",
                                                      "(leaf k)"},
        {"(setq tr (list 'b 'c) cp (sublis nil tr)) (rplaca cp 'z) tr", "(b c)"},
        {"(sublis 'x 'a)",                            "error: bad argument type - (sublis (quote x) (quote a))"},
        {"(sublis nil 'a :test)",                     "error: no value for keyword argument - (sublis nil (quote a) :test)"},
    };
    // The rows that change cp and then print tr show that the top cons of the result is new even
    // when nothing was replaced, so writing to it leaves the argument alone.
    run_cases(cases);
}

// mapcar and mapc pass elements, maplist and mapl pass the remaining tails; mapcar and maplist
// collect the results, while mapc and mapl return their first list. Several lists are walked in
// step until the shortest one ends. For maplist on (a b) and (c d e), the calls get (a b) with (c
// d e), then (b) with (d e), and there is no third call.
TEST_F(ListTest, MappingAndChanges) {
    // Errors come in a fixed order: the arguments that should be lists, then the function, then
    // whatever a call raises. Hence an unknown function given 5 is reported as a bad argument
    // type. When a built-in such as car fails inside the walk, the report shows the mapcar form,
    // since that is the form being evaluated.
    const ListCase cases[] = {
        {"(mapcar (function (lambda (x) (cons x x))) '(1 2))",             "((1 . 1) (2 . 2))"},
        {"(mapcar 'car '((a) (b)))",                                       "(a b)"},
        {"(mapcar car '((a) (b)))",                                        "(a b)"},
        {"(mapcar (function (lambda (x y) (cons x y))) '(1 2 3) '(a b))",  "((1 . a) (2 . b))"},
        {"(mapcar 'list '(1 2) '(3 4) '(5 6))",                            "((1 3 5) (2 4 6))"},
        {"(mapcar 'car nil)",                                              "nil"},
        {"(mapcar 'car '((a) . b))",                                       "(a)"},
        // Each call gets an argument list of its own.
        {"(mapcar (function (lambda (&rest r) r)) '(1 2) '(a b))",         "((1 a) (2 b))"},
        {"(mapc 'car '((a) (b)))",                                         "((a) (b))"},
        {"(mapc 'car nil '(1))",                                           "nil"},
        {"(setq acc nil) (mapc (function (lambda (x) (setq acc (cons x acc)))) '(1 2 3)) acc",
                                                                           "(3 2 1)"},
        {"(mapl 'car '(a b))",                                             "(a b)"},
        {"(mapl (function (lambda (x) (rplaca x 0))) (list 1 2))",         "(0 0)"},
        // The tails advance after the call: cutting the tail ends the walk.
        {"(setq acc nil) (mapl (function (lambda (tl) (setq acc (cons (car tl) acc)) (rplacd tl nil))) (list 1 2 3)) acc",
                                                                           "(1)"},
        {"(maplist 'length '(a b c))",                                     "(3 2 1)"},
        {"(maplist (function (lambda (x y) (cons x y))) '(a b) '(c d e))", "(((a b) c d e) ((b) d e))"},
        {"(maplist 'list '(1 2) '(a))",                                    "(((1 2) (a)))"},
        // What is built so far survives collections made by the function.
        {"(mapcar (function (lambda (x) (gc) (list x x))) '(1 2 3))",      "((1 1) (2 2) (3 3))"},
        {"(mapcar (function (lambda (x y) (gc) (cons x y))) '(1 2) '(a b c))", "((1 . a) (2 . b))"},
        {"(maplist (function (lambda (x) (gc) x)) (list 1 2))",            "((1 2) (2))"},
        {"(mapcar 'car)",                                                  "error: too few arguments - (mapcar (quote car))"},
        {"(mapcar 'car 5)",                                                "error: bad argument type - (mapcar (quote car) 5)"},
        {"(mapcar 'car '(1) 5)",                                           "error: bad argument type - (mapcar (quote car) (quote (1)) 5)"},
        {"(mapcar 'car '((a)) :k)",                                        "error: too few arguments - (mapcar (quote car) (quote ((a))) :k)"},
        // The lists are checked before the function is looked up.
        {"(mapcar 'no-such-function 5)",                                   "error: bad argument type - (mapcar (quote no-such-function) 5)"},
        {"(mapcar 'no-such-function '(1))",                                "error: unbound variable - no-such-function"},
        {"(mapcar nil '(1))",                                              "error: bad function - (mapcar nil (quote (1)))"},
        {"(mapcar 'quote '(1))",                                           "error: bad function - (mapcar (quote quote) (quote (1)))"},
        {"(mapcar (function (macro (x) x)) '(1))",                         "error: bad function type - (mapcar (function (macro (x) x)) (quote (1)))"},
        {"(mapcar 'car '(1))",                                             "error: bad argument type - (mapcar (quote car) (quote (1)))"},
        {"(rplaca (list 1 2) 'a)",                                         "(a 2)"},
        {"(rplacd (list 1 2) 'a)",                                         "(1 . a)"},
        {"(rplaca nil 1)",                                                 "error: bad argument - (rplaca nil 1)"},
        {"(rplacd nil 1)",                                                 "error: bad argument - (rplacd nil 1)"},
        {"(rplaca 'x 1)",                                                  "error: bad argument type - (rplaca (quote x) 1)"},
        {"(rplacd (list 1))",                                              "error: too few arguments - (rplacd (list 1))"},
        {"(setq l (list 1)) (rplaca l 2 3)",                               "error: too many arguments - (rplaca l 2 3)"},
        {"l",                                                              "(1)"},
        {"(setq a (list 1) b (list 2)) (nconc nil a nil b)",               "(1 2)"},
        {"a",                                                              "(1 2)"},
        {"(nconc (list 1 2) (list 3) (list 4 5))",                         "(1 2 3 4 5)"},
        {"(nconc)",                                                        "nil"},
        {"(nconc nil nil)",                                                "nil"},
        {"(nconc '(1 . 2) '(3))",                                          "error: bad list - (nconc (quote (1 . 2)) (quote (3)))"},
        // A dotted argument is refused before it is joined.
        {"(setq a (list 1)) (nconc a (cons 2 3))",                         "error: bad list - (nconc a (cons 2 3))"},
        {"a",                                                              "(1)"},
        // Every argument is type-checked before anything is joined.
        {"(setq a (list 1)) (nconc a (list 2) 5)",                         "error: bad argument type - (nconc a (list 2) 5)"},
        {"a",                                                              "(1)"},
    };
    // nconc skips nil arguments and changes the earlier lists, so a row joining (1) and (2) leaves
    // a as (1 2). The two rows that expect a to remain (1) fix the order of its work: the type
    // check of the whole argument list comes first, and the end of a list is looked at before that
    // list is attached, even when it is the last one.
    run_cases(cases);
}
// clang-format on

// A user test or mapped function that allocates, collects and cuts the data
// being walked out of every other reach must not pull nodes from under the
// walk: whatever the built-in still holds stays protected.
#define CUT_SETUP "(setq l (list (list 'd) (list 'd) 0)) (rplaca (cddr l) (cdr l)) "

// In each row the function removes a link that the built-in has already followed and then runs a
// collection, so a node held by nothing but an unprotected native pointer would be freed in the
// middle of the walk. A new built-in that calls back into Lisp needs the same kind of row.
TEST_F(ListTest, WalksSurviveFunctionsThatCutTheirData) {
    // In the subst and sublis rows each test puts a new (z) into the car of tr. The car is read
    // after the test on tr itself, so the walk goes into (z) and not the old (a), and the result
    // is ((z)). In the CUT_SETUP rows the first two calls change nothing, as (d) already ends in
    // nil. The third cuts the list after its second cons; mapcar returns that cons as its third
    // element, which now prints as ((d)).
    const ListCase cases[] = {
        {"(setq l (list (list 'x 'y))) (remove 9 l :test (function (lambda (a b) (rplaca l nil) "
         "(gc) nil)))",                                                           "((x y))"        },
        {"(setq l (list (list 'k 'v))) (assoc 'k l :test (function (lambda (a b) (rplaca l nil) "
         "(gc) t)))",                                                             "(k v)"          },
        {"(setq tr (list (list 'a))) (subst 'n 'o tr :test (function (lambda (s o) (rplaca tr "
         "(list 'z)) (gc) nil)))",                                                "((z))"          },
        {"(setq tr (list (list 'a))) (sublis '((q . 1)) tr :test (function (lambda (s k) (rplaca "
         "tr (list 'z)) (gc) nil)))",                                             "((z))"          },
 // The third element is the second cons: the function, given it,
  // unlinks the third cons, which only the walk still holds.
        {CUT_SETUP "(delete 9 l :test (function (lambda (a b) (rplacd b nil) (gc) nil)))",
         "((d) (d))"                                                                                        },
        {CUT_SETUP "(member 9 l :test (function (lambda (a b) (rplacd b nil) (gc) nil)))", "nil"            },
        {CUT_SETUP "(mapcar (function (lambda (x) (rplacd x nil) (gc) x)) l)",             "((d) (d) ((d)))"},
        {CUT_SETUP "(mapcar (function (lambda (x y) (rplacd x nil) (gc) y)) l l)",
         "((d) (d) ((d)))"                                                                                  },
    };
    run_cases(cases);
    // A freed node can still hold its old contents and print correctly, so matching output alone
    // would not prove that the heap is intact.
    EXPECT_TRUE(verify_heap());
}
#undef CUT_SETUP

// Walks along the cdr loop; lists 100,000 long pass through every built-in
// that walks them.  Counts wrap like every integer.
TEST_F(ListTest, LongLists) {
    // Comes ahead of the build, which by itself makes about 200,000 nodes: a cons and an integer
    // for nearly every element.
    without_stress();
    // Room to spare: a heap nearly full of live data collects at almost every
    // allocation.
    segment_size = 100000;
    // Ten segments of 100,000 ask for a million nodes, about five times what big itself needs,
    // which leaves room for the copies made below.
    for (int i = 0; i < 10; ++i)
        add_segment();
    constexpr int n = 100000;
    // A reference to the symbol's value cell, so each assignment stores the list where Lisp code
    // can name it. It also keeps the unfinished list reachable if a collection runs during the
    // build.
    Node *&big = sym("big")->value;
    // The last element is the sole symbol among integers, so a search for end has to walk the full
    // length before it matches.
    big = new_cons(sym("end"), nullptr);
    // Built from the back, so that the element at index i is i % 1000.
    for (int i = n - 2; i >= 0; --i)
        big = new_cons(new_int(i % 1000), big);
    // Lisp integers have 16 bits, so the expected length is cut down the same way: 100,000 becomes
    // 100,000 - 131,072 = -31,072, and 200,000 becomes 200,000 - 196,608 = 3,392.
    auto count = [](long k) { return std::to_string(static_cast<std::int16_t>(k)); };

    EXPECT_EQ(eval_text("(length big)"), count(n));
    EXPECT_EQ(eval_text("(car (last big))"), "end");
    // 32,767 is the largest index a 16-bit integer can express; the element there is 32,767 % 1000
    // = 767.
    EXPECT_EQ(eval_text("(nth 32767 big)"), "767");
    EXPECT_EQ(eval_text("(car (nthcdr 32767 big))"), "767");
    EXPECT_EQ(eval_text("(member 'end big)"), "(end)");
    EXPECT_EQ(eval_text("(length (append big big))"), count(2 * n));
    EXPECT_EQ(eval_text("(length (remove 'end big))"), count(n - 1));
    // Pairing the list with itself gives entries such as (0 . 0), and the matching key sits in the
    // very last one.
    EXPECT_EQ(eval_text("(assoc 'end (mapcar 'cons big big))"), "(end . end)");
    EXPECT_EQ(eval_text("(car (last (subst 'fin 'end big)))"), "fin");
    EXPECT_EQ(eval_text("(car (last (sublis '((end . fin)) big)))"), "fin");
    // delete and nconc change their argument, so both get a copy made by append. If they worked on
    // big, it would lose end or gain x, and the checks after them would no longer hold.
    EXPECT_EQ(eval_text("(length (delete 'end (append big nil)))"), count(n - 1));
    EXPECT_EQ(eval_text("(car (last (nconc (append big nil) (list 'x))))"), "x");
    EXPECT_EQ(eval_text("(car (reverse big))"), "end");

    // The adjacent strings form one text, evaluated in a single call. maplist with car takes the
    // first element of each tail and so rebuilds the list.
    eval_text("(setq rr (reverse (reverse big)))"
              "(setq mc (mapcar (function (lambda (x) x)) big))"
              "(setq ml (maplist 'car big))"
              "(setq mp (mapc 'list big))"
              "(setq cp (append big))");
    // mp is left out here because mapc returns its argument and makes no copy.
    for (const char *name : {"rr", "mc", "ml", "cp"}) {
        // The contents must match to the end, and the next check requires a different first cons;
        // together they tell a true copy from the argument handed back.
        EXPECT_TRUE(is_equal(sym(name)->value, big)) << name;
        EXPECT_NE(sym(name)->value, big) << name;
    }
    // Compares pointers: the result has to be the very same cons, not an equal list.
    EXPECT_EQ(sym("mp")->value, big);
    EXPECT_TRUE(verify_heap());
}

// The same walks on a list of 100,000 built in Lisp by nested loops.
TEST_F(ListTest, LongListBuiltByLoops) {
    // The nested loops below cons 0 to 9999 ten times, so big starts at 9999 and counts down to 0
    // in each run. Index 10,000 is therefore the head of the second run, 9999 again. The first 0
    // is at index 9,999, so member returns 90,001 conses, shown as 90,001 - 65,536 = 24,465.
    // Removing the ten zeros leaves 99,990, shown as -31,082.
    without_stress();
    // Must be set before the loop, because the size applies to segments added afterwards.
    segment_size = 100000;
    for (int i = 0; i < 10; ++i)
        add_segment();
    // clang-format off
    const ListCase cases[] = {
        {"(setq big nil) (dotimes (j 10) (dotimes (i 10000) (setq big (cons i big)))) (length big)",
                                                                           "-31072"},
        {"(length (reverse big))",                                         "-31072"},
        {"(length (append big big))",                                      "3392"},
        {"(car (last (mapcar '1+ big)))",                                  "1"},
        {"(nth 10000 big)",                                                "9999"},
        {"(equal (mapcar (function (lambda (x) x)) big) big)",             "t"},
        {"(equal (reverse (reverse big)) big)",                            "t"},
        {"(setq n 0) (mapc (function (lambda (x) (setq n (+ n 1)))) big) n", "-31072"},
        {"(length (remove 0 big))",                                        "-31082"},
        {"(length (member 0 big))",                                        "24465"},
        {"(cdr (assoc 0 (mapcar 'cons big big)))",                         "0"},
    };
    // clang-format on
    run_cases(cases);
}

// subst and sublis recurse along the car: data nested deeper than the native
// stack allows, or nested into itself, ends in the clean abort.
TEST_F(ListTest, DeepOrCircularCarChainsEndInAStackOverflowAbort) {
    without_stress();
    // No segments are added by hand in this test; the heap grows on demand while the chain is
    // built. With large segments a million conses need few such steps.
    segment_size = 100000;
    Node *&deep = sym("deep")->value;
    // Nests through the car, so the result is a list of one element holding a list of one element,
    // and so on for a million levels, with nil in each cdr.
    for (int i = 0; i < 1000000; ++i)
        deep = new_cons(deep, nullptr);
    // The old value b occurs nowhere in the chain. A match would replace a subtree and end the
    // descent there, so the recursion would not go deep enough to overflow.
    EXPECT_EQ(eval_text("(subst 'a 'b deep)"), "error: stack overflow");
    EXPECT_EQ(eval_text("(sublis '((a . b)) deep)"), "error: stack overflow");
    // After rplaca the cons is its own car, so the descent has no bottom at all. The cyclic value
    // is not printed, because the error report takes its place.
    EXPECT_EQ(eval_text("(setq c (list 1)) (rplaca c c) (subst 'x 'y c)"), "error: stack overflow");
    // Reuses c from the line above, where the assignment was done before the overflow.
    EXPECT_EQ(eval_text("(sublis '((x . y)) c)"), "error: stack overflow");
    // The walks along the cdr are unaffected.
    EXPECT_EQ(eval_text("(length deep)"), "1");
    // Shows that the interpreter still evaluates ordinary expressions after four aborts in a row.
    EXPECT_EQ(eval_text("(cdr (list 1 2))"), "(2)");
    // The million-level chain and the cyclic cons are still held by their symbols here, so the
    // check runs with both in the heap.
    EXPECT_TRUE(verify_heap());
}

} // namespace
} // namespace orvel
