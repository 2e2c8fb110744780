// Tests of the built-in table and the argument-access routines.
#include <cstring>
#include <iterator>

#include "interp_fixture.h"

namespace orvel {
namespace {

using ArgsTest = InterpTest;

// builtins.def expanded once more, apart from the table: every row must reach
// builtin_table in its place, and nothing else may.
// clang-format off
const BuiltinEntry listed_rows[] = {
#define BUILTIN(name, kind, handler, args) {name, kind, handler, args},
#include "builtins/builtins.def"
#undef BUILTIN
};
// clang-format on

TEST_F(ArgsTest, TableRowsAreBoundInOrderWithTheirKinds) {
    size_t rows = 0;
    // The table ends with a row whose name is null; listed_rows has no such row and is bounded by
    // its size instead.
    for (const BuiltinEntry *row = builtin_table; row->name; ++row, ++rows) {
        // Stops before listed_rows is indexed past its end when the table has more rows.
        ASSERT_LT(rows, std::size(listed_rows)) << row->name;
        EXPECT_STREQ(row->name, listed_rows[rows].name);
        EXPECT_EQ(row->kind, listed_rows[rows].kind) << row->name;
        EXPECT_EQ(row->handler, listed_rows[rows].handler) << row->name;
        Node *value = intern(row->name, 0)->value;
        ASSERT_NE(value, nullptr) << row->name;
        EXPECT_EQ(value->tag, row->kind) << row->name;
        EXPECT_EQ(value->handler, row->handler) << row->name;
    }
    // A table that ended early would pass each check in the loop, so only the count shows missing
    // rows.
    EXPECT_EQ(rows, std::size(listed_rows));
    EXPECT_EQ(builtin_table[0].name, std::string("eval"));
    EXPECT_EQ(intern("quote", 0)->value->handler, intern("function", 0)->value->handler);
    // The print name is the table's own text, not a copy.
    Node *eval_name = intern("eval", 0)->sym_info->car;
    EXPECT_EQ(eval_name->string_kind, STRING_STATIC);
    // Both sides are char pointers, so this compares addresses, and a copy with equal text would
    // fail.
    EXPECT_EQ(eval_name->string_text, builtin_table[0].name);
}

struct FetchCase {
    const char *args;     // the argument list, as read
    NodeType type;        // FREE: untyped next_arg
    const char *expected; // printed argument and rest, or the report
};

// A keyword in argument place counts as the end of the arguments, so (:k 1) reports too few
// although two elements remain. Nil passes as a LIST but is refused as a SYM and as a STR.
TEST_F(ArgsTest, FetchTable) {
    const FetchCase cases[] = {
        {"(a b)",   FREE, "a (b)"                   },
        {"()",      FREE, "error: too few arguments"},
        {"(:k 1)",  FREE, "error: too few arguments"},
        {"(nil)",   LIST, "nil nil"                 },
        {"((1) 2)", LIST, "(1) (2)"                 },
        {"(a)",     LIST, "error: bad argument type"},
        {"(nil)",   SYM,  "error: bad argument type"},
        {"(s)",     SYM,  "s nil"                   },
        {"(5)",     INT,  "5 nil"                   },
        {"(\"5\")", INT,  "error: bad argument type"},
        {"(\"x\")", STR,  "\"x\" nil"               },
        {"(nil)",   STR,  "error: bad argument type"},
    };
    for (const FetchCase &c : cases) {
        keep[0].value = read_text(c.args);
        std::string printed;
        std::string out = report_of([&] {
            // The fetch advances this local cursor, so after it the cursor is the rest of the list
            // and keep[0] still holds the whole.
            Node *cursor = keep[0].value;
            Node *arg = c.type == FREE ? next_arg(&cursor) : next_arg_of_type(c.type, &cursor);
            printed = print_text(arg) + " " + print_text(cursor);
        });
        // On success the report starts with the marker and the printed pair is compared; otherwise
        // the report is, without its final newline, which the table leaves out.
        std::string got = out.rfind("no error: ", 0) == 0 ? printed : out.substr(0, out.size() - 1);
        EXPECT_EQ(got, c.expected) << c.args;
    }
}

// Only a null rest is accepted. The rest need not be a list to be refused: a bare integer is too
// many arguments as well.
TEST_F(ArgsTest, NoMoreArgsRefusesAnyRest) {
    EXPECT_EQ(report_of([] { no_more_args(nullptr); }), "no error: ");
    keep[0].value = new_int(1);
    EXPECT_EQ(report_of([&] { no_more_args(keep[0].value); }), "error: too many arguments\n");
}

// The first fetch turns v into 12 and leaves (:k), which the second refuses as the end of the
// arguments; printed still holds 12, so the error came from the second fetch.
TEST_F(ArgsTest, EvalNextArgEvaluatesAndRefusesKeywordForms) {
    eval_text("(setq v 12)");
    keep[0].value = read_text("(v :k)");
    std::string printed;
    EXPECT_EQ(report_of([&] {
                  Node *cursor = keep[0].value;
                  printed = print_text(eval_next_arg_of_type(INT, &cursor));
                  eval_next_arg(&cursor);
              }),
              "error: too few arguments\n");
    EXPECT_EQ(printed, "12");
    keep[0].value = read_text("(v)");
    EXPECT_EQ(report_of([&] {
                  Node *cursor = keep[0].value;
                  // The type is checked on the value, not on the form: v yields 12, which is no
                  // STR.
                  eval_next_arg_of_type(STR, &cursor);
              }),
              "error: bad argument type\n");
}

struct KeywordCase {
    const char *args;
    const char *expected; // test, polarity and rest; or the report
};

// With no keyword the test is the value of eql and the polarity is true; :test-not turns it false.
// Only one pair is taken, so a second :test stays in the rest.
TEST_F(ArgsTest, KeywordPairTable) {
    // The values are symbols, so the printed result tells the default test from an evaluated
    // argument by name.
    eval_text("(setq eql 'default-test) (setq my-test 'evaluated)");
    const KeywordCase cases[] = {
        {"",                               "default-test t nil"                  },
        {":test my-test",                  "evaluated t nil"                     },
        {":test-not my-test",              "evaluated nil nil"                   },
        {":test (lambda (a b) a) :test x", "(lambda (a b) a) t (:test x)"        },
        {":test",                          "error: no value for keyword argument"},
        {":key my-test",                   "error: expecting :test or :test-not" },
        {"x",                              "error: expecting :test or :test-not" },
    };
    for (const KeywordCase &c : cases) {
        keep[0].value = read_text(std::string("(") + c.args + ")");
        std::string printed;
        std::string out = report_of([&] {
            Node *cursor = keep[0].value;
            Node *test = nullptr;
            bool polarity = false;
            test_keyword_args(&cursor, &test, &polarity);
            printed = print_text(test) + (polarity ? " t " : " nil ") + print_text(cursor);
        });
        std::string got = out.rfind("no error: ", 0) == 0 ? printed : out.substr(0, out.size() - 1);
        EXPECT_EQ(got, c.expected) << c.args;
    }
}

TEST_F(ArgsTest, ApplyTestPassesItemThenElement) {
    keep[0].value = read_text("(lambda (item element) element)");
    keep[1].value = read_text("(lambda (item element) (set 'seen item))");
    bool results[3] = {};
    std::string out = report_of([&] {
        // The first function returns its second argument, so swapping the two would make
        // results[1] true, since the item i is non-nil in both calls.
        results[0] = apply_test(sym("i"), sym("e"), keep[0].value);
        results[1] = apply_test(sym("i"), nullptr, keep[0].value);
        results[2] = apply_test(sym("first"), nullptr, keep[1].value);
    });
    EXPECT_EQ(out, "no error: ");
    EXPECT_TRUE(results[0]);
    EXPECT_FALSE(results[1]);
    EXPECT_TRUE(results[2]);
    EXPECT_EQ(sym("seen")->value, sym("first"));
    EXPECT_EQ(report_of([] { apply_test(nullptr, nullptr, intern("quote", 0)->value); }),
              "error: bad function\n");
}

} // namespace
} // namespace orvel
