// Tests of the string and character built-ins.
#include "interp_fixture.h"

namespace orvel {
namespace {

using StringTest = InterpTest;

// Checks the string and character built-ins by evaluating Lisp text and comparing what is printed,
// so a row covers reading, the call and printing at once. Results and refusals share one table,
// because a refused call also ends as text: its report followed by the offending form. The second
// test works on nodes instead, looking at who owns a new string's text and whether the byte count
// returns to where it was after a collection.
struct StringCase {
    const char *text;     // expressions, evaluated in order
    const char *expected; // printed value of the last one, or its report
};

// Numbers are 16-bit: atoi keeps the low 16 bits as a signed value, so 32768 reads as -32768 and
// 65537 as 1. chr keeps the low 8 bits, so 321 (256 + 65) and -191 (65 - 256) both give "A".
// substr counts from 1, and a start past the end gives an empty string, not an error.
TEST_F(StringTest, Table) {
    // clang-format off
    const StringCase cases[] = {
        {"(strlen)",                     "0"},
        {"(strlen \"ab\" \"cde\" \"\")", "5"},
        {"(strlen \"a\" 'b)",            "error: bad argument type - (strlen \"a\" (quote b))"},
        {"(strcat)",                     "\"\""},
        {"(strcat \"a\" \"bc\" \"\" \"d\")", "\"abcd\""},
        {"(strcat \"a\" nil)",           "error: bad argument type - (strcat \"a\" nil)"},
        // More arguments than the lengths kept from the first walk.
        {"(strcat \"a\" \"bc\" \"\" \"def\" \"g\" \"hi\" \"j\" \"kl\" \"m\" \"\" \"nop\")",
                                         "\"abcdefghijklmnop\""},
        {"(substr \"hello\" 2 3)",       "\"ell\""},
        {"(substr \"hello\" 2)",         "\"ello\""},
        {"(substr \"hello\" 4 10)",      "\"lo\""},
        {"(substr \"hello\" 1 5)",       "\"hello\""},
        {"(substr \"hello\" 5 1)",       "\"o\""},
        {"(substr \"hello\" 6)",         "\"\""},
        {"(substr \"hello\" 5 0)",       "\"\""},
        {"(substr \"hello\" 9)",         "\"\""},
        {"(substr \"hello\" 32767 32767)", "\"\""},
        {"(substr \"hello\" 1 32767)",   "\"hello\""},
        {"(substr \"\" 1)",              "\"\""},
        // A start before the first character or a negative length is refused.
        {"(substr \"hello\" 0)",         "error: bad argument - (substr \"hello\" 0)"},
        {"(substr \"hello\" -3 2)",      "error: bad argument - (substr \"hello\" -3 2)"},
        {"(substr \"hello\" 2 -1)",      "error: bad argument - (substr \"hello\" 2 -1)"},
        {"(substr \"hello\")",           "error: too few arguments - (substr \"hello\")"},
        {"(substr \"hello\" 1 2 3)",     "error: too many arguments - (substr \"hello\" 1 2 3)"},
        {"(substr 'hello 1)",            "error: bad argument type - (substr (quote hello) 1)"},
        {"(ascii \"\")",                 "0"},
        {"(ascii \"Abc\")",              "65"},
        {"(ascii \"\\351\")",            "233"},
        {"(ascii 65)",                   "error: bad argument type - (ascii 65)"},
        {"(chr 65)",                     "\"A\""},
        {"(chr 321)",                    "\"A\""},
        {"(chr -191)",                   "\"A\""},
        {"(chr 10)",                     "\"\\n\""},
        {"(chr 0)",                      "\"\""},
        {"(strlen (chr 0))",             "0"},
        {"(chr \"A\")",                  "error: bad argument type - (chr \"A\")"},
        {"(atoi \"  -12x\")",            "-12"},
        {"(atoi \"x\")",                 "0"},
        {"(atoi \"\")",                  "0"},
        {"(atoi \"-\")",                 "0"},
        {"(atoi \"\\t\\n+7\")",          "7"},
        {"(atoi \"1 2\")",               "1"},
        {"(atoi \"32768\")",             "-32768"},
        {"(atoi \"65537\")",             "1"},
        {"(atoi \"-65535\")",            "1"},
        {"(atoi \"123456789012345678901234567890\")", "2770"},
        {"(atoi 5)",                     "error: bad argument type - (atoi 5)"},
        {"(itoa -5)",                    "\"-5\""},
        {"(itoa 0)",                     "\"0\""},
        {"(itoa -32768)",                "\"-32768\""},
        {"(itoa 32767)",                 "\"32767\""},
        {"(itoa -10)",                   "\"-10\""},
        {"(itoa 7)",                     "\"7\""},
        {"(atoi (itoa 32767))",          "32767"},
        {"(itoa \"1\")",                 "error: bad argument type - (itoa \"1\")"},
        {"(itoa 1 2)",                   "error: too many arguments - (itoa 1 2)"},
    };
    // clang-format on
    for (const StringCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST_F(StringTest, NewStringsAreOwnedAndAccountedExactly) {
    // The form stays in a protected cell while it is evaluated, as strcat allocates and may set
    // off a collection.
    keep[0].value = read_text("(strcat \"ab\" \"c\")");
    keep[1].value = evaluate(keep[0].value);
    ASSERT_TRUE(is_string(keep[1].value));
    EXPECT_EQ(keep[1].value->string_kind, STRING_OWNED);
    // Every text made here is given back in full once its node is dropped.
    keep[0].value = keep[1].value = nullptr;
    // Without this collection the dropped nodes would still count in the figure taken next, and
    // the later collection would make the total fall below it.
    collect_garbage();
    long before = total_bytes;
    // The names used are those of built-ins, so reading adds no symbol that would outlive the
    // test. The final nil leaves no string as the result.
    eval_text("(strcat \"ab\" \"c\") (substr \"hello\" 2) (chr 0) (chr 65) (itoa 12) nil");
    collect_garbage();
    // Equality catches an error in either direction: text not given back, or more bytes subtracted
    // than were added.
    EXPECT_EQ(total_bytes, before);
}

} // namespace
} // namespace orvel
