// Argument lists built of argument cells: values survive collections, lists that outlive the
// call are heap lists, and every way out of a call gives its cells back.
#include <string>

#include "builtins/builtins.h"
#include "interp_fixture.h"

namespace orvel {
namespace {

using ArgumentCellsTest = InterpTest;

// No argument cell may keep a collector bit, and none may be on the heap.
bool cells_clean() {
    for (long i = 0; i < ARGUMENT_CELL_COUNT; ++i)
        if (argument_cells[i].gc_bits != 0)
            return false;
    return true;
}

TEST_F(ArgumentCellsTest, CallsGiveTheirCellsBackOnEveryWayOut) {
    ASSERT_NE(argument_cells, nullptr);
    struct Row {
        const char *text;
        const char *value;
    };
    const Row rows[] = {
        {"(+ 1 (* 2 3) (- 10 4))",                         "13"                                    },
        {"(defun f (a b) (list a b)) (f (f 1 2) (f 3 4))", "((1 2) (3 4))"                         },
        {"(catch 'out (+ 1 (throw 'out 5)))",              "5"                                     },
        {"(errset (+ 1 (car 2)) nil)",                     "nil"                                   },
        {"(prog () (list 1 (return 7)))",                  "7"                                     },
        {"(+ 1 \"a\")",                                    "error: bad argument type - (+ 1 \"a\")"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(eval_text(row.text), row.value) << row.text;
        EXPECT_EQ(argument_top, 0) << row.text;
    }
}

// Values already computed live only in their cells while the next argument
// runs a collection; after it the cells carry no collector bits.
TEST_F(ArgumentCellsTest, CollectionsDuringArgumentsKeepTheValues) {
    EXPECT_EQ(
        eval_text("(list (cons 1 2) (progn (gc) (cons 3 4)) (strcat \"a\" (progn (gc) \"b\")))"),
        "((1 . 2) (3 . 4) \"ab\")");
    EXPECT_TRUE(verify_heap());
    EXPECT_TRUE(cells_clean());
}

// A handler that keeps its own argument list in a protection cell while it
// collects: the marker walks the cells like conses, and their bits are
// cleared after the sweep.
TEST_F(ArgumentCellsTest, AHandlerMayProtectItsArgumentList) {
    define_builtin(
        "hold-and-collect", SUBR,
        [](Node *args) -> Node * {
            ProtectCell held;
            ProtectScope scope(held);
            held.value = args;
            collect_garbage();
            EXPECT_TRUE(is_argument_cell(args));
            return new_cons(args->car, args->cdr->car);
        },
        ARGS_TRANSIENT);
    EXPECT_EQ(eval_text("(hold-and-collect (list 1 2) (list 3))"), "((1 2) 3)");
    EXPECT_TRUE(verify_heap());
    EXPECT_TRUE(cells_clean());
}

// A &rest formal outlives the call: it is given a heap copy, which later
// calls reusing the same cells cannot change.
TEST_F(ArgumentCellsTest, RestFormalsHoldHeapLists) {
    EXPECT_EQ(eval_text("(defun keep (&rest r) r) (setq x (keep 1 2 3)) (keep 7 8 9) (gc) x"),
              "(1 2 3)");
    Node *x = sym("x")->value;
    for (Node *p = x; p; p = p->cdr)
        EXPECT_FALSE(is_argument_cell(p));
    EXPECT_EQ(eval_text("(defun tail (a &rest r) r) (tail 1)"), "nil");
}

// Cells [0, top) taken, as by calls still running, each an empty cons: the
// collector takes the cells in use as roots, and whatever an earlier test of
// the same process left in them points into a heap that is gone.
void take_cells_up_to(long top) {
    for (long i = 0; i < top; ++i) {
        Node &cell = argument_cells[i];
        cell.tag = LIST;
        cell.gc_bits = 0;
        cell.car = nullptr;
        cell.cdr = nullptr;
    }
    argument_top = top;
}

// Near the end of the area an argument list goes on in heap conses, reached
// through its last cell while further arguments collect.
TEST_F(ArgumentCellsTest, ListsGoOnInTheHeapWhenTheAreaIsFull) {
    const struct {
        long free_cells;
        const char *text;
        const char *value;
    } rows[] = {
        {0, "(list 1 2 3)",                                         "(1 2 3)"    },
        {1, "(list (list 1) (progn (gc) (list 2)) (progn (gc) 3))", "((1) (2) 3)"},
        {2, "(defun g (&rest r) r) (g 1 2 (progn (gc) 3) 4)",       "(1 2 3 4)"  },
    };
    for (const auto &row : rows) {
        take_cells_up_to(ARGUMENT_CELL_COUNT - row.free_cells);
        EXPECT_EQ(eval_text(row.text), row.value) << row.text;
        EXPECT_EQ(argument_top, ARGUMENT_CELL_COUNT - row.free_cells) << row.text;
        EXPECT_TRUE(verify_heap()) << row.text;
        argument_top = 0;
    }
    EXPECT_TRUE(cells_clean());
}

// funcall hands its tail to the function it calls, so its own list is a heap
// list: a &rest formal or a built-in may keep it.
TEST_F(ArgumentCellsTest, FuncallGetsAHeapList) {
    define_builtin("args-of", SUBR, [](Node *args) -> Node * { return args; });
    EXPECT_EQ(eval_text("(setq y (funcall args-of 1 2)) (list 5 6) y"), "(1 2)");
    for (Node *p = sym("y")->value; p; p = p->cdr)
        EXPECT_FALSE(is_argument_cell(p));
}

} // namespace
} // namespace orvel
