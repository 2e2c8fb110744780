// Table space, string space and the symbol tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "scan_fixture.h"
#include "syntax/tree.h"

namespace {

// Writes a text with its zero byte at the free position and interns it.
uint16_t intern(const char *text, int length = -1) {
    // Without an explicit length the text is measured up to its first zero byte, plus one for that
    // byte. A text with zeros inside must pass its own length, again counting the final zero:
    // "a\0b" is 4.
    if (length < 0)
        length = static_cast<int>(std::strlen(text)) + 1;
    // The bytes go in at string_free without moving it, because intern_text receives only a length
    // and takes the text from that spot. Nothing else may write to string space between the copy
    // and the call.
    std::memcpy(string_base + string_free, text, length);
    return intern_text(length);
}

class TablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        current_file = "t.gex";
        token_line = 7;
        reset_for_file();
        // The counters are globals shared by all tests in the process, and the install cases
        // compare them with absolute numbers.
        error_count = warning_count = decl_error_count = 0;
    }
    void TearDown() override { current_file = nullptr; }
};

TEST_F(TablesTest, EqualTextsShareOnePosition) {
    uint16_t a = intern("count");
    uint16_t b = intern("other");
    EXPECT_EQ(intern("count"), a);
    EXPECT_NE(a, b);
    // Taken after both texts are stored, so any growth could come only from the repeated "count"
    // below.
    uint32_t used = string_free;
    intern("count");
    EXPECT_EQ(string_free, used); // a repeated text takes no space
}

// The bytes of both texts add up to 195 (97 + 98), so a hash made from the byte sum would put them
// in one bucket. Only comparing the bytes themselves keeps them apart.
TEST_F(TablesTest, SameByteSumDifferentTextsAreBothKept) {
    uint16_t ab = intern("ab");
    uint16_t ba = intern("ba");
    EXPECT_NE(ab, ba);
    EXPECT_EQ(intern("ab"), ab);
    EXPECT_EQ(intern("ba"), ba);
}

// A comparison that stopped at the first zero byte would take all four texts for "a". Their
// lengths are 4, 4, 2 and 3, and the first two differ only in the byte after the inner zero.
TEST_F(TablesTest, TextsWithZeroBytesAreComparedByLength) {
    uint16_t a0b = intern("a\0b", 4);
    uint16_t a0c = intern("a\0c", 4);
    uint16_t a = intern("a", 2);
    uint16_t a0 = intern("a\0", 3);
    EXPECT_NE(a0b, a0c);
    EXPECT_NE(a, a0);
    EXPECT_EQ(intern("a\0b", 4), a0b);
}

TEST_F(TablesTest, NextSourceStartsEmpty) {
    intern("first");
    uint16_t second = intern("second");
    reset_for_file();
    EXPECT_EQ(string_free, 0u);
    // Position 0 is a valid text position, given to the first text after a reset. Before the reset
    // "first" held it, so "second" had to lie further on.
    EXPECT_EQ(intern("second"), 0);
    EXPECT_NE(second, 0);
}

// The result 0 means the text is no keyword. Case counts, so "Pos" is not found though "pos" is
// number 15.
TEST_F(TablesTest, KeywordNumbers) {
    EXPECT_EQ(keyword_number(intern("pos")), 15);
    EXPECT_EQ(keyword_number(intern("options")), 23);
    EXPECT_EQ(keyword_number(intern("ascii")), 1);
    EXPECT_EQ(keyword_number(intern("fail")), 7);
    EXPECT_EQ(keyword_number(intern("foo")), 0);
    EXPECT_EQ(keyword_number(intern("Pos")), 0);
}

TEST_F(TablesTest, EnterKeepsIndicesInOrderOfCreation) {
    uint16_t x = intern("x"), y = intern("y");
    EXPECT_EQ(enter_local(x, 0), 0);
    EXPECT_EQ(enter_local(y, SYM_LOCAL), 1);
    // Entering a name again returns its old index, and the flags argument is then ignored: x keeps
    // 0 rather than SYM_STATIC.
    EXPECT_EQ(enter_local(x, SYM_STATIC), 0);
    EXPECT_EQ(local_table[0].flags, 0); // an existing entry keeps its flags
    EXPECT_EQ(local_count, 2);
    uint16_t one = intern("1");
    EXPECT_EQ(enter_constant(one, LIT_INT, 0), 0);
    // A constant is identified by its text position together with its literal kind, so the text
    // "1" as a string gets an entry beside the integer.
    EXPECT_EQ(enter_constant(one, LIT_STRING, 2), 1);
    EXPECT_EQ(enter_constant(one, LIT_INT, 0), 0);
    // Constants are told apart by spelling, not by value: "01" and "1" are two entries.
    EXPECT_EQ(enter_constant(intern("01"), LIT_INT, 0), 2);
    EXPECT_EQ(const_table[1].length, 2);
    reset_for_declaration();
    EXPECT_EQ(local_count, 0);
    EXPECT_EQ(const_count, 0);
    EXPECT_EQ(find_local(x), nullptr);
    // Indices start over after the reset, so y, which was local 1, is now local 0.
    EXPECT_EQ(enter_local(y, 0), 0);
}

struct InstallStep {
    const char *name;
    int flag;
    int nargs;
};
// The steps run in order against one set of tables; messages is the whole expected stderr text, so
// an empty string demands silence.
struct InstallCase {
    std::vector<InstallStep> steps;
    const char *messages;
    int errors;
    int warnings;
};

// The parameter comes through WithParamInterface because TestWithParam would bring in a second
// ::testing::Test base beside the one in TablesTest.
class InstallTable : public TablesTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallTable, ReportsRedeclarations) {
    const InstallCase &c = GetParam();
    ::testing::internal::CaptureStderr();
    for (const InstallStep &step : c.steps)
        install(intern(step.name), step.flag, step.nargs);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.messages);
    EXPECT_EQ(error_count, c.errors);
    // A redeclaration error counts in both error counters, while a mere warning leaves both at
    // zero.
    EXPECT_EQ(decl_error_count, c.errors);
    EXPECT_EQ(warning_count, c.warnings);
}

const char *inconsistent = "t.gex, line 7: \"x\": inconsistent redeclaration\n";
const char *redeclared = "t.gex, line 7: \"x\": redeclared identifier\n";

constexpr int GLOBAL_PROC = SYM_GLOBAL | SYM_PROC;
constexpr int GLOBAL_RECORD = SYM_GLOBAL | SYM_RECORD;

// The cases fix these rules: a plain global and a procedure merge silently in either order, and
// plain globals may repeat. Two definitions of one global, even identical ones, are an error. A
// repeated local or parameter is only a warning, but a name declared in two different local
// classes is an error.
INSTANTIATE_TEST_SUITE_P(
    Symtab, InstallTable,
    ::testing::Values(
        InstallCase{
            {{"x", SYM_GLOBAL, 0}, {"x", GLOBAL_PROC, 2}},
            "", 0, 0
},
        InstallCase{{{"x", GLOBAL_PROC, 2}, {"x", SYM_GLOBAL, 0}}, "", 0, 0},
        InstallCase{{{"x", GLOBAL_PROC, 0}, {"x", GLOBAL_PROC, 0}}, inconsistent, 1, 0},
        InstallCase{{{"x", GLOBAL_RECORD, 1}, {"x", GLOBAL_PROC, 0}}, inconsistent, 1, 0},
        InstallCase{{{"x", SYM_LOCAL, 0}, {"x", SYM_LOCAL, 0}}, redeclared, 0, 1},
        InstallCase{{{"x", SYM_LOCAL, 0}, {"x", SYM_STATIC, 0}}, inconsistent, 1, 0},
        InstallCase{{{"x", SYM_PARAM, 0}, {"x", SYM_LOCAL, 0}}, inconsistent, 1, 0},
        InstallCase{{{"x", SYM_PARAM, 0}, {"x", SYM_PARAM, 0}}, redeclared, 0, 1},
        InstallCase{{{"x", SYM_GLOBAL, 0}, {"x", SYM_GLOBAL, 0}}, "", 0, 0}));

TEST_F(TablesTest, GlobalThenProcedureTakesFlagsAndNargs) {
    uint16_t x = intern("x");
    install(x, SYM_GLOBAL, 0);
    // The definition fills in the existing entry instead of adding one, so global_count stays 1
    // while nargs goes from 0 to 3.
    install(x, SYM_GLOBAL | SYM_PROC, 3);
    ASSERT_EQ(global_count, 1);
    EXPECT_EQ(global_table[0].flags, GLOBAL_PROC);
    EXPECT_EQ(global_table[0].nargs, 3);
    uint16_t r = intern("r");
    install(r, SYM_GLOBAL | SYM_RECORD, 2);
    // In the opposite order the plain declaration must not wipe what the record set: the flags and
    // the 2 fields stay.
    install(r, SYM_GLOBAL, 0);
    EXPECT_EQ(global_table[1].flags, GLOBAL_RECORD);
    EXPECT_EQ(global_table[1].nargs, 2);
}

TEST_F(TablesTest, OneBucketStillFindsEverything) {
    // Whatever the bucket count, lookups walk the chain to the right entry.
    for (const char *name : {"a", "b", "c", "d", "e"})
        enter_global(intern(name), SYM_GLOBAL, 0);
    // Interning "c" again yields the same position, so entries can be matched by comparing
    // positions. The name "zz" has a text position but no global entry, hence the null result.
    EXPECT_EQ(find_global(intern("c"))->name, intern("c"));
    EXPECT_EQ(find_global(intern("zz")), nullptr);
}

// A table filled to its last entry still finds and enters again what it
// holds: only a new entry is refused (the Exhaustion cases below).
TEST_F(TablesTest, FullTablesStillFindWhatTheyHold) {
    // The limits are globals that outlive the test, so they are saved here and put back at the
    // end. The checks between are EXPECT, which carries on after a failure, so the restoring lines
    // are still reached.
    int16_t saved_local = local_entries, saved_global = global_entries, saved_const = const_entries;
    local_entries = global_entries = const_entries = 1;
    uint16_t a = intern("a"), one = intern("1");
    EXPECT_EQ(enter_local(a, SYM_LOCAL), 0);
    install(a, SYM_LOCAL, 0); // a warning, not a new entry
    EXPECT_EQ(enter_local(a, 0), 0);
    EXPECT_EQ(enter_global(a, SYM_GLOBAL, 0), 0);
    install(a, SYM_GLOBAL | SYM_PROC, 2);
    EXPECT_EQ(global_table[0].flags, SYM_GLOBAL | SYM_PROC);
    EXPECT_EQ(enter_constant(one, LIT_INT, 0), 0);
    EXPECT_EQ(enter_constant(one, LIT_INT, 0), 0);
    EXPECT_EQ(local_count + global_count + const_count, 3);
    // The same text with another literal kind is a different constant, so the lookup must not
    // return the integer entry.
    EXPECT_EQ(find_constant(one, LIT_REAL), nullptr);
    EXPECT_EQ(warning_count, 1);
    local_entries = saved_local;
    global_entries = saved_global;
    const_entries = saved_const;
}

// 100 becomes 128 and 129 becomes 256, while 1 is already a power of two. For 32767 the next
// power, 32768, exceeds a signed 16-bit number, and 16384 is expected instead. The statement runs
// in a child process, so the test program keeps its own tables and bucket counts.
TEST(TableSpace, BucketCountsRoundUpToPowersOfTwo) {
    EXPECT_EXIT(
        {
            local_buckets = 100;
            global_buckets = 129;
            const_buckets = 1;
            ident_buckets = 32767;
            allocate_tables();
            bool ok = local_buckets == 128 && global_buckets == 256 && const_buckets == 1 &&
                      ident_buckets == 16384;
            std::_Exit(ok ? 0 : 3); // the earlier tables are dropped here on purpose
        },
        ::testing::ExitedWithCode(0), "");
}

struct FatalCase {
    const char *name;
    void (*fill)();
    const char *message;
};

class Exhaustion : public ::testing::TestWithParam<FatalCase> {};

// Each fill runs in a child process, so the limits it lowers need no restoring. If fill returns,
// exit code 0 fails the test. These fatal messages take their line from source_line, unlike the
// install messages, which use token_line. The expected text is a regular expression, so a literal
// dot in it must be escaped.
TEST_P(Exhaustion, IsFatalWithItsMessage) {
    const FatalCase &c = GetParam();
    EXPECT_EXIT(
        {
            current_file = "t.gex";
            source_line = 4;
            reset_for_file();
            c.fill();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), std::string("^t.gex, line 4: ") + c.message + "\n$");
}

INSTANTIATE_TEST_SUITE_P(Symtab, Exhaustion,
                         ::testing::Values(FatalCase{"local",
                                                     [] {
                                                         local_entries = 2;
                                                         enter_local(intern("a"), 0);
                                                         enter_local(intern("b"), 0);
                                                         enter_local(intern("c"), 0);
                                                     },
                                                     "out of local symbol table space"},
                                           FatalCase{"global",
                                                     [] {
                                                         global_entries = 1;
                                                         install(intern("a"), 1, 0);
                                                         install(intern("b"), 1, 0);
                                                     },
                                                     "out of global symbol table space"},
                                           FatalCase{"constant",
                                                     [] {
                                                         const_entries = 1;
                                                         enter_constant(intern("1"), LIT_INT, 0);
                                                         // The text is the same, but the new literal kind
                                                         // needs a second entry, which the limit of 1
                                                         // refuses.
                                                         enter_constant(intern("1"), LIT_REAL, 0);
                                                     },
                                                     "out of constant table space"},
                                           FatalCase{"identifier",
                                                     [] {
                                                         ident_entries = 2;
                                                         intern("a");
                                                         intern("b");
                                                         // The repeated "a" is found and takes no entry; "c"
                                                         // is the third distinct text and goes over the limit
                                                         // of 2.
                                                         intern("a");
                                                         intern("c");
                                                     },
                                                     "out of identifier table space"},
                                           FatalCase{"tree",
                                                     [] {
                                                         tree_limit = 11;
                                                         // The node with four operands takes 7 words (kind,
                                                         // line, column and operands), the next one 3 and the
                                                         // bare one 1, which makes exactly 11. The bare node
                                                         // after them needs a twelfth word.
                                                         make_node4(NK_PROC, 1, 1, 0, 0, 0, 0);
                                                         make_node0(NK_NEXT, 1, 1);
                                                         make_bare(
                                                             NK_EMPTY); // exactly fills the space
                                                         make_bare(NK_EMPTY);
                                                     },
                                                     "out of tree space"},
                                           FatalCase{"flag", [] { install(intern("a"), 2, 0); },
                                                     "install: unrecognized symbol table flag\\."}),
                         [](const auto &info) { return std::string(info.param.name); });

// A TreeRef is the index of the node's first word. A bare node is 1 word, and the others are 3
// plus their operands, so the nodes start at 0, 1 and 4 and end at 10. Operands are numbered from
// 1.
TEST(Tree, NodesHaveTheirWordCounts) {
    reset_for_file();
    TreeRef empty = make_bare(NK_EMPTY);
    TreeRef next = make_node0(NK_NEXT, 3, 4);
    TreeRef binop = make_node3(NK_BINOP, 5, 6, 1, 2, 3);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(binop, 4);
    EXPECT_EQ(tree_words_used(), 10u);
    EXPECT_EQ(tree_kind(binop), NK_BINOP);
    EXPECT_EQ(tree_line(binop), 5);
    EXPECT_EQ(tree_column(binop), 6);
    EXPECT_EQ(tree_operand(binop, 3), 3);
    reset_tree_space();
    EXPECT_EQ(tree_words_used(), 0u);
}

TEST(LinkList, KeepsDeclarationOrderUntilCleared) {
    reset_for_file();
    add_link_name("first");
    add_link_name("second");
    ASSERT_NE(link_list, nullptr);
    EXPECT_STREQ(link_list->name, "first");
    ASSERT_NE(link_list->next, nullptr);
    EXPECT_STREQ(link_list->next->name, "second");
    EXPECT_EQ(link_list->next->next, nullptr);
    reset_for_file();
    EXPECT_EQ(link_list, nullptr);
    // Adding after a reset checks that the place for appending was reset too: the new name must
    // become the head, not hang from the old list.
    add_link_name("third");
    EXPECT_STREQ(link_list->name, "third");
    EXPECT_EQ(link_list->next, nullptr);
}

} // namespace
