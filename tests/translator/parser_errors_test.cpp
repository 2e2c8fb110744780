// Syntax errors: the message of every error context, recovery, and bad input.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "parse_fixture.h"
#include "syntax/parse_tables.h"

namespace {

struct ErrorCase {
    const char *source;
    const char *messages; // standard error, t.gex lines
};

void PrintTo(const ErrorCase &c, std::ostream *os) {
    *os << c.source;
}

// ---- declarations ----
class DeclarationErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(DeclarationErrors, ReportTheMessageOfTheirPosition) {
    ParseResult r = parse_text(GetParam().source);
    EXPECT_EQ(r.messages, GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Parser, DeclarationErrors,
    testing::Values(
        ErrorCase{"x\n",
                  "t.gex, line 1: \"x\": global, record, or procedure declaration expected\n"},
        ErrorCase{"link 3\n", "t.gex, line 1: \"3\": link list expected\n"},
        ErrorCase{"link a, 3\n", "t.gex, line 1: \"3\": missing link file name\n"},
        ErrorCase{"global 3\n", "t.gex, line 1: \"3\": invalid global declaration\n"},
        ErrorCase{"global a, 3\n", "t.gex, line 1: \"3\": missing identifier\n"},
        ErrorCase{"record (a)\n", "t.gex, line 1: \"(\": missing record name\n"},
        ErrorCase{"record r a\n",
                  "t.gex, line 1: \"a\": missing field list in record declaration\n"},
        ErrorCase{"record r(a b)\n", "t.gex, line 1: \"b\": missing right parenthesis\n"},
        ErrorCase{"procedure (a)\nend\n", "t.gex, line 1: \"(\": missing procedure name\n"},
        ErrorCase{"procedure p a\nend\n",
                  "t.gex, line 1: \"a\": missing parameter list in procedure declaration\n"},
        ErrorCase{"procedure p(a b)\nend\n", "t.gex, line 1: \"b\": invalid argument list\n"},
        ErrorCase{"procedure p(a,)\nend\n", "t.gex, line 1: \")\": missing identifier\n"},
        ErrorCase{"procedure p() x\nend\n", "t.gex, line 1: \"x\": missing semicolon\n"},
        ErrorCase{"procedure p()\nlocal 3\nend\n",
                  "t.gex, line 2: \"3\": invalid local declaration\n"},
        ErrorCase{"procedure p()\nstatic x y\nend\n",
                  "t.gex, line 2: \"y\": invalid declaration\n"},
        ErrorCase{"procedure p()\ninitial )\nend\n",
                  "t.gex, line 2: \")\": invalid initial expression\n"},
        ErrorCase{"procedure p()\ninitial x y\nend\n",
                  "t.gex, line 2: \"y\": missing semicolon or operator\n"},
        ErrorCase{"procedure p()\nx; )\nend\n", "t.gex, line 2: \")\": missing end\n"},
        // After the first error the error production of the procedure takes
        // over; three shifted tokens later its own "end" is missing.
        ErrorCase{"procedure p() x; y; )\nend\n", "t.gex, line 1: \"x\": missing semicolon\n"
                                                  "t.gex, line 1: \")\": missing end\n"},
        ErrorCase{"procedure p()\nx := 1\n", "t.gex, unexpected end of file\n"},
        ErrorCase{"record r(a\n", "t.gex, unexpected end of file\n"}));

// ---- statements: the source is "procedure p()", the statement, "end" ----
class StatementErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(StatementErrors, ReportTheMessageOfTheirPosition) {
    ParseResult r = parse_text(std::string("procedure p()\n") + GetParam().source + "\nend\n");
    EXPECT_EQ(r.messages, GetParam().messages);
}

#define AT2(text, message) "t.gex, line 2: \"" text "\": " message "\n"

INSTANTIATE_TEST_SUITE_P(
    Parser, StatementErrors,
    testing::Values(
        ErrorCase{"x y", AT2("y", "missing semicolon or operator")},
        ErrorCase{"x := y z", AT2("z", "missing semicolon or operator")},
        // operands of prefix operators
        ErrorCase{"@ )", AT2(")", "invalid operand for unary operator")},
        ErrorCase{"not )", AT2(")", "invalid operand for unary operator")},
        ErrorCase{"x := | )", AT2(")", "invalid operand for unary operator")},
        ErrorCase{"|| )", AT2(")", "invalid operand for unary operator")},
        ErrorCase{"||| )", AT2(")", "invalid operand for unary operator")},
        ErrorCase{"- )", AT2(")", "invalid operand for unary operator")},
        ErrorCase{"x := ~=== }", AT2("}", "invalid operand for unary operator")},
        // right operands of binary operators
        ErrorCase{"x & )", AT2(")", "invalid operand")},
        ErrorCase{"x ? )", AT2(")", "invalid operand")},
        ErrorCase{"x = )", AT2(")", "invalid operand")},
        ErrorCase{"x >>= )", AT2(")", "invalid operand")},
        ErrorCase{"x ||| )", AT2(")", "invalid operand")},
        ErrorCase{"x ++ )", AT2(")", "invalid operand")},
        ErrorCase{"x % )", AT2(")", "invalid operand")},
        ErrorCase{"x ^ )", AT2(")", "invalid operand")},
        ErrorCase{"x \\ )", AT2(")", "invalid operand")},
        ErrorCase{"x @ )", AT2(")", "invalid operand")},
        ErrorCase{"x := )", AT2(")", "invalid operand in assignment")},
        ErrorCase{"x <-> )", AT2(")", "invalid operand in assignment")},
        ErrorCase{"x +:= )", AT2(")", "invalid operand in augmented assignment")},
        ErrorCase{"x ~==:= )", AT2(")", "invalid operand in augmented assignment")},
        ErrorCase{"x ?:= )", AT2(")", "invalid operand in augmented assignment")},
        ErrorCase{"x &:= )", AT2(")", "invalid operand in augmented assignment")},
        ErrorCase{"x @:= )", AT2(")", "invalid operand in augmented assignment")},
        ErrorCase{"x to )", AT2(")", "invalid to clause")},
        ErrorCase{"x to y by )", AT2(")", "invalid by clause")},
        ErrorCase{"x | )", AT2(")", "invalid operand in alternation")},
        // primaries
        ErrorCase{"create )", AT2(")", "invalid create expression")},
        ErrorCase{"& 3", AT2("3", "invalid keyword construction")},
        ErrorCase{"x.3", AT2("3", "invalid field name")},
        ErrorCase{"{x y}", AT2("y", "missing right brace")},
        ErrorCase{"p{x y}", AT2("y", "missing right brace")},
        ErrorCase{"(x y)", AT2("y", "missing right parenthesis")},
        ErrorCase{"p(x y)", AT2("y", "missing right parenthesis")},
        ErrorCase{"[x y]", AT2("y", "missing right bracket")},
        ErrorCase{"x[y z]", AT2("z", "missing right bracket")},
        ErrorCase{"x[1:)]", AT2(")", "invalid section")},
        ErrorCase{"x[1+:2 3]", AT2("3", "missing right bracket or ampersand")},
        // control structures
        ErrorCase{"if )", AT2(")", "invalid if control expression")},
        ErrorCase{"if x y", AT2("y", "missing then")},
        ErrorCase{"if x then )", AT2(")", "invalid then clause")},
        ErrorCase{"if x then y else )", AT2(")", "invalid else clause")},
        ErrorCase{"case ) of {}", AT2(")", "invalid case control expression")},
        ErrorCase{"case x do", AT2("do", "missing of")},
        ErrorCase{"case x of y", AT2("y", "missing left brace")},
        ErrorCase{"case x of { ) }", AT2(")", "invalid case clause")},
        ErrorCase{"case x of { 1 : y; ) }", AT2(")", "invalid case clause")},
        ErrorCase{"case x of { 1 : ) }", AT2(")", "invalid case clause")},
        ErrorCase{"case x of { 1 : y z }", AT2("z", "missing right brace or semicolon")},
        ErrorCase{"case x of { default y }", AT2("y", "missing colon")},
        ErrorCase{"case x of { default : ) }", AT2(")", "invalid default clause")},
        ErrorCase{"case x of { 1 y }", AT2("y", "missing colon or ampersand")},
        ErrorCase{"while )", AT2(")", "invalid while control expression")},
        ErrorCase{"until )", AT2(")", "invalid until control expression")},
        ErrorCase{"every )", AT2(")", "invalid every control expression")},
        ErrorCase{"while x do )", AT2(")", "invalid do clause")},
        ErrorCase{"until x do )", AT2(")", "invalid do clause")},
        ErrorCase{"every x do )", AT2(")", "invalid do clause")},
        ErrorCase{"repeat )", AT2(")", "invalid repeat expression")},
        // reserved words and operators are quoted by their printed names
        ErrorCase{"x := end", AT2("end", "invalid operand in assignment")},
        ErrorCase{"x := :=", AT2(":=", "invalid operand in assignment")},
        ErrorCase{"x := \"abc\" 'd'", AT2("d", "missing semicolon or operator")},
        ErrorCase{"x := 1 2.5e3", AT2("2.5e3", "missing semicolon or operator")},
        ErrorCase{"x := 16rFF y", AT2("y", "missing semicolon or operator")},
        ErrorCase{"&foo", AT2("foo", "invalid keyword")},
        // at a semicolon the scanner inserted: no quoted text, the line of
        // the token before it
        ErrorCase{"f(x\ny)", "t.gex, line 2: missing right parenthesis\n"},
        ErrorCase{"x :=\n\n)", "t.gex, line 4: \")\": invalid operand in assignment\n"}));

// ---- recovery ----
TEST(ParserRecovery, ThreeShiftedTokensBeforeTheNextReport) {
    // ";" "y" ":=" are shifted after the first error: the second is reported.
    EXPECT_EQ(parse_text("procedure p()\nx := ); y := )\nend\n").messages,
              AT2(")", "invalid operand in assignment") AT2(")", "invalid operand in assignment"));
    // Only ";" "y" are shifted: the second error is handled silently.
    EXPECT_EQ(parse_text("procedure p()\nx := ); y )\nend\n").messages,
              AT2(")", "invalid operand in assignment"));
}

TEST(ParserRecovery, GoesOnToLaterProcedures) {
    ParseResult r = parse_text("procedure p()\nx := )\nend\n"
                               "procedure q()\nx y\nend\n"
                               "procedure r(a,)\nend\n");
    EXPECT_EQ(r.messages, "t.gex, line 2: \")\": invalid operand in assignment\n"
                          "t.gex, line 5: \"y\": missing semicolon or operator\n"
                          "t.gex, line 7: \")\": missing identifier\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, 3);
}

TEST(ParserRecovery, AMissingKeywordSkipsToItsEnd) {
    // Recovery resumes inside the if and discards tokens until a "then":
    // none comes, so the rest of the source is skipped without messages.
    ParseResult r = parse_text("procedure q()\nif x y\nend\nprocedure r(a,)\nend\n");
    EXPECT_EQ(r.messages, "t.gex, line 2: \"y\": missing then\n");
    EXPECT_EQ(r.status, 1);
}

TEST(ParserRecovery, SilentErrorsDoNotSuppressALaterDeclaration) {
    // The error at the second "(" falls within three tokens of the first
    // report and is silent; recovery skips to the next "procedure", and r,
    // which has no error of its own, is translated.
    ParseResult r = parse_text("procedure p() )\nend\nprocedure (a)\nx := 1\nend\n"
                               "procedure r()\ny\nend\n");
    EXPECT_EQ(r.messages, "t.gex, line 1: \")\": missing semicolon\n");
    EXPECT_EQ(r.tree, "(proc r _ (slist y _) end)");
    EXPECT_EQ(r.u1.find("proc p"), std::string::npos);
    EXPECT_NE(r.u1.find("proc r"), std::string::npos);
}

TEST(ParserRecovery, EndOfFileInsideADeclarationGivesUp) {
    ParseResult r = parse_text("procedure p()\nx := (1 +\n");
    EXPECT_EQ(r.messages, "t.gex, unexpected end of file\n");
    EXPECT_EQ(r.status, 1);
    // The scanner has read the source to its end: the next one starts clean.
    EXPECT_EQ(parse_text("procedure q()\nend\n").messages, "");
}

TEST(ParserRecovery, ErrorsAtTopLevelResumeAtTheNextDeclaration) {
    ParseResult r = parse_text("x y z\nprocedure p()\nend\nglobal 3\n");
    EXPECT_EQ(r.messages,
              "t.gex, line 1: \"x\": global, record, or procedure declaration expected\n"
              "t.gex, line 4: \"3\": invalid global declaration\n");
    EXPECT_EQ(r.status, 0);
}

TEST(ParserRecovery, ErroneousDeclarationIsDroppedAndTheNextTranslated) {
    ParseResult r = parse_text("procedure p()\nx := )\nend\nprocedure q()\ny\nend\n");
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.tree, "(proc q _ (slist y _) end)");
    EXPECT_EQ(r.u1.find("proc p"), std::string::npos);
    EXPECT_EQ(r.u1.rfind("proc q", 0), 0u);
}

// ---- bad input ----
TEST(ParserBadInput, ThousandsOfErrorsAreAllCounted) {
    // 300 procedures named p with ten errors each; every p after the first
    // is also an inconsistent redeclaration.
    std::string source;
    for (int i = 0; i < 300; i++) {
        source += "procedure p()\n";
        for (int j = 0; j < 10; j++)
            source += "x := )\n";
        source += "end\n";
    }
    ParseResult r = parse_text(source);
    EXPECT_EQ(r.errors, 3000 + 299);
    EXPECT_EQ(std::count(r.messages.begin(), r.messages.end(), '\n'), 3000 + 299);
    EXPECT_EQ(r.status, 0);
}

TEST(ParserBadInput, TokenSoupEndsCleanly) {
    static const char *const words[] = {
        "x",      "1",    "2.5",    "\"s\"",  "'c'",  "(",       ")",         "[",
        "]",      "{",    "}",      ",",      ";",    ":",       ":=",        "+",
        "-",      "*",    "|",      "&",      "@",    "?",       "\\",        "!",
        ".",      "if",   "then",   "else",   "do",   "end",     "procedure", "record",
        "global", "link", "local",  "case",   "of",   "default", "every",     "while",
        "to",     "by",   "create", "return", "fail", "not",     "\n"};
    std::mt19937 random(20261220);
    for (int round = 0; round < 50; round++) {
        std::string source;
        for (int i = 0; i < 400; i++) {
            source += words[random() % (sizeof words / sizeof words[0])];
            source += ' ';
        }
        ParseResult r = parse_text(source);
        EXPECT_EQ(std::count(r.messages.begin(), r.messages.end(), '\n'), r.errors) << source;
        EXPECT_TRUE(r.status == 0 || r.status == 1);
    }
}

TEST(ParserBadInput, NestingDeeperThanTheStackIsFatal) {
    std::string source = "procedure p()\nx := ";
    for (int i = 0; i < 300; i++)
        source += "(";
    EXPECT_EXIT(parse_text(source, false), testing::ExitedWithCode(1),
                "^t.gex, line 2: yacc stack overflow\n$");
}

TEST(ParserBadInput, BracketsReenteredByRecoveryLeaveTheNextProcedureIntact) {
    // Each error inside a bracketed list makes recovery close the list twice;
    // q's p{...} and (...) lists must still be built as written.
    std::string source = "procedure p()\n";
    for (int i = 0; i < 20; i++)
        source += "f(x y)\nf{x y}\n[x y]\n";
    source += "end\nprocedure q()\nf{a, g(b)}\nend\n";
    ParseResult r = parse_text(source);
    EXPECT_EQ(r.errors, 60);
    EXPECT_EQ(
        r.tree,
        "(proc q _ (slist (invoke f (list (elist (create a) (create (invoke g b))))) _) end)");
    EXPECT_EQ(coexpr_depth(), 0);
}

TEST(ParserBadInput, ListsLeftOpenAtTheEndOfASourceAreForgottenByTheNextProcedure) {
    // A source that ends inside open lists gives up with their flags still
    // pushed (the innermost list's end mark is reduced before the end of
    // file shows as an error); every procedure starts from an empty
    // coexpr_context, so such sources never pile up.
    for (int i = 0; i < 200; i++) {
        ParseResult r = parse_text("procedure p()\nf{g(h[x");
        ASSERT_EQ(r.status, 1);
        ASSERT_EQ(coexpr_depth(), 2);
    }
    EXPECT_EQ(parse_text("procedure q()\na{b}\nend\n").tree,
              "(proc q _ (slist (invoke a (list (create b))) _) end)");
    EXPECT_EQ(coexpr_depth(), 0);
}

TEST(ParserBadInput, CoexpressionListsNestDeeperThanFiftyLevels) {
    std::string source = "procedure p()\nx := ";
    for (int i = 0; i < 120; i++)
        source += "f{";
    source += "(a, b)";
    for (int i = 0; i < 120; i++)
        source += "}";
    // The invalid keyword keeps the procedure from code generation, whose
    // own limits are not under test here.
    ParseResult r = parse_text(source + "\n&foo\nend\n");
    EXPECT_EQ(r.messages, "t.gex, line 3: \"foo\": invalid keyword\n");
    std::string inner = "(invoke _ (elist a b))";
    for (int i = 0; i < 120; i++)
        inner = "(invoke f (list (create " + inner + ")))";
    EXPECT_EQ(r.tree, "(proc p _ (slist (binop := x " + inner + ") (slist &0 _)) end)");
}

TEST(ParseTables, MessageTableHasOneRowPerErrorStateInStateOrder) {
    int rows = 0;
    int previous = -1;
    for (const SyntaxMessage *m = syntax_message_table; m->state >= 0; m++, rows++) {
        EXPECT_GT(m->state, previous);
        previous = m->state;
        // An error state reduces nothing: every column is a shift, accept or error.
        for (int column = 0; column < PARSE_COLUMNS; column++)
            EXPECT_GE(
                parse_action[m->state][column] == PARSE_ACCEPT ? 0 : parse_action[m->state][column],
                0);
    }
    EXPECT_EQ(rows, PARSE_ERROR_STATES);
}

} // namespace
