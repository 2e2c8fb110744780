// Tree shapes built by the grammar actions: constructs, precedence, associativity.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "parse_fixture.h"
#include "syntax/parse_tables.h"
#include "syntax/productions.h"

namespace {

// The tree of one statement in the body of a procedure.
std::string statement_tree(const std::string &statement) {
    // A message reported in body_tree fails an EXPECT there, which doesn't stop the test, so this
    // function still runs on whatever tree comes back, even an empty one.
    std::string tree = body_tree(statement);
    // The newline that body_tree puts after the statement acts as a semicolon, so the body is a
    // statement list holding the statement and then an empty node. This frame fits exactly one
    // statement: "a" and "b" on two lines would end in " _)) end)" and be refused.
    const std::string head = "(proc p _ (slist ", tail = " _) end)";
    // The length test matters because head ends and tail begins with a space. "(proc p _ (slist _)
    // end)" has 24 characters and matches both ends by sharing one space, while head and tail need
    // 17 + 8 = 25; without the test the length in the substr below would wrap around. It also has
    // to come before the tail comparison, whose start position would wrap for a tree shorter than
    // tail.
    if (tree.compare(0, head.size(), head) != 0 || tree.size() < head.size() + tail.size() ||
        tree.compare(tree.size() - tail.size(), tail.size(), tail) != 0)
        return "unexpected: " + tree;
    // For "f()" the whole tree has 37 characters, so 37 - 17 - 8 = 12 are taken from position 17,
    // giving "(invoke f _)".
    return tree.substr(head.size(), tree.size() - head.size() - tail.size());
}

// The tree holds only the statement's own part, without the procedure and list around it, and is
// compared as exact text, so spacing counts. An underscore is how the printer shows an empty node.
struct ShapeCase {
    const char *statement;
    const char *tree;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShapeCase. It makes a failing case show its statement instead of the raw bytes of two pointers.
void PrintTo(const ShapeCase &c, std::ostream *os) {
    *os << c.statement;
}

class Shapes : public testing::TestWithParam<ShapeCase> {};

// Both suites below run through this one body. Their prefixes, Constructs and Precedence, keep the
// generated test names apart.
TEST_P(Shapes, StatementBuildsItsTree) {
    EXPECT_EQ(statement_tree(GetParam().statement), GetParam().tree);
}

// Several rows pin down choices that the source text doesn't show. Activation puts the
// co-expression first, so "x @ c" gives c and then x. Each element in p{...} gets its own create
// node, even the empty one after a trailing comma. "||x" and "|||x" give a single repalt node, not
// nested ones, and an else belongs to the nearest if.
INSTANTIATE_TEST_SUITE_P(
    Constructs, Shapes,
    testing::Values(
        ShapeCase{"f(a, b)", "(invoke f (elist a b))"}, ShapeCase{"f()", "(invoke f _)"},
        ShapeCase{"(a, b, c)", "(invoke _ (elist (elist a b) c))"}, ShapeCase{"(a)", "a"},
        ShapeCase{"()", "_"},
        ShapeCase{"p{a, b}", "(invoke p (list (elist (create a) (create b))))"},
        ShapeCase{"p{}", "(invoke p (list _))"},
        ShapeCase{"p{f(x)}", "(invoke p (list (create (invoke f x))))"},
        ShapeCase{"p{a,}", "(invoke p (list (elist (create a) (create _))))"},
        ShapeCase{"[a, b]", "(list (elist a b))"}, ShapeCase{"[]", "(list _)"},
        ShapeCase{"x @ c", "(activate @ c x)"}, ShapeCase{"@c", "(activate @ c _)"},
        ShapeCase{"x @:= c", "(activate @:= c x)"}, ShapeCase{"x[i]", "(binop [ x i)"},
        ShapeCase{"x[i:j]", "(section : x i j)"}, ShapeCase{"x[i+:j]", "(section +: x i j)"},
        ShapeCase{"x[i-:j]", "(section -: x i j)"}, ShapeCase{"x[]", "(binop [ x _)"},
        ShapeCase{"x[i][j]", "(binop [ (binop [ x i) j)"}, ShapeCase{"r.f", "(field r f)"},
        ShapeCase{"r.f.g", "(field (field r f) g)"}, ShapeCase{"&fail", "&7"},
        ShapeCase{"&pos", "&15"}, ShapeCase{"&options", "&23"},
        ShapeCase{"case x of { 1 : a; default : b }",
                  "(case x (clist (cclause 1 a) (cclause default b)))"},
        ShapeCase{"case x of { 1 : a }", "(case x (cclause 1 a))"},
        ShapeCase{"if a then b", "(if a b _)"}, ShapeCase{"if a then b else c", "(if a b c)"},
        ShapeCase{"if a then if b then c else d", "(if a (if b c d) _)"},
        ShapeCase{"if a then b & c", "(if a (conjunction & b c) _)"},
        ShapeCase{"while a", "(loop while a _)"}, ShapeCase{"while a do b", "(loop while a b)"},
        ShapeCase{"until a do b", "(loop until a b)"},
        ShapeCase{"every a do b", "(loop every a b)"},
        ShapeCase{"every a do while b do c", "(loop every a (loop while b c))"},
        ShapeCase{"repeat a", "(loop repeat a _)"}, ShapeCase{"return", "(return return _)"},
        ShapeCase{"return x", "(return return x)"}, ShapeCase{"fail", "(return fail _)"},
        ShapeCase{"suspend x", "(suspend x)"},
        ShapeCase{"every a do break", "(loop every a (break _))"},
        ShapeCase{"every a do break x", "(loop every a (break x))"},
        ShapeCase{"every a do next", "(loop every a next)"}, ShapeCase{"create x", "(create x)"},
        ShapeCase{"not x", "(not x)"}, ShapeCase{"|x", "(repalt x)"},
        ShapeCase{"||x", "(repalt x)"}, ShapeCase{"|||x", "(repalt x)"},
        ShapeCase{"-x", "(unop - x)"}, ShapeCase{"~===x", "(unop ~=== x)"},
        ShapeCase{"\\x", "(unop \\ x)"}, ShapeCase{"{a; b}", "(slist a b)"}, ShapeCase{"{a}", "a"},
        ShapeCase{"1 to 10", "(to 1 10)"}, ShapeCase{"1 to 10 by 2", "(toby 1 10 2)"},
        ShapeCase{"x := 1.5 || \"ab\" || 'cd'",
                  "(binop := x (binop || (binop || 1.5 \"ab\") 'cd'))"},
        ShapeCase{"s ? move(1)", "(scan ? s (invoke move 1))"},
        ShapeCase{"s ?:= t", "(scan ?:= s t)"}, ShapeCase{"a &:= b", "(conjunction &:= a b)"},
        ShapeCase{"a +:= b", "(augop +:= a b)"}, ShapeCase{"a :=: b", "(binop :=: a b)"},
        ShapeCase{"a <- b", "(binop <- a b)"}, ShapeCase{"a <-> b", "(binop <-> a b)"},
        ShapeCase{"x \\ 3", "(limit x 3)"}));

INSTANTIATE_TEST_SUITE_P(Precedence, Shapes,
                         testing::Values(
                             // each level binds tighter than the one before it
                             ShapeCase{"a & b ? c", "(conjunction & a (scan ? b c))"},
                             ShapeCase{"a ? b := c", "(scan ? a (binop := b c))"},
                             ShapeCase{"a := b to c", "(binop := a (to b c))"},
                             ShapeCase{"a to b | c", "(to a (alternate b c))"},
                             ShapeCase{"a | b = c", "(alternate a (binop = b c))"},
                             ShapeCase{"a = b || c", "(binop = a (binop || b c))"},
                             ShapeCase{"a || b + c", "(binop || a (binop + b c))"},
                             ShapeCase{"a + b * c", "(binop + a (binop * b c))"},
                             ShapeCase{"a * b ^ c", "(binop * a (binop ^ b c))"},
                             ShapeCase{"a ^ b \\ c", "(binop ^ a (limit b c))"},
                             ShapeCase{"a \\ -b", "(limit a (unop - b))"},
                             ShapeCase{"-a[i]", "(unop - (binop [ a i))"},
                             ShapeCase{"-f(x).g", "(unop - (field (invoke f x) g))"},
                             ShapeCase{"not a = b", "(binop = (not a) b)"},
                             ShapeCase{"a + b & c", "(conjunction & (binop + a b) c)"},
                             // associativity
                             ShapeCase{"a & b & c", "(conjunction & (conjunction & a b) c)"},
                             ShapeCase{"a ? b ? c", "(scan ? (scan ? a b) c)"},
                             ShapeCase{"a := b := c", "(binop := a (binop := b c))"},
                             ShapeCase{"a +:= b -:= c", "(augop +:= a (augop -:= b c))"},
                             ShapeCase{"a to b to c", "(to (to a b) c)"},
                             ShapeCase{"a | b | c", "(alternate a (alternate b c))"},
                             ShapeCase{"a < b < c", "(binop < (binop < a b) c)"},
                             ShapeCase{"a || b ||| c", "(binop ||| (binop || a b) c)"},
                             ShapeCase{"a - b - c", "(binop - (binop - a b) c)"},
                             ShapeCase{"a / b % c", "(binop % (binop / a b) c)"},
                             ShapeCase{"a ^ b ^ c", "(binop ^ a (binop ^ b c))"},
                             ShapeCase{"a \\ b @ c", "(activate @ c (limit a b))"},
                             ShapeCase{"- - a", "(unop - (unop - a))"},
                             ShapeCase{"not not a", "(not (not a))"}));

TEST(Trees, ProcedureParts) {
    // Declared names leave no trace in the tree; only the initial expression does, in the slot
    // before the body. The statements chain to the right and close with the empty node that
    // follows the last newline.
    ParseResult r = parse_text("procedure p(a, b)\nlocal x\nstatic y\ninitial x := 1\nx\ny\nend\n");
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.tree, "(proc p (binop := x 1) (slist x (slist y _)) end)");
}

TEST(Trees, EmptyBodyIsAnEmptyNode) {
    EXPECT_EQ(parse_text("procedure p()\nend\n").tree, "(proc p _ _ end)");
}

TEST(Trees, EmptyStatementsKeepTheirPlace) {
    // The nothing between the two semicolons becomes a list element of its own, so b sits one list
    // deeper than it would in "a;b".
    EXPECT_EQ(body_tree("a;;b"), "(proc p _ (slist a (slist _ (slist b _))) end)");
}

TEST(Trees, NodesTakeThePositionsOfTheirOperators) {
    // The line breaks after "+" and after the backslash insert no semicolon because an operand is
    // still due, so each expression spans two lines and its possible positions can be told apart.
    ParseResult r = parse_text("procedure p()\n  a  +\n b\n  x\\\n y\nend\n");
    ASSERT_EQ(r.messages, "");
    // Children are numbered from 1, and the body is the procedure's third child. Walk the tree
    // before calling parse_text again, since another parse may overwrite its words.
    TreeRef body = tree_child(last_procedure_tree, 3);
    TreeRef sum = tree_child(body, 1);
    EXPECT_EQ(tree_line(sum), 2); // at "+"
    EXPECT_EQ(tree_column(sum), 6);
    EXPECT_EQ(tree_line(body), 3); // at the semicolon inserted after b: b's line
    EXPECT_EQ(tree_column(body), 0);
    TreeRef limit = tree_child(tree_child(body, 2), 1);
    EXPECT_EQ(tree_kind(limit), NK_LIMIT);
    EXPECT_EQ(tree_line(limit), 4); // at its left operand, not at the backslash
    EXPECT_EQ(tree_column(limit), 3);
}

TEST(Trees, OperandsWithoutPositionLendTheOperators) {
    ParseResult r = parse_text("procedure p()\n  not ()\nend\n");
    ASSERT_EQ(r.messages, "");
    TreeRef not_node = tree_child(tree_child(last_procedure_tree, 3), 1);
    EXPECT_EQ(tree_kind(not_node), NK_NOT);
    EXPECT_EQ(tree_line(not_node), 2);
    // Column 3 is where "not" starts; the parenthesis would have given 7.
    EXPECT_EQ(tree_column(not_node), 3);
}

TEST(Trees, AnEmptyCoexpressionArgumentTakesTheNextTokensPosition) {
    ParseResult r = parse_text("procedure p()\n  f{ ,a}\nend\n");
    ASSERT_EQ(r.messages, "");
    ASSERT_EQ(r.tree, "(proc p _ (slist (invoke f (list (elist (create _) (create a)))) _) end)");
    // The path runs from the body to its first statement, the invoke node, and on to that node's
    // second child, the argument list. The next line goes through the elist to the create node
    // made for the empty element.
    TreeRef list = tree_child(tree_child(tree_child(last_procedure_tree, 3), 1), 2);
    TreeRef first = tree_child(tree_child(list, 1), 1);
    EXPECT_EQ(tree_kind(first), NK_CREATE);
    EXPECT_EQ(tree_line(first), 2); // at the "," that follows the empty element
    EXPECT_EQ(tree_column(first), 6);
}

TEST(Trees, InvalidKeywordStillBuildsKeywordZero) {
    ParseResult r = parse_text("procedure p()\nx := &foo\nend\n");
    // The name is rejected without syntax error recovery, so the assignment around it is still
    // built and the procedure keeps its tree.
    EXPECT_EQ(r.messages, "t.gex, line 2: \"foo\": invalid keyword\n");
    EXPECT_EQ(r.tree, "(proc p _ (slist (binop := x &0) _) end)");
}

TEST(Trees, LiteralsAndIdentifiersReceiveTableIndices) {
    ParseResult r = parse_text("procedure p(a)\nlocal b\nc := 1 + \"1\" + 1 + 01 + a + b\nend\n");
    ASSERT_EQ(r.messages, "");
    // a, b declared first; c entered when met in the body.
    ASSERT_EQ(local_count, 0); // emptied after the procedure; entries stay readable
    // Table entries follow the order of first appearance, and the flags below tell the origin:
    // parameter, local declaration, or 0 for c, which was never declared.
    EXPECT_STREQ(text_at(local_table[0].name), "a");
    EXPECT_STREQ(text_at(local_table[1].name), "b");
    EXPECT_STREQ(text_at(local_table[2].name), "c");
    EXPECT_EQ(local_table[0].flags, SYM_PARAM);
    EXPECT_EQ(local_table[1].flags, SYM_LOCAL);
    EXPECT_EQ(local_table[2].flags, 0);
    // 1, "1", 01: the second 1 reuses the first entry.
    EXPECT_STREQ(text_at(const_table[0].text), "1");
    // Entries are told apart by kind as well as spelling: the integer 1 and the string "1" share
    // their text but not an entry, and 01 gets its own although its value equals 1.
    EXPECT_EQ(const_table[0].flags, LIT_INT);
    EXPECT_EQ(const_table[1].flags, LIT_STRING);
    // The stored length of this string is one more than its single character.
    EXPECT_EQ(const_table[1].length, 2);
    EXPECT_STREQ(text_at(const_table[2].text), "01");
    EXPECT_EQ(r.tree, "(proc p _ (slist (binop := c (binop + (binop + (binop + (binop + (binop + 1 "
                      "\"1\") 1) 01) a) b)) _) end)");
}

TEST(Declarations, RecordsAndProceduresEnterTheGlobalTable) {
    ParseResult r =
        parse_text("global g, h\nrecord r(a, b)\nprocedure p(x, y, z)\nend\nglobal p\n");
    ASSERT_EQ(r.messages, "");
    // The fatal check protects the indexing below. The entries are g, h, r and p in source order;
    // the closing "global p" finds the existing entry and adds neither a fifth one nor a message.
    ASSERT_EQ(global_count, 4);
    EXPECT_STREQ(text_at(global_table[2].name), "r");
    EXPECT_EQ(global_table[2].flags, SYM_GLOBAL | SYM_RECORD);
    // For a record nargs counts the fields, for a procedure the parameters.
    EXPECT_EQ(global_table[2].nargs, 2);
    EXPECT_STREQ(text_at(global_table[3].name), "p");
    EXPECT_EQ(global_table[3].flags, SYM_GLOBAL | SYM_PROC);
    EXPECT_EQ(global_table[3].nargs, 3);
}

TEST(Declarations, FieldsAreInstalledBeforeTheRecordName) {
    // The field r is installed as a local first, so the record name r is
    // still free in the global table.
    ParseResult r = parse_text("record r(r)\n");
    EXPECT_EQ(r.messages, "");
}

TEST(Declarations, RedeclarationsAreReportedAtTheName) {
    ParseResult r = parse_text("procedure p(x, x)\nlocal y\nstatic y\nend\nprocedure p()\nend\n");
    EXPECT_EQ(r.messages, "t.gex, line 1: \"x\": redeclared identifier\n"
                          "t.gex, line 3: \"y\": inconsistent redeclaration\n"
                          "t.gex, line 5: \"p\": inconsistent redeclaration\n");
    // The two inconsistent redeclarations count as errors, while the repeated parameter is only a
    // warning, though all three print a message.
    EXPECT_EQ(r.errors, 2);
    EXPECT_EQ(r.warnings, 1);
}

TEST(Declarations, LinkNamesAreCollectedInOrder) {
    // The global file writer empties the list at the end of the source; the
    // names are checked through it in the golden cases.  Here: no errors.
    EXPECT_EQ(parse_text("link a, \"b/c\"\nlink d\n").messages, "");
}

} // namespace

namespace {

// A PASS row must have no case in action_cases.h: its reduction passes $1 on
// and makes nothing (the parser skips the call for one-symbol rows).
TEST(Productions, PassRowsHaveNoAction) {
    // The actions are called directly here, with no parser run to set up their state.
    reset_for_file();
    // The first value differs from all the others, so a reduction returning anything but $1 shows
    // up.
    const uint16_t values[6] = {1234, 2, 3, 4, 5, 6};
    for (int p = 1; p <= PRODUCTION_COUNT; p++) {
        // Action rows must be skipped, as they would treat these made-up numbers as real tree
        // references.
        if (production_table[p].kind != PRODUCTION_PASS)
            continue;
        uint32_t used = tree_words_used();
        int kind = decl_kind;
        // A row with an empty right side has no $1 to pass on and must yield the null tree.
        uint16_t expected = production_length[p] > 0 ? values[0] : TREE_NULL;
        EXPECT_EQ(reduce_action(p, values), expected) << "production " << p;
        EXPECT_EQ(tree_words_used(), used) << "production " << p;
        EXPECT_EQ(decl_kind, kind) << "production " << p;
    }
}

// Every ACTION row has exactly one case in reduce_action, under its name, and
// every PASS row none; a case naming no production cannot compile.  Read from
// the source, since a missing case would fall silently into the default.
TEST(Productions, EachActionRowHasOneCaseAndEachPassRowNone) {
    std::ifstream file(GTRAN_ACTIONS_SOURCE);
    // Stopping here gives one clear failure for an unreadable file instead of one for each action
    // row.
    ASSERT_TRUE(file) << GTRAN_ACTIONS_SOURCE;
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    for (int p = 1; p <= PRODUCTION_COUNT; p++) {
        // The colon belongs to the label so that a name that is the beginning of a longer one
        // isn't counted there. The search is plain text, so a case label has to be written with
        // exactly this spacing to be found.
        const std::string label = std::string("case PROD_") + production_table[p].name + ":";
        int cases = 0;
        for (size_t at = source.find(label); at != std::string::npos;
             at = source.find(label, at + 1))
            cases++;
        int expected = production_table[p].kind == PRODUCTION_ACTION ? 1 : 0;
        EXPECT_EQ(cases, expected) << "production " << p << " " << production_table[p].name;
    }
}

} // namespace
