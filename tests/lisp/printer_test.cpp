// Printer: printed forms with and without escapes, bracketed forms, queues, counting, cycles and
// depth.
#include <cstdint>
#include <cstdio>
#include <string>

#include "heap_fixture.h"

namespace orvel {
namespace {

class PrinterTest : public HeapTest {};

// Escaping affects strings only, so lists, numbers and symbols have the same text in both columns.
// With escapes, newline, tab, return, escape and backslash get their letter forms and other
// control characters get three octal digits, such as \001 and \037. The characters 127 and 233 are
// written unchanged.
TEST_F(PrinterTest, EscapedAndPlainForms) {
    struct Row {
        const char *text;    // read syntax
        const char *escaped; // prin1
        const char *plain;   // princ
    } rows[] = {
        {"(a b . c)",         "(a b . c)",         "(a b . c)"  },
        {"(a (b) nil)",       "(a (b) nil)",       "(a (b) nil)"},
        {"nil",               "nil",               "nil"        },
        {"-5",                "-5",                "-5"         },
        {"32767",             "32767",             "32767"      },
        {"\"x\\ny\"",         "\"x\\ny\"",         "x\ny"       },
        {"\"a\\t\\\"b\"",     "\"a\\t\"b\"",       "a\t\"b"     },
        {"\"\\001\"",         "\"\\001\"",         "\001"       },
        {"\"\\177\"",         "\"\177\"",          "\177"       },
        {"\"\\351\"",         "\"\351\"",          "\351"       },
        {"\"\\e\\r\\\\\"",    "\"\\e\\r\\\\\"",    "\033\r\\"   },
        {"\"\\037\"",         "\"\\037\"",         "\037"       },
        {"(\"s\" 1 . \"t\")", "(\"s\" 1 . \"t\")", "(s 1 . t)"  },
        {"Sym",               "Sym",               "Sym"        },
        {"|odd|",             "|odd|",             "|odd|"      },
    };
    for (const Row &row : rows) {
        keep[0].value = read_text(row.text);
        EXPECT_EQ(print_text(keep[0].value, true), row.escaped) << row.text;
        EXPECT_EQ(print_text(keep[0].value, false), row.plain) << row.text;
    }
}

// These nodes have no read syntax, so the escape flag makes no difference to their text.
TEST_F(PrinterTest, BracketedFormsShowTheNodeAddress) {
    struct Row {
        NodeType tag;
        const char *name;
    } rows[] = {
        {SUBR,  "Subr"  },
        {FSUBR, "FSubr" },
        {OBJ,   "Object"},
        {FPTR,  "File"  }
    };
    for (const Row &row : rows) {
        // A bare tag is enough here, since the printed form depends only on the node's type and
        // address.
        keep[0].value = new_node(row.tag);
        char expected[64];
        // The address differs from run to run, so the expected text is built from the node itself,
        // in lower-case hex without a 0x prefix.
        std::snprintf(expected, sizeof expected, "#<%s: #%lx>", row.name,
                      static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(keep[0].value)));
        EXPECT_EQ(print_text(keep[0].value, true), expected);
        EXPECT_EQ(print_text(keep[0].value, false), expected);
    }
}

TEST_F(PrinterTest, QueueReceivesOneCharacterNodePerCharacter) {
    // A queue is one cons: its car leads to the first cell and its cdr to the last. Both are nil
    // while it is empty.
    keep[1].value = new_cons(nullptr, nullptr);
    keep[0].value = read_text("(a \"b\")");
    print_expr(keep[1].value, keep[0].value, true);
    std::string collected;
    for (Node *cell = keep[1].value->car; cell; cell = cell->cdr) {
        // The loop must stop here on a wrong tag, because int_value has a meaning only in an INT
        // node.
        ASSERT_EQ(cell->car->tag, INT);
        collected += static_cast<char>(cell->car->int_value);
    }
    EXPECT_EQ(collected, "(a \"b\")");
    EXPECT_EQ(keep[1].value->cdr->cdr, nullptr); // the tail is the last cons
    EXPECT_EQ(keep[1].value->cdr->car->int_value, ')');
}

// Printing adds to output_count without resetting it, so the test clears it before each print.
// With escapes (ab "c") takes 8 characters, and without the two quote marks it takes 6.
TEST_F(PrinterTest, NilStreamOnlyCounts) {
    keep[0].value = read_text("(ab \"c\")");
    output_count = 0;
    print_expr(nullptr, keep[0].value, true);
    EXPECT_EQ(output_count, 8);
    output_count = 0;
    print_expr(nullptr, keep[0].value, false);
    EXPECT_EQ(output_count, 6);
    // The counter is 16 bits wide, so one character past 32767 brings it to -32768.
    output_count = 32767;
    stream_putc(nullptr, 'x');
    EXPECT_EQ(output_count, -32768);
}

// Only the second print may reach standard output: the closed file swallows the first, while the
// integer, being no stream at all, sends its text there.
TEST_F(PrinterTest, ClosedFileDropsAndNonStreamFallsBackToStandardOutput) {
    keep[0].value = new_fptr(nullptr);
    ::testing::internal::CaptureStdout();
    print_expr(keep[0].value, true_symbol, true);
    keep[1].value = new_int(5);
    print_expr(keep[1].value, quote_symbol, true);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "quote");
}

TEST_F(PrinterTest, CircularCdrChainIsCut) {
    keep[0].value = read_text("(1 2 3)");
    // The last cons now points back to the first. The checks leave open how many elements are
    // printed before the cut, but bound the length to under 40 characters.
    keep[0].value->cdr->cdr->cdr = keep[0].value;
    std::string printed = print_text(keep[0].value, true);
    EXPECT_EQ(printed.substr(0, 7), "(1 2 3 ");
    EXPECT_EQ(printed.substr(printed.size() - 5), " ...)");
    EXPECT_LT(printed.size(), 40u);
    keep[0].value = read_text("(x)");
    // The shortest cycle, a cons that is its own cdr, prints its element once before the cut.
    keep[0].value->cdr = keep[0].value;
    EXPECT_EQ(print_text(keep[0].value, true), "(x ...)");
}

TEST_F(PrinterTest, CircularOrDeepCarChainEndsInACleanError) {
    without_stress();
    keep[0].value = read_text("(x)");
    // The list is now its own first element, so each level opens another list and the cut for cdr
    // chains never applies.
    keep[0].value->car = keep[0].value;
    EXPECT_EQ(report_of([this] { print_expr(nullptr, keep[0].value, true); }),
              "error: stack overflow\n");
    segment_size = 100000;
    keep[1].value = nullptr;
    // A million nested lists without a cycle must end in the same report as the endless one.
    for (int i = 0; i < 1000000; ++i)
        keep[1].value = new_cons(keep[1].value, nullptr);
    EXPECT_EQ(report_of([this] { print_expr(nullptr, keep[1].value, true); }),
              "error: stack overflow\n");
}

} // namespace
} // namespace orvel
