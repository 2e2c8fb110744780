// Reader and streams: the read syntax (text in, printed form out), reader errors, queues and
// limits.
#include <string>

#include "heap_fixture.h"

namespace orvel {
namespace {

// Adds a helper that turns text into a stream, for tests that read several expressions or look at
// the stream afterwards. The queue lives in keep[3], so a test using it must leave that slot
// alone.
class ReaderTest : public HeapTest {
  protected:
    // A character queue holding the text.
    Node *queue_of(const std::string &text) {
        // This replaces the queue of an earlier call, so a stream pointer from that call must not
        // be used any more.
        keep[3].value = new_cons(nullptr, nullptr);
        // Going through unsigned char keeps bytes above 127 positive. The byte 0xc3 goes in as
        // 195, where a signed char would give -61.
        for (unsigned char c : text)
            stream_putc(keep[3].value, c);
        return keep[3].value;
    }
};

// Each row is read and then printed, so the second column is the printer's normal form and not a
// copy of the input. Only the first expression counts: in a'b the quote ends the atom and the
// result is a.
TEST_F(ReaderTest, SyntaxTable) {
    // Numbers wrap to 16 bits: 32768 becomes -32768, and 65537 becomes 65537 - 65536 = 1. Text
    // that is not wholly an optional sign and digits is a symbol, such as 1+, +-1 and 1.5. A dot
    // starts a dotted tail only at the beginning of a token, so (a .5) is the pair (a . 5) while
    // a.b is one symbol. In a string \101 is octal for A, and \000 ends the text, leaving "ab".
    struct Row {
        const char *text;
        const char *printed; // with escapes
    } rows[] = {
        {"(a b . c)",                  "(a b . c)"                             },
        {"(a (b) nil)",                "(a (b) nil)"                           },
        {"()",                         "nil"                                   },
        {"  \t\n(a\r\n b)",            "(a b)"                                 },
        {"'x",                         "(quote x)"                             },
        {"`(a ,b ,@c)",                "(backquote (a (comma b) (comma-at c)))"},
        {"#'f",                        "(function f)"                          },
        {"(a .b)",                     "(a . b)"                               },
        {"(a .5)",                     "(a . 5)"                               },
        {"a.b",                        "a.b"                                   },
        {"32767",                      "32767"                                 },
        {"32768",                      "-32768"                                },
        {"-32768",                     "-32768"                                },
        {"65537",                      "1"                                     },
        {"-0",                         "0"                                     },
        {"+7",                         "7"                                     },
        {"+",                          "+"                                     },
        {"1+",                         "1+"                                    },
        {"+-1",                        "+-1"                                   },
        {"1.5",                        "1.5"                                   },
        {"123abc",                     "123abc"                                },
        {"Foo",                        "Foo"                                   },
        {":key",                       ":key"                                  },
        {"|a\\b#",                     "|a\\b#"                                },
        {"\"a\\nb\"",                  "\"a\\nb\""                             },
        {"\"\\101\"",                  "\"A\""                                 },
        {"\"\\e\\r\\t\\\\\\\"\\q\"",   "\"\\e\\r\\t\\\\\"q\""                  },
        {"\"line\nbreak\"",            "\"line\\nbreak\""                      },
        {"\"ab\\000cd\"",              "\"ab\""                                },
        {"; comment\n42",              "42"                                    },
        {"(a ; comment\n b ; more\n)", "(a b)"                                 },
        {"(a . ; comment\n b)",        "(a . b)"                               },
        {"(a(b)c)",                    "(a (b) c)"                             },
        {"a'b",                        "a"                                     },
    };
    for (const Row &row : rows) {
        keep[0].value = read_text(row.text);
        EXPECT_EQ(print_text(keep[0].value, true), row.printed) << row.text;
    }
}

// Symbols are compared by pointer here, because equal names must lead to one node. intern_static
// has to find the symbol that the reader made, and a difference in case makes a different symbol.
TEST_F(ReaderTest, CaseIsPreservedAndNamesAreInterned) {
    keep[0].value = read_text("(foo Foo foo)");
    Node *list = keep[0].value;
    EXPECT_EQ(list->car, list->cdr->cdr->car);
    EXPECT_NE(list->car, list->cdr->car);
    EXPECT_EQ(list->car, intern_static("foo"));
}

// End of input is an error once an expression has begun, even after a lone quote or within an
// octal escape: \12 still waits for its third digit. After # the missing quote is reported
// instead. In (a . ) the parenthesis stands where an expression must start, hence "extra right
// paren". The last three rows are bytes not accepted outside a string.
TEST_F(ReaderTest, ErrorTable) {
    struct Row {
        const char *text;
        const char *report;
    } rows[] = {
        {")",         "error: extra right paren\n"     },
        {".",         "error: misplaced dot\n"         },
        {"(a . b c)", "error: invalid dotted pair\n"   },
        {"(. a)",     "error: invalid dotted pair\n"   },
        {"(a . )",    "error: extra right paren\n"     },
        {"(a b",      "error: unexpected EOF\n"        },
        {"(a .",      "error: unexpected EOF\n"        },
        {"'",         "error: unexpected EOF\n"        },
        {"\"abc",     "error: unexpected EOF\n"        },
        {"\"ab\\",    "error: unexpected EOF\n"        },
        {"\"\\12",    "error: unexpected EOF\n"        },
        {"#<x>",      "error: unreadable atom\n"       },
        {"#x",        "error: expected quote after #\n"},
        {"#",         "error: expected quote after #\n"},
        {"\x01",      "error: invalid character\n"     },
        {"\x7f",      "error: invalid character\n"     },
        {"\xc3",      "error: invalid character\n"     },
    };
    for (const Row &row : rows)
        EXPECT_EQ(report_of([&] { read_text(row.text); }), row.report) << row.text;
}

// Input holding only blanks and comments is a normal end and not an error: read_expr returns false
// without a report.
TEST_F(ReaderTest, EndOfInputBeforeAnExpression) {
    for (const char *text : {"", "   \n\t", "; only a comment", "; comment\n ; another"}) {
        keep[0].value = queue_of(text);
        Node *expr = true_symbol;
        EXPECT_FALSE(read_expr(keep[0].value, &expr)) << text;
        // The blanks and comments must have been consumed as well, leaving nothing in the queue.
        EXPECT_EQ(stream_getc(keep[0].value), END_OF_INPUT);
    }
    Node *expr = true_symbol;
    // A nil stream behaves like an empty one.
    EXPECT_FALSE(read_expr(nullptr, &expr));
}

// Each call must take one expression and leave the rest of the queue for the next. The last atom,
// four, is ended by the end of input and still counts as an expression, so only the fifth call
// returns false.
TEST_F(ReaderTest, SuccessiveExpressionsFromOneQueue) {
    Node *stream = queue_of("1 (2) \"three\" four");
    const char *expected[] = {"1", "(2)", "\"three\"", "four"};
    for (const char *printed : expected) {
        // A failed read has to end the test here, or the next line would print the value left from
        // the previous round.
        ASSERT_TRUE(read_expr(stream, &keep[0].value));
        EXPECT_EQ(print_text(keep[0].value, true), printed);
    }
    EXPECT_FALSE(read_expr(stream, &keep[0].value));
}

TEST_F(ReaderTest, QueueGivesItsCharactersInOrderThenEnd) {
    Node *queue = queue_of("ab");
    EXPECT_EQ(stream_peekc(queue), 'a');
    EXPECT_EQ(stream_getc(queue), 'a');
    EXPECT_EQ(stream_getc(queue), 'b');
    // Emptying the queue must clear both ends. With an old last cell still in the cdr, the next
    // stream_putc would link its character behind a cell that the car no longer reaches.
    EXPECT_EQ(queue->car, nullptr);
    EXPECT_EQ(queue->cdr, nullptr);
    EXPECT_EQ(stream_getc(queue), END_OF_INPUT);
    EXPECT_EQ(stream_peekc(queue), END_OF_INPUT);
    // The end of a queue is not final: a character added later can be read as usual.
    stream_putc(queue, 'c');
    EXPECT_EQ(stream_getc(queue), 'c');
}

// An element that is not an integer is removed when it is reported, whether by stream_getc or by
// stream_peekc. Otherwise it would stay at the front and block the characters behind it. Here a
// fails and 65 gives 'A', then "b" fails and 66 gives 'B'.
TEST_F(ReaderTest, QueueWithANonCharacterIsABadStreamAndDropsIt) {
    keep[0].value = read_text("((a 65 \"b\" 66))"); // the queue's car: (a 65 "b" 66)
    EXPECT_EQ(report_of([this] { stream_getc(keep[0].value); }), "error: bad stream\n");
    EXPECT_EQ(stream_getc(keep[0].value), 'A');
    EXPECT_EQ(report_of([this] { stream_peekc(keep[0].value); }), "error: bad stream\n");
    EXPECT_EQ(stream_peekc(keep[0].value), 'B');
    keep[1].value = read_text("(5)"); // a queue whose car is no list at all
    EXPECT_EQ(report_of([this] { stream_getc(keep[1].value); }), "error: bad stream\n");
    // The car that was no list has been dropped too, so the stream now reads as empty.
    EXPECT_EQ(stream_getc(keep[1].value), END_OF_INPUT);
}

// A closed file and an integer used as a stream both read as empty, without an error. Neither
// counts as the console, unlike the value of the standard input symbol.
TEST_F(ReaderTest, ClosedFileAndNonStreamReadAsEndOfInput) {
    keep[0].value = new_fptr(nullptr);
    EXPECT_EQ(stream_getc(keep[0].value), END_OF_INPUT);
    EXPECT_EQ(stream_peekc(keep[0].value), END_OF_INPUT);
    keep[1].value = new_int(5);
    EXPECT_EQ(stream_getc(keep[1].value), END_OF_INPUT);
    EXPECT_FALSE(read_expr(keep[1].value, &keep[2].value));
    EXPECT_TRUE(is_console_stream(standard_input_symbol->value));
    EXPECT_FALSE(is_console_stream(keep[0].value));
    EXPECT_FALSE(is_console_stream(keep[1].value));
}

TEST_F(ReaderTest, PeekedEndMarkIsHeldOnce) {
    keep[0].value = new_fptr(nullptr);
    // This puts the end mark where a peeked character waits for the next stream_getc.
    keep[0].value->saved_char = END_OF_INPUT;
    EXPECT_EQ(stream_getc(keep[0].value), END_OF_INPUT);
    // This is the telling check, since a closed file returns the end mark in any case. The slot
    // must be back at 0, its empty state, so that the mark is delivered once.
    EXPECT_EQ(keep[0].value->saved_char, 0);
}

// Characters past the hundredth are not lost but stay in the stream and start the next expression.
// The 130 letters therefore give one symbol of 100 and another of 30.
TEST_F(ReaderTest, AtomsAndStringsAreCutAtOneHundredCharacters) {
    std::string long_name(130, 'x');
    Node *stream = queue_of(long_name);
    ASSERT_TRUE(read_expr(stream, &keep[0].value));
    EXPECT_EQ(std::string(symbol_name(keep[0].value)), std::string(100, 'x'));
    ASSERT_TRUE(read_expr(stream, &keep[0].value));
    EXPECT_EQ(std::string(symbol_name(keep[0].value)), std::string(30, 'x'));

    std::string digits(100, '1');
    digits += '2';
    stream = queue_of(digits);
    ASSERT_TRUE(read_expr(stream, &keep[0].value));
    // Only the type is checked, because a hundred digits go far beyond 16 bits. The 2 after them
    // is read as a number of its own.
    EXPECT_EQ(keep[0].value->tag, INT);
    ASSERT_TRUE(read_expr(stream, &keep[0].value));
    EXPECT_EQ(keep[0].value->int_value, 2);

    std::string literal(1, '"');
    // After the cut at 100 the stream still holds yyyyy" z. The five letters become a symbol, and
    // the quote that should have closed the literal opens a new string, which runs into the end of
    // input.
    literal.append(105, 'y').append("\" z");
    stream = queue_of(literal);
    ASSERT_TRUE(read_expr(stream, &keep[0].value));
    EXPECT_EQ(std::string(keep[0].value->string_text), std::string(100, 'y'));
    ASSERT_TRUE(read_expr(stream, &keep[0].value)); // the rest of the literal
    EXPECT_EQ(print_text(keep[0].value, true), "yyyyy");
    EXPECT_EQ(report_of([&] { read_expr(stream, &keep[0].value); }), "error: unexpected EOF\n");
}

// Text from the reader belongs to its string node, while a name given to intern_static stays the
// caller's static text. The car of sym_info is the string node of the symbol's name.
TEST_F(ReaderTest, StringTextIsAnOwnedCopy) {
    keep[0].value = read_text("\"abc\"");
    EXPECT_EQ(keep[0].value->string_kind, STRING_OWNED);
    EXPECT_EQ(intern_static("static")->sym_info->car->string_kind, STRING_STATIC);
}

TEST_F(ReaderTest, DepthIsCountedWhileListsAreOpen) {
    Node *stream = queue_of("((x");
    EXPECT_EQ(report_of([&] { read_expr(stream, &keep[0].value); }), "error: unexpected EOF\n");
    // The error leaves the count where it was, at the two open parentheses.
    EXPECT_EQ(reader_depth, 2);
    stream = queue_of("1");
    ASSERT_TRUE(read_expr(stream, &keep[0].value));
    // The next read must start counting from zero again. If it went on from the old value, the
    // depth would still be 2 here.
    EXPECT_EQ(reader_depth, 0);
}

// Input nested deeper than the native stack allows ends in a reported
// error, and reading goes on afterwards.
TEST_F(ReaderTest, DeeplyNestedInputIsRefusedCleanly) {
    without_stress();
    segment_size = 100000;
    // There are only opening parentheses, so the reader must give up on the way down, before it
    // could notice the missing closing ones.
    std::string text(1000000, '(');
    EXPECT_EQ(report_of([&] { read_text(text); }), "error: stack overflow\n");
    keep[0].value = read_text("(still (reading))");
    EXPECT_EQ(print_text(keep[0].value, true), "(still (reading))");
    // A long flat list and moderately deep nesting are fine.
    std::string flat = "(";
    // The elements of one list must not use up depth, so 100,000 of them are read without trouble.
    for (int i = 0; i < 100000; ++i)
        flat += "a ";
    keep[0].value = read_text(flat + ")");
    // Counting the conses shows that no element was dropped on the way.
    long length = 0;
    for (Node *cell = keep[0].value; cell; cell = cell->cdr)
        ++length;
    EXPECT_EQ(length, 100000);
    // The innermost () is nil and the other 999 pairs of parentheses each wrap a list around it,
    // so the result is still a list.
    keep[0].value = read_text(std::string(1000, '(') + std::string(1000, ')'));
    EXPECT_EQ(keep[0].value->tag, LIST);
}

} // namespace
} // namespace orvel
