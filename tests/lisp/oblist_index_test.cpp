// Interning through the oblist index: whatever a program does to the oblist, every name gives what
// the walk of the list from its head gives (the same symbol found, a new symbol linked after the
// same member).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_failure.h"
#include "interp_fixture.h"

namespace orvel {
namespace {

class OblistIndexTest : public InterpTest {
  protected:
    static Node *nthcdr_of(Node *list, int n) {
        while (n-- > 0)
            list = list->cdr;
        return list;
    }

    void TearDown() override {
        fail_allocations_from(0);
        InterpTest::TearDown();
    }

    // What the walk from the head of *oblist* (a proper list of symbols in
    // these tests) gives for name: the member found, or NIL, the cons a new
    // symbol goes after (NIL: it becomes the head) and the one it goes
    // before (NIL: it ends the list).
    struct Walk {
        Node *found = nullptr;
        Node *before = nullptr;
        Node *at = nullptr;
    };
    static Walk walk(const char *name) {
        Walk result;
        for (result.at = oblist_symbol->value; is_cons(result.at);
             result.before = result.at, result.at = result.at->cdr) {
            if (!is_symbol(result.at->car))
                continue;
            int order = std::strcmp(symbol_name(result.at->car), name);
            if (order == 0)
                result.found = result.at->car;
            if (order >= 0)
                break;
        }
        return result;
    }

    // Interns each name and compares with the walk made just before.
    static void expect_walk_results(const std::vector<std::string> &names, const char *when) {
        for (const std::string &name : names) {
            Walk expected = walk(name.c_str());
            Node *symbol = intern(name.c_str(), STRING_OWNED);
            if (expected.found) {
                EXPECT_EQ(symbol, expected.found) << when << ": " << name;
                continue;
            }
            Node *linked = expected.before ? expected.before->cdr : oblist_symbol->value;
            ASSERT_TRUE(is_cons(linked)) << when << ": " << name;
            EXPECT_EQ(linked->car, symbol) << when << ": " << name;
            EXPECT_EQ(linked->cdr, expected.at) << when << ": " << name;
            EXPECT_STREQ(symbol_name(symbol), name.c_str()) << when;
        }
    }
};

// Names on both sides of every change the table below makes, found and new.
const std::vector<std::string> probe_names = {
    "",      "!",   "*oblist*", "car",   "cerror",    "chr",     "cdr", "cdr-x", "cons", "holder",
    "quote", "zzz", "~~~",      "~~~~a", "brand-new", "Capital", "car", "cdr",   "~~~",
};

struct OblistChange {
    const char *prepare; // names interned while the oblist is intact
    const char *change;
};

// One way of changing the oblist per case, made after interning has built
// the index for the list it changes.
class OblistChangeTest : public OblistIndexTest,
                         public ::testing::WithParamInterface<OblistChange> {};

TEST_P(OblistChangeTest, InterningGivesTheWalksResult) {
    eval_text(GetParam().prepare);
    expect_walk_results({"car", "cdr", "brand-new-1"}, "before");
    EXPECT_NE(eval_text(GetParam().change).rfind("error: ", 0), 0u);
    expect_walk_results(probe_names, "after");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryWay, OblistChangeTest, ::testing::Values(
    // Another value in *oblist*: a sorted list, an unsorted one, the empty list.
    OblistChange{"nil", "(setq *oblist* (list 'cdr 'quote))"},
    OblistChange{"nil", "(setq *oblist* (list 'quote 'cdr 'car))"},
    OblistChange{"nil", "(setq *oblist* nil)"},
    // Stores into its conses.
    OblistChange{"nil", "(rplacd (member 'car *oblist*) nil)"},
    OblistChange{"nil", "(rplaca (member 'car *oblist*) 'zzz)"},
    OblistChange{"nil", "(rplaca (member 'cdr *oblist*) (make-symbol \"cdr\"))"},
    OblistChange{"nil", "(setf (car (member 'car *oblist*)) 'quote)"},
    OblistChange{"nil", "(setf (cdr (member 'car *oblist*)) (list 'cdr-x))"},
    OblistChange{"nil", "(nconc (last *oblist*) (list (make-symbol \"~~~\")))"},
    OblistChange{"nil", "(nconc (last *oblist*) (list (make-symbol \"!\")))"},
    OblistChange{"nil", "(delete 'cdr *oblist*)"},
    // Members that are not symbols and an end that is not nil: passed over
    // and kept.
    OblistChange{"nil", "(rplaca (member 'car *oblist*) nil)"},
    OblistChange{"nil", "(rplaca (member 'car *oblist*) 5)"},
    OblistChange{"nil", "(rplaca (member 'car *oblist*) \"car\")"},
    OblistChange{"nil", "(rplacd (last *oblist*) 5)"},
    // A property list made of the oblist's conses from cdr on, read as pairs
    // (cdr cdr-x) (m1 m2) ...: a value replaced, the second pair removed.
    OblistChange{"'(holder cdr-x zzz)",
                 "(setf (symbol-plist 'holder) (member 'cdr *oblist*)) (setf (get 'holder 'cdr) 'zzz)"},
    OblistChange{"'(holder cdr-x zzz v)",
                 "(setf (symbol-plist 'holder) (member 'cdr *oblist*)) (setq v 'zzz)"
                 "(setf (get 'holder 'cdr) v)"},
    OblistChange{"'(holder cdr-x zzz)",
                 "(setf (symbol-plist 'holder) (member 'cdr *oblist*))"
                 "(remprop 'holder (car (cddr (member 'cdr *oblist*))))"}));
// clang-format on

// A binding of *oblist* ends and interning goes on in the table, which kept
// every symbol entered while the binding held another list.
TEST_F(OblistIndexTest, ABindingOfTheOblistEndsWithTheTableIntact) {
    EXPECT_EQ(eval_text("(let ((*oblist* (list 'cdr 'quote)))"
                        "  (list (eq (intern \"car\") 'car) (eq (intern \"quote\") 'quote)"
                        "        (length *oblist*)))"),
              "(nil t 3)");
    EXPECT_EQ(intern_static("car"), car_symbol);
    expect_walk_results(probe_names, "after the binding");
}

// While *oblist* holds no list of symbols, names go to the own table, whose
// index serves them; the value is left alone.
TEST_F(OblistIndexTest, AnOblistValueThatIsNoListLeavesTheTableIndexed) {
    keep[0].value = oblist_symbol->value = new_int(7);
    Node *first = intern_static("!first");
    Node *later = intern_static("zzz-later");
    EXPECT_EQ(intern_static("!first"), first);
    EXPECT_EQ(intern_static("zzz-later"), later);
    EXPECT_EQ(intern_static("car"), car_symbol);
    EXPECT_EQ(oblist_symbol->value, keep[0].value);
    oblist_symbol->value = symbol_table;
    EXPECT_EQ(symbol_table->car, first); // the table kept its first cons
    expect_walk_results(probe_names, "table again");
}

// A list the index described is dropped and collected, and a list made of
// the same conses is put in *oblist* with no interning in between: the
// collection has made the index stale, so the new list is walked.
TEST_F(OblistIndexTest, ACollectionAfterTheOblistIsDetachedDropsTheIndex) {
    without_stress();
    keep[0].value = new_cons(quote_symbol, nullptr);
    keep[0].value = new_cons(car_symbol, keep[0].value);
    oblist_symbol->value = keep[0].value;
    EXPECT_EQ(intern_static("car"), car_symbol); // the index now describes it
    Node *head = oblist_symbol->value;
    oblist_symbol->value = symbol_table;
    keep[0].value = nullptr;
    collect_garbage();
    // Conses are taken until the old head comes round again.
    keep[1].value = nullptr;
    Node *reused = nullptr;
    for (long i = 0; i < node_count && !reused; ++i) {
        Node *cons = new_cons(nullptr, keep[1].value);
        keep[1].value = cons;
        if (cons == head)
            reused = cons;
    }
    ASSERT_EQ(reused, head);
    Node *other = make_symbol("cdr", STRING_STATIC);
    reused->car = other;
    reused->cdr = nullptr;
    keep[2].value = reused;
    oblist_symbol->value = reused;
    EXPECT_EQ(intern_static("cdr"), other);
    expect_walk_results(probe_names, "reused head");
}

// The table mixes start-up conses, marked in every collection, with the
// heap conses of a program's symbols, which the check after marking looks
// at: one cut out of the list by a plain store (no set_cdr), the one entered
// through the index as well as one the index was built over, is found
// unmarked and the index is dropped before the sweep frees it.
TEST_F(OblistIndexTest, AHeapConsCutOutOfTheTableByAPlainStoreDropsTheIndex) {
    without_stress();
    for (const char *name : {"cdr-x", "holder"}) {
        SCOPED_TRACE(name);
        Node *symbol = intern(name, STRING_OWNED);
        if (std::strcmp(name, "holder") == 0) {
            // The index is built afresh over the table as it is now.
            oblist_symbol->value = nullptr;
            intern("car", 0);
            oblist_symbol->value = symbol_table;
        }
        EXPECT_EQ(intern(name, STRING_OWNED), symbol); // the index describes the table
        Node *before = symbol_table;
        while (before->cdr && before->cdr->car != symbol)
            before = before->cdr;
        ASSERT_NE(before->cdr, nullptr);
        before->cdr = before->cdr->cdr;
        collect_garbage();
        for (int i = 0; i < 2000; ++i) // the freed nodes are taken again
            new_cons(nullptr, nullptr);
        expect_walk_results(probe_names, name);
    }
}

// When the index cannot be had (a list longer than its vector, no memory to
// grow it), intern walks the list and still succeeds; the index is built
// once memory can be had again.
TEST_F(OblistIndexTest, NoMemoryForTheIndexFallsBackToTheWalk) {
    without_stress();
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "s%05d", i);
        names.emplace_back(name);
    }
    // A sorted list of uninterned symbols, built from its end.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        keep[1].value = make_symbol(name->c_str(), STRING_OWNED);
        keep[0].value = new_cons(keep[1].value, keep[0].value);
    }
    Node *list = oblist_symbol->value = keep[0].value;
    Node *middle = nthcdr_of(list, 1500)->car;
    fail_allocations_from(1);
    EXPECT_EQ(intern_static("s01500"), middle);
    Node *fresh = intern_static("s01500x");
    fail_allocations_from(0);
    EXPECT_EQ(nthcdr_of(list, 1501)->car, fresh);
    EXPECT_EQ(intern_static("s01500"), middle);
    EXPECT_EQ(intern_static("s01500x"), fresh);
    expect_walk_results({"s00000", "s02999", "s03000", "a", "s01500y", "s01500x"}, "memory again");
}

} // namespace
} // namespace orvel
