// Symbols: interning and oblist order, keywords, property lists and the equality relations.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "heap_fixture.h"

namespace orvel {
namespace {

// Checks how names become symbol nodes, in what order the list in *oblist* keeps them, how
// property lists change, and which values eq, eql and equal hold for. The fixture adds a walk that
// turns that list into plain strings, so order and duplicates can be tested with the standard
// library. Tests that point oblist_symbol->value elsewhere set it back to symbol_table before they
// look up the interpreter's own symbols again. Nodes needed across several steps are held in the
// keep slots.
class SymbolTest : public HeapTest {
  protected:
    std::vector<std::string> oblist_names() {
        std::vector<std::string> names;
        // The walk stops at a null cdr and takes each car for a symbol, so it needs a proper list.
        // The test that stores circular and malformed values calls it after putting symbol_table
        // back.
        for (Node *cell = oblist_symbol->value; cell; cell = cell->cdr)
            names.emplace_back(symbol_name(cell->car));
        return names;
    }
};

TEST_F(SymbolTest, NilIsNeverASymbol) {
    // The null pointer stands for nil, so both ways of interning and the reader must give null
    // instead of making a node with that name.
    EXPECT_EQ(intern("nil", STRING_OWNED), nullptr);
    EXPECT_EQ(intern_static("nil"), nullptr);
    EXPECT_EQ(read_text("nil"), nullptr);
    EXPECT_EQ(read_text("()"), nullptr);
}

TEST_F(SymbolTest, InterningTwiceGivesTheSameNodeAndCaseMatters) {
    Node *abc = intern("abc", STRING_OWNED);
    EXPECT_EQ(intern("abc", STRING_OWNED), abc);
    EXPECT_EQ(intern_static("abc"), abc);
    Node *upper = intern("ABC", STRING_OWNED);
    EXPECT_NE(upper, abc);
    std::vector<std::string> names = oblist_names();
    auto position = [&](const char *name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<long>(i);
        return -1L;
    };
    // 'A' is byte 65 and 'a' is 97, so the upper-case name sorts first.
    EXPECT_LT(position("ABC"), position("abc"));
}

TEST_F(SymbolTest, OblistIsSortedByUnsignedBytes) {
    // Names that share their first four bytes, or end within them, and bytes
    // above 127 in each place.
    const char *given[] = {"zeta",  "ab",     "abc",   "a",         "Zed",      "\xe9t\xe9",
                           "*x*",   "123abc", "abcd",  "abcde",     "abcd\x80", "abce",
                           "abcdz", "ab\xff", "abcdd", "\xe9t\xe9s"};
    std::vector<Node *> made;
    for (const char *name : given)
        made.push_back(intern(name, STRING_OWNED));
    // Looks each name up again once the whole set is in. A lookup that ordered two names
    // differently from the insertion would miss the existing node and return a new one.
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(intern(given[i], STRING_OWNED), made[i]) << given[i];
    std::vector<std::string> names = oblist_names();
    // strcmp compares bytes as unsigned, and the strict "< 0" also fails on a name listed twice.
    // For example "abcd\x80" must follow "abcdz", since 128 > 122; with signed bytes it would come
    // before.
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(std::strcmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
    EXPECT_EQ(oblist_symbol->value->cdr != nullptr, true);
    bool has_oblist = false;
    for (const std::string &name : names)
        has_oblist |= name == "*oblist*";
    EXPECT_TRUE(has_oblist);
    // 0xe9 is 233, above any ASCII first byte, and the name with the extra "s" sorts after its own
    // prefix.
    EXPECT_EQ(names.back(), "\xe9t\xe9s");
}

TEST_F(SymbolTest, KeywordsEvaluateToThemselvesOthersStartUnbound) {
    Node *keyword = intern(":key", STRING_OWNED);
    EXPECT_EQ(keyword->value, keyword);
    Node *plain = intern("plain", STRING_OWNED);
    // Unbound is a marker node and not null, because null is nil, a value a variable may really
    // have.
    EXPECT_EQ(plain->value, unbound_marker);
    // The leading colon alone makes the value point to the symbol itself; this one is not
    // interned.
    Node *loose = make_symbol(":loose", STRING_OWNED);
    EXPECT_EQ(loose->value, loose);
    EXPECT_EQ(make_symbol("x", STRING_STATIC)->value, unbound_marker);
    EXPECT_TRUE(is_keyword(keyword));
    EXPECT_FALSE(is_keyword(plain));
}

TEST_F(SymbolTest, MadeSymbolsAreNotInterned) {
    // make_symbol does not enter the name in the table, so the intern below finds nothing and
    // makes a second node with the same name.
    keep[0].value = make_symbol("fresh", STRING_OWNED);
    EXPECT_NE(intern("fresh", STRING_OWNED), keep[0].value);
    EXPECT_STREQ(symbol_name(keep[0].value), "fresh");
    // The car of sym_info is the string node of the name; its cdr is the property list used
    // further down.
    EXPECT_EQ(keep[0].value->sym_info->car->string_kind, STRING_OWNED);
    EXPECT_EQ(intern_static("static-name")->sym_info->car->string_kind, STRING_STATIC);
}

TEST_F(SymbolTest, StartupSymbolsAndTheirValues) {
    EXPECT_EQ(true_symbol->value, true_symbol);
    EXPECT_EQ(unbound_marker->value, unbound_marker);
    EXPECT_EQ(breakenable_symbol->value, true_symbol);
    // Bound to nil, which is different from holding unbound_marker.
    EXPECT_EQ(evalhook_symbol->value, nullptr);
    EXPECT_EQ(tracelimit_symbol->value, nullptr);
    ASSERT_TRUE(is_fptr(standard_input_symbol->value));
    EXPECT_EQ(standard_input_symbol->value->file, stdin);
    EXPECT_EQ(standard_output_symbol->value->file, stdout);
    EXPECT_EQ(test_keyword->value, test_keyword);
    EXPECT_EQ(quote_symbol, intern_static("quote"));
    // The empty entry fills index 0, so that a tag can be used directly as the index. The names
    // must stand in the order of the tags from SUBR to FPTR.
    const char *type_names[] = {"", "SUBR", "FSUBR", "LIST", "SYM", "INT", "STR", "OBJ", "FPTR"};
    for (int tag = SUBR; tag <= FPTR; ++tag)
        EXPECT_STREQ(symbol_name(type_symbols[tag]), type_names[tag]);
    // The type symbol is the upper-case "LIST", a different node from the function name.
    EXPECT_NE(type_symbols[LIST], intern_static("list"));
}

// Whatever *oblist* holds, interning neither follows a value that is not a
// proper list of symbols nor loses a symbol: a name interned before is found
// again, a new one goes to the interpreter's own table.
TEST_F(SymbolTest, OblistValueThatIsNotASymbolListIsNeverFollowed) {
    Node *known = intern_static("known");
    keep[0].value = new_cons(known, nullptr);
    keep[0].value->cdr = keep[0].value; // a circular list
    auto make_value = [&](int row) -> Node * {
        switch (row) {
        case 0: return new_int(5);
        case 1: return new_string("text");
        // Rows 2 and 3 begin like a good list: the first ends in a symbol instead of null, the
        // second has an integer as its second element. Looking at the first cell is not enough to
        // reject them.
        case 2: return new_cons(known, known);
        case 3: return new_cons(known, new_cons(new_int(1), nullptr));
        case 4: return keep[0].value;
        default: return unbound_marker;
        }
    };
    for (int row = 0; row < 6; ++row) {
        Node *value = keep[1].value = make_value(row);
        oblist_symbol->value = value;
        EXPECT_EQ(intern_static("known"), known);
        // Row 0 creates this symbol and the later rows must find it again, although a different
        // bad value is in place each time. The count of 1 at the end proves it.
        Node *fresh = intern("fresh-name", STRING_OWNED);
        EXPECT_EQ(intern("fresh-name", STRING_OWNED), fresh);
        // Interning must leave the stored value as it is, so the new name cannot have been put in
        // front of it.
        EXPECT_EQ(oblist_symbol->value, value);
    }
    oblist_symbol->value = symbol_table;
    EXPECT_EQ(intern_static("fresh-name")->tag, SYM);
    std::vector<std::string> names = oblist_names();
    // std::string also compares bytes as unsigned, the order of the table. is_sorted accepts equal
    // neighbours, hence the separate count.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), "fresh-name"), 1);
}

// A proper list of symbols put in *oblist* is the list interning walks and
// extends; the own table keeps its symbols meanwhile.
TEST_F(SymbolTest, OblistSetToASymbolListIsWalkedAndExtended) {
    Node *car = intern_static("car");
    keep[0].value = new_cons(car, nullptr);
    oblist_symbol->value = keep[0].value;
    EXPECT_EQ(intern_static("car"), car);
    Node *alpha = intern_static("alpha");
    // "alpha" sorts before "car", so its cell becomes the new head and the old list follows as its
    // tail, unchanged.
    EXPECT_EQ(oblist_symbol->value->car, alpha);
    EXPECT_EQ(oblist_symbol->value->cdr, keep[0].value);
    EXPECT_NE(intern_static("quote"), quote_symbol); // not in this list
    oblist_symbol->value = symbol_table;
    // The second "quote" went into the temporary list, so the own table still leads to the startup
    // node.
    EXPECT_EQ(intern_static("quote"), quote_symbol);
}

// The symbols the interpreter holds handles to survive a collection while
// *oblist* is empty.
TEST_F(SymbolTest, HandledSymbolsSurviveACollectionWithAnEmptyOblist) {
    without_stress();
    oblist_symbol->value = nullptr;
    for (int i = 0; i < 3000; ++i)
        new_cons(nullptr, nullptr); // garbage that reuses every freed node
    collect_garbage();
    EXPECT_TRUE(verify_heap());
    // Stops the test here if the node was reused for something else, before its name is read
    // through it.
    ASSERT_TRUE(is_symbol(quote_symbol));
    EXPECT_STREQ(symbol_name(quote_symbol), "quote");
    EXPECT_STREQ(symbol_name(standard_input_symbol), "*standard-input*");
    // The value must survive along with the symbol, here the node that wraps the file.
    EXPECT_TRUE(is_fptr(standard_input_symbol->value));
    EXPECT_STREQ(symbol_name(type_symbols[FPTR]), "FPTR");
    EXPECT_EQ(unbound_marker->value, unbound_marker);
    oblist_symbol->value = symbol_table;
    EXPECT_EQ(intern_static("quote"), quote_symbol);
}

// The property list is flat, indicator and value by turns. put_property takes the value before the
// indicator, so the first call below stores 1 under a.
TEST_F(SymbolTest, PropertyListPutsNewPairsInFrontAndReplacesInPlace) {
    keep[0].value = make_symbol("s", STRING_OWNED);
    Node *s = keep[0].value;
    Node *a = intern_static("a");
    Node *b = intern_static("b");
    put_property(s, new_int(1), a);
    put_property(s, new_int(2), b);
    EXPECT_EQ(print_text(s->sym_info->cdr, true), "(b 2 a 1)");
    // The indicator is already there, so its value changes where it stands and the pair does not
    // move to the front.
    put_property(s, new_int(3), a);
    EXPECT_EQ(print_text(s->sym_info->cdr, true), "(b 2 a 3)");
    EXPECT_EQ(get_property(s, a)->int_value, 3);
    put_property(s, nullptr, b);
    EXPECT_EQ(get_property(s, b), nullptr);
    // A stored nil and a missing property both read as null through get_property; find_property
    // tells them apart.
    EXPECT_NE(find_property(s, b), nullptr);
    EXPECT_EQ(get_property(s, intern_static("absent")), nullptr);
    EXPECT_EQ(find_property(s, intern_static("absent")), nullptr);
}

TEST_F(SymbolTest, RemovePropertyRemovesEveryPairOfTheIndicator) {
    // The rows remove a pair from the middle, the front and the end, then two neighbouring pairs
    // at the front and at the end. After the first "a" pair goes, the pair that takes its place
    // must be examined too.
    struct Row {
        const char *plist;
        const char *indicator;
        const char *after;
    } rows[] = {
        {"(a 1 b 2 c 3)", "b", "(a 1 c 3)"},
        {"(a 1 b 2 c 3)", "a", "(b 2 c 3)"},
        {"(a 1 b 2 c 3)", "c", "(a 1 b 2)"},
        {"(a 1 a 2 b 3)", "a", "(b 3)"    },
        {"(b 1 a 2 a 3)", "a", "(b 1)"    },
        {"(a 1 b 2)",     "z", "(a 1 b 2)"},
        {"(a 1 b)",       "b", "(a 1 b)"  }, // a malformed tail ends the walk
    };
    keep[0].value = make_symbol("s", STRING_OWNED);
    for (const Row &row : rows) {
        // The list is set directly because put_property would replace the value of a repeated
        // indicator and could not build "(a 1 a 2 b 3)".
        keep[0].value->sym_info->cdr = read_text(row.plist);
        remove_property(keep[0].value, intern_static(row.indicator));
        EXPECT_EQ(print_text(keep[0].value->sym_info->cdr, true), row.after) << row.plist;
    }
}

TEST_F(SymbolTest, EqualityRelations) {
    // eql compares integers and strings by content but lists by identity; equal also descends into
    // both halves of a cons. Symbols pass both because the reader interns them to one node.
    struct Row {
        const char *a;
        const char *b;
        bool eql, equal;
    } rows[] = {
        {"1",             "1",             true,  true },
        {"1",             "2",             false, false},
        {"\"a\"",         "\"a\"",         true,  true },
        {"\"a\"",         "\"b\"",         false, false},
        {"(1 \"a\" (b))", "(1 \"a\" (b))", false, true },
        {"(1 (2 \"s\"))", "(1 (2 \"s\"))", false, true },
        {"(1 2)",         "(1 2 3)",       false, false},
        {"(1 . 2)",       "(1 . 2)",       false, true },
        {"(1 . 2)",       "(1 2)",         false, false},
        {"a",             "a",             true,  true },
        {"1",             "\"1\"",         false, false},
    };
    for (const Row &row : rows) {
        keep[0].value = read_text(row.a);
        keep[1].value = read_text(row.b);
        // The expected eq result is taken from the pointers themselves, so the table need not say
        // whether two reads share a node.
        bool same_node = keep[0].value == keep[1].value;
        EXPECT_EQ(is_eq(keep[0].value, keep[1].value), same_node) << row.a;
        EXPECT_EQ(is_eql(keep[0].value, keep[1].value), row.eql) << row.a << " " << row.b;
        EXPECT_EQ(is_equal(keep[0].value, keep[1].value), row.equal) << row.a << " " << row.b;
    }
    EXPECT_TRUE(is_eq(nullptr, nullptr));
    EXPECT_TRUE(is_equal(nullptr, nullptr));
    // Two calls make two nodes, so equal integers are not eq.
    keep[0].value = new_int(5);
    keep[1].value = new_int(5);
    EXPECT_FALSE(is_eq(keep[0].value, keep[1].value));
}

TEST_F(SymbolTest, EqualOnLongAndDeepData) {
    without_stress();
    // Both lists hold the same numbers in separate cells, so equal has to go through the whole
    // length to answer true.
    for (int i = 0; i < 100000; ++i) {
        keep[0].value = new_cons(new_int(i), keep[0].value);
        keep[1].value = new_cons(new_int(i), keep[1].value);
    }
    EXPECT_TRUE(is_equal(keep[0].value, keep[1].value));
    // Nested in the car far deeper than the native stack allows.
    segment_size = 100000;
    for (int i = 0; i < 1000000; ++i) {
        keep[2].value = new_cons(keep[2].value, nullptr);
        keep[3].value = new_cons(keep[3].value, nullptr);
    }
    // Comparing this nesting must end in a reported error and not in a crash of the test program.
    EXPECT_EQ(report_of([this] { is_equal(keep[2].value, keep[3].value); }),
              "error: stack overflow\n");
}

} // namespace
} // namespace orvel
