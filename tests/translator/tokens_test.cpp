// Token table, reserved-word lookup and the operator matcher.
#include <gtest/gtest.h>

#include <cstring>

#include "scan_fixture.h"

namespace {

// Checks the translator's static lexical tables against each other and against the scanner that
// uses them. The token tests look entries up by code and by spelling and expect both routes to
// agree, with null outside the valid range. The matcher tests feed short sources to scan_text and
// compare the resulting tokens, then walk the operator sub-tables directly to confirm that each
// one terminates.
TEST(Tokens, EveryCodeHasOneEntryWithItsCode) {
    for (int code = TOKEN_FIRST; code <= TOKEN_LAST; code++) {
        const TokenEntry *entry = find_token(code);
        ASSERT_NE(entry, nullptr) << code;
        EXPECT_EQ(entry->code, code);
    }
    EXPECT_EQ(find_token(TOKEN_ERROR), nullptr);
    EXPECT_EQ(find_token(0), nullptr);
    // Operator codes run from 292 to 367, so 368 is the first code past the table.
    EXPECT_EQ(find_token(368), nullptr);
    EXPECT_STREQ(token_text(400, TREE_NULL), "???");
    EXPECT_STREQ(token_text(TOKEN_ASSIGN, TREE_NULL), ":=");
    EXPECT_STREQ(token_text(TOKEN_END, TREE_NULL), "end");
    EXPECT_STREQ(find_token(TOKEN_BACKSLASH)->name, "\\");
}

TEST(Tokens, ReservedIndexCoversExactlyTheLettersWithReservedWords) {
    std::string letters;
    for (int i = 0; i < 26; i++)
        if (reserved_index[i] != nullptr) {
            letters += static_cast<char>('a' + i);
            EXPECT_EQ(reserved_index[i]->name[0], 'a' + i);
        }
    // Letters such as a, h and z begin no reserved word, so their slots must be null.
    EXPECT_EQ(letters, "bcdefgilnoprstuw");
}

TEST(Tokens, ReservedWordLookup) {
    for (int code = TOKEN_BREAK; code <= TOKEN_WHILE; code++) {
        const TokenEntry *entry = reserved_word(find_token(code)->name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->code, code);
    }
    // Near misses: wrong case, a reserved word with extra letters, a proper prefix of one, a
    // letter whose slot is null, and first characters outside a to z, which have no slot at all.
    for (const char *text : {"While", "procedures", "d", "e", "zebra", "_if", "en", "ends"})
        EXPECT_EQ(reserved_word(text), nullptr) << text;
}

// Each operator, written alone between blanks, scans as exactly itself.
TEST(OperatorMatcher, EveryOperatorIsReachable) {
    for (int code = TOKEN_ASSIGN; code <= TOKEN_LAST; code++) {
        std::string source = std::string("a ") + find_token(code)->name + " b";
        auto tokens = scan_text(source);
        // The four tokens are a, the operator, b and the end marker; an operator split in two
        // would give five.
        ASSERT_EQ(tokens.size(), 4u) << source;
        EXPECT_EQ(tokens[1].code, code) << source;
    }
}

// An operator is taken at its last character exactly when nothing longer
// extends it; otherwise the character after it is kept.  Both are visible
// when the next character would extend some operator.
TEST(OperatorMatcher, LongestMatchWithoutBackingUp) {
    EXPECT_EQ(describe(scan_text("a:=:b")), "a :=: b $");
    EXPECT_EQ(describe(scan_text("a:=b")), "a := b $");
    EXPECT_EQ(describe(scan_text("((")), "( ( $");
    // Five bars give the longest operator first, three bars, and the remaining two form the next
    // one.
    EXPECT_EQ(describe(scan_text("|||||")), "||| || $");
    EXPECT_EQ(describe(scan_text("---")), "-- - $");
    EXPECT_EQ(describe(scan_text("<<=:==")), "<<=:= = $");
    EXPECT_EQ(describe(scan_text("x-:y")), "x -: y $");
    EXPECT_EQ(describe(scan_text("~~=")), "~ ~= $");
}

TEST(OperatorMatcher, PrefixesThatAreNoOperatorAreInvalid) {
    const char *prefixes[] = {"@:",    "&:",  "=:",   "===:", ">=:",  ">:",  "<=:",  "<:", "~=:",
                              "~===:", "==:", ">>=:", ">>:",  "<<=:", "<<:", "~==:", "^:", "||:",
                              "--:",   "**:", "|||:", "%:",   "?:",   "/:",  "*:",   "++:"};
    for (const char *prefix : prefixes) {
        ::testing::internal::CaptureStderr();
        auto tokens = scan_text(std::string("a ") + prefix + "b c");
        std::string messages = ::testing::internal::GetCapturedStderr();
        // The prefix and the character after it are dropped.
        EXPECT_EQ(describe(tokens), "a c $") << prefix;
        EXPECT_EQ(messages, "t.gex, line 1: invalid character\n") << prefix;
    }
}

TEST(OperatorMatcher, SubTablesEndWithADefaultRow) {
    for (int i = 0; i < operator_subtable_count; i++) {
        const OperatorRow *row = &operator_table[operator_subtable[i]];
        int rows = 0;
        while (row->character != 0) {
            row++;
            // The bound ends the walk if a zero row is missing; 127 rows pass and the 128th fails.
            ASSERT_LT(++rows, 128);
        }
        EXPECT_TRUE(row->action == OP_KEEP || row->action == OP_INVALID);
    }
    // The start table's default: a character that begins no operator.
    const OperatorRow *row = &operator_table[operator_subtable[0]];
    // This walk has no bound of its own: a failed ASSERT_LT above leaves the test, so sub-table 0
    // is known to end.
    while (row->character != 0)
        row++;
    EXPECT_EQ(row->action, OP_INVALID);
}

} // namespace
