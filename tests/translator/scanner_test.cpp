// Scanner: tokens, leaves, positions, semicolon insertion, literals, errors.
#include <gtest/gtest.h>

#include "scan_fixture.h"

namespace {

struct ScanCase {
    const char *source;
    const char *tokens;
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, GivesTokens) {
    const ScanCase &c = GetParam();
    ::testing::internal::CaptureStderr();
    std::string got = describe(scan_text(c.source));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.tokens) << "source: " << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Scanner, ScanTable,
    ::testing::Values(
        // identifiers and reserved words
        ScanCase{"while procedure end", "[while] [procedure] [end] $"},
        ScanCase{"While WHILE procedures Then _x x_1", "While WHILE procedures Then _x x_1 $"},
        ScanCase{"x", "x $"}, ScanCase{"", "$"},
        // semicolon insertion
        ScanCase{"x\ny\n", "x ;* y $"}, ScanCase{"x +\ny\n", "x + y $"},
        ScanCase{"x\n(y)\n", "x ;* ( y ) $"}, ScanCase{"x\n)\n", "x ) $"},
        ScanCase{"x\n# a comment\ny", "x ;* y $"}, ScanCase{"x # comment\n\n\ny", "x ;* y $"},
        ScanCase{"return\nx", "[return] ;* x $"}, ScanCase{"x\nelse y", "x [else] y $"},
        ScanCase{"f(x)\n[1]", "f ( x ) ;* [ i:1 ] $"}, ScanCase{"\nx", "x $"},
        // operators
        ScanCase{"a:=b", "a := b $"}, ScanCase{"a:=:b", "a :=: b $"},
        ScanCase{"a<->b a<-b", "a <-> b a <- b $"},
        ScanCase{"a|||:=b a||b a|b", "a |||:= b a || b a | b $"},
        ScanCase{"x +:= 1", "x +:= i:1 $"}, ScanCase{"x[1+:2]", "x [ i:1 +: i:2 ] $"},
        ScanCase{"a >>:b c", "a c $"}, ScanCase{"a <<=:b", "a $"},
        ScanCase{"a~===:=b ~=== ~== ~= ~", "a ~===:= b ~=== ~== ~= ~ $"},
        ScanCase{"&fail &pos", "& [fail] & pos $"}, ScanCase{"\\x !y .5", "\\ x ! y . i:5 $"},
        ScanCase{"a$b", "a b $"}, ScanCase{"x\n$y", "x ;* y $"}, ScanCase{"x\xe9y", "x y $"},
        // numbers
        ScanCase{"16rff 2r1010 36rZZ 1. 1.5e-3 3E10",
                 "i:16rff i:2r1010 i:36rZZ r:1. r:1.5e-3 r:3E10 $"},
        ScanCase{"37r1", "i:37r1 $"}, ScanCase{"8r19", "i:8r19 $"}, ScanCase{"8r9", "i:8r i:9 $"},
        ScanCase{"1e+ x", "r:1e+ x $"}, ScanCase{"12abc", "i:12 abc $"},
        ScanCase{"99999999999999999999999r1", "i:99999999999999999999999r1 $"},
        // quoted literals and escapes
        ScanCase{"\"abc_\n    def\"", "s\"abcdef\" $"},
        ScanCase{"\"abc_  \n\n\n  def\"", "s\"abcdef\" $"}, ScanCase{"\"ab_c\"", "s\"ab_c\" $"},
        ScanCase{"\"\\x41\" \"\\x4g\" \"\\101\" \"\\1012\"", "s\"A\" s\"\\004g\" s\"A\" s\"A2\" $"},
        ScanCase{"\"\\^c\" \"\\q\" \"\\8\" \"\\9\"", "s\"\\003\" s\"q\" s\"\\010\" s\"\\011\" $"},
        ScanCase{"\"\\n\\t\\b\\d\\e\\f\\l\\r\\v\\N\"",
                 "s\"\\012\\011\\010\\177\\033\\014\\012\\015\\013\\012\" $"},
        ScanCase{"\"\\\"\\\\\" 'a\\'b'", "s\"\"\\134\" c'a'b' $"},
        ScanCase{"\"a\\\nb\"", "s\"a\\012b\" $"},
        ScanCase{"\"\\000b\" \"\\x\"", "s\"\\000b\" s\"\\000\" $"},
        ScanCase{"\"abc\nx", "s\"abc\" ;* x $"}, ScanCase{"\"abc", "s\"abc\" $"},
        ScanCase{"'xyz'", "c'xyz' $"}, ScanCase{"\"\xe9\"", "s\"\\351\" $"}));

struct ErrorCase {
    const char *source;
    const char *messages;
};

class ScanErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScanErrors, ReportsWithTheTokenLine) {
    const ErrorCase &c = GetParam();
    ::testing::internal::CaptureStderr();
    scan_text(c.source);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.messages) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Scanner, ScanErrors,
    ::testing::Values(ErrorCase{"37r1", "t.gex, line 1: invalid radix for integer literal\n"},
                      ErrorCase{"\n1r1", "t.gex, line 2: invalid radix for integer literal\n"
                                         "t.gex, line 2: invalid integer literal\n"},
                      ErrorCase{"8r19a", "t.gex, line 1: invalid digit in integer literal\n"},
                      ErrorCase{"8r9", "t.gex, line 1: invalid integer literal\n"},
                      ErrorCase{"1e+", "t.gex, line 1: invalid real literal\n"},
                      ErrorCase{"1.5ex", "t.gex, line 1: invalid real literal\n"},
                      ErrorCase{"x\n\"abc\ny", "t.gex, line 2: unclosed quote\n"},
                      ErrorCase{"\"abc_\n\n", "t.gex, line 1: unclosed quote\n"},
                      ErrorCase{"\"\\", "t.gex, line 1: unclosed quote\n"},
                      ErrorCase{"a >>:b", "t.gex, line 1: invalid character\n"},
                      ErrorCase{"$ \x01 \x80 \xff", "t.gex, line 1: invalid character\n"
                                                    "t.gex, line 1: invalid character\n"
                                                    "t.gex, line 1: invalid character\n"
                                                    "t.gex, line 1: invalid character\n"},
                      ErrorCase{"x\n<<:", "t.gex, line 2: invalid character\n"}));

TEST(Scanner, PositionsAndInsertedSemicolon) {
    auto tokens = scan_text("x\n\ty := 10\n");
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[0].line, 1);
    EXPECT_EQ(tokens[0].column, 1);
    EXPECT_EQ(tokens[0].kind, NK_IDENT);
    // The inserted semicolon stands at the previous token's line, column 0.
    EXPECT_EQ(tokens[1].code, TOKEN_SEMICOL);
    EXPECT_EQ(tokens[1].line, 1);
    EXPECT_EQ(tokens[1].column, 0);
    EXPECT_EQ(tokens[1].kind, NK_OP);
    // A tab moves to the next multiple of 8: y is at column 9.
    EXPECT_EQ(tokens[2].line, 2);
    EXPECT_EQ(tokens[2].column, 9);
    EXPECT_EQ(tokens[3].column, 11);
    EXPECT_EQ(tokens[3].kind, NK_OP);
    EXPECT_EQ(tokens[4].column, 14);
    EXPECT_EQ(tokens[4].kind, NK_INT);
    EXPECT_EQ(tokens[5].code, TOKEN_EOF);
    EXPECT_EQ(tokens[5].kind, 0);
}

// The scanner reads its source in 64 KiB blocks.  A first line of every
// length around a block puts each byte of the lines after it, and the end of
// the comment itself, at the end of a block in turn: the tokens, their lines
// and columns must be those of a short first line.
TEST(Scanner, TokensAcrossTheEndOfAnInputBlock) {
    const std::string rest = "\tabc_12 := while1 + 12345 ~===:= \"s\\tq\" 3.5e2 16rFF\b\r"
                             "   # note\n   if x then y(100) else 'cs'\n";
    auto positions = [](const std::vector<ScannedToken> &tokens) {
        std::string out;
        for (const ScannedToken &t : tokens)
            out += t.text + "@" + std::to_string(t.line) + ":" + std::to_string(t.column) + " ";
        return out;
    };
    const std::string expected = positions(scan_text("#\n" + rest));
    EXPECT_EQ(expected, "abc_12@2:9 :=@2:16 while1@2:19 +@2:26 i:12345@2:28 ~===:=@2:34 "
                        "s\"s\\011q\"@2:41 r:3.5e2@2:48 i:16rFF@2:54 ;*@2:0 [if]@3:4 x@3:7 "
                        "[then]@3:9 y@3:14 (@3:15 i:100@3:16 )@3:19 [else]@3:21 c'cs'@3:26 $@0:0 ");
    constexpr size_t block = 1 << 16;
    for (size_t first = block - rest.size() - 2; first <= block + 2; ++first) {
        std::string source = "#" + std::string(first - 2, 'c') + "\n" + rest;
        ASSERT_EQ(positions(scan_text(source)), expected) << "first line of " << first << " bytes";
    }
}

TEST(Scanner, LeafKinds) {
    auto tokens = scan_text("x while 1 1.0 \"s\" 'c' +");
    std::vector<int> kinds;
    for (auto &t : tokens)
        kinds.push_back(t.kind);
    EXPECT_EQ(kinds,
              (std::vector<int>{NK_IDENT, NK_RES, NK_INT, NK_REAL, NK_STR, NK_CSET, NK_OP, 0}));
    EXPECT_EQ(tokens[1].code, TOKEN_WHILE);
    EXPECT_EQ(tokens[6].code, TOKEN_PLUS);
}

TEST(Scanner, EndOfFileOnceThenZeroThenNextSourceStartsClean) {
    // The first source ends after an ender, so a fresh source must still not
    // begin with an inserted semicolon.
    EXPECT_EQ(describe(scan_text("x")), "x $");
    EXPECT_EQ(describe(scan_text("y\nz")), "y ;* z $");
}

TEST(Scanner, ResetForgetsASourceAbandonedMidway) {
    // A source left after an ender, with input still buffered: the next
    // source starts at line 1 with no inserted semicolon and no old bytes.
    std::string first = "alpha\nbeta gamma";
    source_stream = fmemopen(first.data(), first.size(), "r");
    source_line = 1;
    reset_for_file();
    ASSERT_EQ(next_token(), TOKEN_IDENT);
    std::fclose(source_stream);
    reset_scanner();
    EXPECT_EQ(describe(scan_text("\nx")), "x $");
    EXPECT_EQ(scan_text("y\nz")[2].line, 2);
}

TEST(Scanner, StringLengthCountsZeroByteAndEmbeddedZeros) {
    FILE *stream = fmemopen(const_cast<char *>("\"a\\000b\""), 8, "r");
    source_stream = stream;
    reset_for_file();
    ASSERT_EQ(next_token(), TOKEN_STRINGLIT);
    EXPECT_EQ(tree_operand(token_leaf, 2), 4); // a, 0, b, terminating 0
    while (next_token() != 0) {
    }
    std::fclose(stream);
}

TEST(Scanner, TextsAreSharedAcrossKinds) {
    // The identifier abc, the string "abc" and the cset 'abc' share one text.
    FILE *stream = fmemopen(const_cast<char *>("abc \"abc\" 'abc'"), 15, "r");
    source_stream = stream;
    reset_for_file();
    next_token();
    uint16_t ident = tree_operand(token_leaf, 1);
    next_token();
    uint16_t string = tree_operand(token_leaf, 1);
    next_token();
    uint16_t cset = tree_operand(token_leaf, 1);
    EXPECT_EQ(ident, string);
    EXPECT_EQ(ident, cset);
    while (next_token() != 0) {
    }
    std::fclose(stream);
}

// Texts of one word (up to seven bytes and the zero byte) are found again
// from the input buffer, longer ones through the table: for every length
// around the word and two words, a second identifier, integer, string and
// cset with the text of the first takes its text position, and string space
// holds each text once.
TEST(Scanner, TextsOfEveryLengthAreStoredOnceAndFoundAgain) {
    std::string once;
    for (int n = 1; n <= 18; n++) {
        std::string letters(static_cast<size_t>(n), 'q');
        std::string digits(static_cast<size_t>(n), '7');
        once += letters + " " + digits + " \"z" + letters + "\" '" + digits + "' ";
    }
    std::vector<ScannedToken> first = scan_text(once);
    uint32_t stored_once = string_free;
    std::string twice = once + "\n" + once;
    FILE *stream = fmemopen(twice.data(), twice.size(), "r");
    source_stream = stream;
    reset_for_file();
    std::vector<uint16_t> positions;
    while (next_token() != TOKEN_EOF)
        if (token_leaf != TREE_NULL && tree_kind(token_leaf) != NK_OP)
            positions.push_back(tree_operand(token_leaf, 1));
    while (next_token() != 0) {
    }
    std::fclose(stream);
    ASSERT_EQ(positions.size(), 2 * 4 * 18u);
    for (size_t i = 0; i < positions.size() / 2; i++)
        EXPECT_EQ(positions[i], positions[i + positions.size() / 2]) << "token " << i;
    EXPECT_EQ(string_free, stored_once);
    EXPECT_EQ(first.size(), 4 * 18u + 1);
}

// Reserved words of every length (up to "procedure", longer than a word)
// are told from identifiers that differ in their last letter or length.
TEST(Scanner, ReservedWordsAreToldFromNearIdentifiers) {
    EXPECT_EQ(describe(scan_text("to tox t by byy initial initiak initials procedure procedurf "
                                 "procedur proceduree dynamic dynamik")),
              "[to] tox t [by] byy [initial] initiak initials [procedure] procedurf procedur "
              "proceduree [dynamic] dynamik $");
}

TEST(ScannerDeath, StringSpaceExhaustionIsFatalWithTheLineOfTheLastCharacter) {
    EXPECT_EXIT(
        {
            reset_for_file();
            string_limit = 16;
            scan_text("\"0123456789_\n   abcdefghij\"");
        },
        ::testing::ExitedWithCode(1), "^t.gex, line 2: out of string space\n$");
}

} // namespace
