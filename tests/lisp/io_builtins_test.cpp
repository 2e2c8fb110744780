// Tests of the reading, printing, counting, explosion, file and loading built-ins.
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "interp_fixture.h"

namespace orvel {
namespace {

// Runs Lisp expressions through eval_text and compares the text that comes back, which is the
// printed output followed directly by the printed value, or an error line that ends with the
// failing form. Tables of IoCase rows go through run_cases in order, and Lisp variables set by one
// row or call stay set for the later ones of the same test, so the order of rows matters. FileTest
// adds a scratch directory, where C++ streams prepare the files that the built-ins read and check
// the ones they wrote. The last tests also cover output that is lost when a file is not closed by
// the program.
struct IoCase {
    std::string text;     // expressions, evaluated in order
    std::string expected; // what they printed, then the printed value of the last one
};

// run_cases is static and calls eval_text without an object, so eval_text has to stay callable
// that way.
class IoTest : public InterpTest {
  protected:
    // Taking the array by reference lets the compiler deduce N, so a table needs neither a count
    // nor an end marker.
    template <std::size_t N>
    static void run_cases(const IoCase (&cases)[N]) {
        // EXPECT_EQ lets the loop go on after a failing row, and the streamed text names the row.
        // If a row that sets a variable fails, the rows that use the variable may fail with it.
        for (const IoCase &c : cases)
            EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
    }
};

// Files in a scratch directory of their own.
class FileTest : public IoTest {
  protected:
    // The base fixture is set up before the directory is made, and TearDown undoes the two in
    // reverse.
    void SetUp() override {
        IoTest::SetUp();
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/oioXXXXXX";
        // mkdtemp returns a pointer into pattern, which ends with this function, so the name is
        // copied into dir.
        dir = mkdtemp(pattern);
    }
    // A failed removal is recorded with ADD_FAILURE, which does not return, so the base fixture is
    // still torn down.
    void TearDown() override {
        std::string command = "rm -rf " + dir;
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << command;
        IoTest::TearDown();
    }
    // An empty name gives the directory itself with a slash at the end. Tests use that to try to
    // open a directory.
    std::string path(const std::string &name) const { return dir + "/" + name; }
    // The path as a Lisp string literal.
    std::string quoted(const std::string &name) const { return "\"" + path(name) + "\""; }
    void write_file(const std::string &name, const std::string &text) const {
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before any Lisp code opens it.
        std::ofstream(path(name), std::ios::binary) << text;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file, so only a
    // comparison with non-empty text proves that the file exists.
    std::string file_text(const std::string &name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir;
};

// A list of n character codes, 97 (a) each, as read syntax.
std::string codes(int n, const char *last = "") {
    // The quote mark keeps the list from being evaluated as a call.
    std::string list = "'(";
    for (int i = 0; i < n; ++i)
        list += "97 ";
    // Each 97 is followed by a space, so last can be added directly: codes(2, "98") gives '(97 97
    // 98).
    return list + last + ")";
}

// The value follows the output with nothing between them, so prin1 of 1 gives 11. A character
// queue is a cons whose car is the list of codes and whose cdr is the last cell of that same list.
// Printing "ab" into it with prin1 therefore shows ((34 97 98 34) 34), where the final 34 is the
// shared cell seen a second time. The row that redirects *standard-output* puts the old stream
// back before its last expression. Without that, q would not be shown and the later rows would
// print into the queue.
TEST_F(IoTest, PrintingTable) {
    // clang-format off
    const IoCase cases[] = {
        {"(print '(a \"b\" . 3))",        "(a \"b\" . 3)\n(a \"b\" . 3)"},
        {"(prin1 \"x\\ny\")",            "\"x\\ny\"\"x\\ny\""},
        {"(princ \"x\\ny\")",            "x\ny\"x\\ny\""},
        {"(princ '(\"s\" 1 . \"t\"))",   "(s 1 . t)(\"s\" 1 . \"t\")"},
        {"(terpri)",                     "\nnil"},
        {"(prin1 1 *standard-output*)",  "11"},
        // A keyword is never a positional argument.
        {"(prin1 :k)",                   "error: too few arguments - (prin1 :k)"},
        // NIL as the stream only counts the characters.
        {"(print 'gone nil)",            "gone"},
        {"(terpri nil)",                 "nil"},
        // A character queue collects the codes.
        {"(setq q '(nil)) (prin1 \"ab\" q) q",          "((34 97 98 34) 34)"},
        {"(setq q '(nil)) (print 'a q) (terpri q) q",   "((97 10 10) 10)"},
        // The default stream is looked up at each call.
        {"(setq out *standard-output* q '(nil)) (setq *standard-output* q) (princ 'hi) "
         "(setq *standard-output* out) q",              "((104 105) 105)"},
        {"(print)",                      "error: too few arguments - (print)"},
        {"(print 1 2)",                  "error: bad argument type - (print 1 2)"},
        {"(print 1 nil 2)",              "error: too many arguments - (print 1 nil 2)"},
        {"(princ 1 'x)",                 "error: bad argument type - (princ 1 (quote x))"},
        {"(terpri 'x)",                  "error: bad argument type - (terpri (quote x))"},
        {"(terpri nil nil)",             "error: too many arguments - (terpri nil nil)"},
    };
    // clang-format on
    run_cases(cases);
}

// Reading uses up a queue, so each row builds its own. In the row with "7 8", read stops right
// after the 7, read-char takes the space (32), peek-char sees the 8 (56) without taking it, and
// readline still returns "8" before the end gives nil. With t, peek-char consumes the white space
// it skips, so the next read-char gives 120; with nil it reports the space itself. An empty line
// is "" and only the end is nil. A queue stores the code 321 whole.
TEST_F(IoTest, ReadingTable) {
    // clang-format off
    const IoCase cases[] = {
        // NIL is always at its end.
        {"(read nil 'done)",                              "done"},
        {"(read nil)",                                    "nil"},
        {"(read-char nil)",                               "nil"},
        {"(peek-char t nil)",                             "nil"},
        {"(readline nil)",                                "nil"},
        // A queue filled by the printer is read back.
        {"(setq q '(nil)) (princ \"(a \\\"s\\\") c\" q) (read q)",  "(a \"s\")"},
        {"(setq q '(nil)) (princ \"(a) c\" q) (read q) (read q) (read q 'end)", "end"},
        {"(setq q '(nil)) (princ \"xy\" q) (read-char q)",   "120"},
        {"(setq q '(nil)) (princ \"xy\" q) (read-char q) (read-char q) (read-char q)", "nil"},
        {"(setq q '(nil)) (princ \"xy\" q) (peek-char nil q) (peek-char nil q)", "120"},
        {"(setq q '(nil)) (princ \" \t\n\r x\" q) (peek-char t q) (read-char q)", "120"},
        {"(setq q '(nil)) (princ \" x\" q) (peek-char nil q)", "32"},
        {"(setq q '(nil)) (princ \" \" q) (peek-char t q)", "nil"},
        {"(setq q '(nil)) (princ \"one\" q) (terpri q) (terpri q) (princ \"last\" q) "
         "`(,(readline q) ,(readline q) ,(readline q) ,(readline q))", "(\"one\" \"\" \"last\" nil)"},
        // The default input is the value of *standard-input* at each call.
        {"(setq in *standard-input* q '(nil)) (princ \"7 8\" q) (setq *standard-input* q) "
         "(setq r `(,(read) ,(read-char) ,(peek-char) ,(readline) ,(readline))) "
         "(setq *standard-input* in) r", "(7 32 56 \"8\" nil)"},
        {"(write-char 65)",                               "A65"},
        {"(write-char 10 nil)",                           "10"},
        {"(setq q '(nil)) (write-char 321 q) q",          "((321) 321)"},
        {"(write-char \"A\")",                          "error: bad argument type - (write-char \"A\")"},
        {"(write-char)",                                  "error: too few arguments - (write-char)"},
        {"(write-char 65 nil nil)",                       "error: too many arguments - (write-char 65 nil nil)"},
        {"(read 'x)",                                     "error: bad argument type - (read (quote x))"},
        {"(read-char 5)",                                 "error: bad argument type - (read-char 5)"},
        {"(peek-char nil \"s\")",                       "error: bad argument type - (peek-char nil \"s\")"},
        {"(readline car)",                                "error: bad argument type - (readline car)"},
        {"(read nil nil nil)",                            "error: too many arguments - (read nil nil nil)"},
        {"(read-char nil nil)",                           "error: too many arguments - (read-char nil nil)"},
        {"(peek-char nil nil nil)",                       "error: too many arguments - (peek-char nil nil nil)"},
        {"(readline nil nil)",                            "error: too many arguments - (readline nil nil)"},
        // A reader error in the middle of an expression is the reader's own.
        {"(setq q '(nil)) (princ \"(a\" q) (read q)",   "error: unexpected EOF - (read q)"},
    };
    // clang-format on
    run_cases(cases);
}

TEST_F(IoTest, AQueueOfNonCharactersRaisesBadStreamAndMovesOn) {
    // Each error drops the element it met, so reading goes on past it.
    EXPECT_EQ(eval_text("(setq q '((x \"y\" 97)))"), "((x \"y\" 97))");
    // Takes the symbol x out of the queue, which leaves "y" and 97.
    EXPECT_EQ(eval_text("(read-char q)"), "error: bad stream - (read-char q)");
    // Although peek-char normally leaves its character in place, it too removes an element that is
    // not a character. Otherwise the next call would meet "y" again.
    EXPECT_EQ(eval_text("(peek-char nil q)"), "error: bad stream - (peek-char nil q)");
    // A valid code is only looked at, so the 97 is still there for readline.
    EXPECT_EQ(eval_text("(peek-char nil q)"), "97");
    // The end of the queue ends a line just as a line feed does.
    EXPECT_EQ(eval_text("(readline q)"), "\"a\"");
    // Nothing is left now, and that gives nil and not an empty string.
    EXPECT_EQ(eval_text("(readline q)"), "nil");
}

// flatsize and explode work on the form prin1 writes, flatc and explodec on the form princ writes,
// so "ab" counts 4 with its quotes and 2 without. In the row that explodes (1 . ""), the empty
// string adds no code between the space and the closing parenthesis. implode uses the low eight
// bits of a code: 353 is 256 + 97 and gives a. A dotted tail is ignored, and an argument that is
// not a list gives an empty name. The symbol that maknam makes from the codes of nil prints as
// nil, so the type row is needed to show that it is a symbol.
TEST_F(IoTest, CountsAndExplosionTable) {
    // clang-format off
    const IoCase cases[] = {
        {"(flatsize \"ab\")",                 "4"},
        {"(flatc \"ab\")",                    "2"},
        {"(flatsize \"a\\nb\")",            "6"},
        {"(flatc '(a . (b \"c\")))",          "7"},
        {"(flatsize nil)",                      "3"},
        {"(flatsize -32768)",                   "6"},
        {"(explode 'abc)",                      "(97 98 99)"},
        {"(explode \"ab\")",                  "(34 97 98 34)"},
        {"(explodec \"ab\")",                 "(97 98)"},
        {"(explode nil)",                       "(110 105 108)"},
        {"(explodec '(1 . \"\"))",            "(40 49 32 46 32 41)"},
        {"(explode \"\")",                    "(34 34)"},
        {"(explodec \"\")",                   "nil"},
        {"(flatc '(a b))",                      "5"},
        {"(flatsize)",                          "error: too few arguments - (flatsize)"},
        {"(flatc 1 2)",                         "error: too many arguments - (flatc 1 2)"},
        {"(explode 1 2)",                       "error: too many arguments - (explode 1 2)"},
        {"(explodec)",                          "error: too few arguments - (explodec)"},
        {"(implode '(97 98))",                  "ab"},
        // implode gives the interned symbol, maknam a new one.
        {"(setq ab 1) (eval (implode '(97 98)))", "1"},
        {"(eq (implode '(97 98)) 'ab)", "t"},
        {"(eq (maknam '(97 98)) 'ab)", "nil"},
        {"(maknam '(97 98))",                   "ab"},
        {"(setq ab 1) (set (maknam '(97 98)) 2) ab", "1"},
        {"(implode '(110 105 108))",            "nil"},
        {"(maknam '(110 105 108))",             "nil"},
        {"(type (maknam '(110 105 108)))",      "SYM"},
        {"(implode (explodec \"xyz\"))",      "xyz"},
        {"(implode '(353 354))",                "ab"},
        {"(flatc (implode nil))",               "0"},
        {"(flatc (implode 5))",                 "0"},
        {"(implode '(97 . 98))",                "a"},
        {"(implode '(97 x))",                   "error: bad character list - (implode (quote (97 x)))"},
        {"(maknam '(\"a\"))",                 "error: bad character list - (maknam (quote (\"a\")))"},
        {"(implode)",                           "error: too few arguments - (implode)"},
        {"(maknam nil nil)",                    "error: too many arguments - (maknam nil nil)"},
    };
    // clang-format on
    run_cases(cases);
}

// A printed form longer than the codes gathered at a time gives the same
// codes as printing it into a character queue; a print that ends in an
// abort leaves explode working for the next call.
TEST_F(IoTest, ExplodeOfLongAndAbortedPrints) {
    without_stress();
    // The length can be worked out by hand. An element such as (7 "s" a) takes 8 characters plus
    // the digits of its number. The numbers 0 to 299 have 10 + 180 + 600 = 790 digits, so the
    // elements take 2400 + 790 = 3190. With 299 spaces between them and the two outer parentheses
    // that makes 3491.
    EXPECT_EQ(eval_text("(setq l nil) (dotimes (i 300) (setq l (cons (list i \"s\" 'a) l)))"
                        " (setq q (cons nil nil)) (prin1 l q)"
                        " (list (equal (car q) (explode l)) (length (explode l)) (flatsize l))"),
              "(t 3491 3491)");
    // Uses the list l left by the previous call. Without the quotes around each "s" the text is
    // 600 characters shorter, but it is still a long print.
    EXPECT_EQ(eval_text("(setq q (cons nil nil)) (princ l q) (equal (car q) (explodec l))"), "t");
    // rplaca makes the cell its own car, so printing goes one level deeper each time until the
    // stack limit stops it in the middle of explode.
    EXPECT_EQ(eval_text("(setq c (list 1)) (rplaca c c) (explode c)"), "error: stack overflow");
    // Codes left over from the aborted print would show up in front of these four.
    EXPECT_EQ(eval_text("(explode \"ab\")"), "(34 97 98 34)");
}

// The row counts lie on both sides of the limit, and 500 is far past it. kept is a string because
// eval_text returns the number as text.
TEST_F(IoTest, ImplodeKeepsTheFirstHundredCharacters) {
    struct Row {
        int count;
        const char *kept;
    } rows[] = {
        {99,  "99" },
        {100, "100"},
        {101, "100"},
        {500, "100"},
    };
    for (const Row &row : rows) {
        // flatc of a symbol is the length of its name, so it measures how many characters were
        // kept.
        EXPECT_EQ(eval_text("(flatc (implode " + codes(row.count) + "))"), row.kept) << row.count;
        EXPECT_EQ(eval_text("(flatc (maknam " + codes(row.count) + "))"), row.kept) << row.count;
    }
    // The characters past the hundredth are ignored but still checked.
    EXPECT_EQ(eval_text("(implode " + codes(99, "98") + ")"), std::string(99, 'a') + "b");
    // Here the b is the 101st character and is dropped. In the check before this one it was the
    // 100th and was kept.
    EXPECT_EQ(eval_text("(implode " + codes(100, "98") + ")"), std::string(100, 'a'));
    EXPECT_EQ(eval_text("(maknam " + codes(100, "98") + ")"), std::string(100, 'a'));
    // The error shows the form with quote written out, so the leading quote mark is replaced by
    // "(quote " and one more parenthesis closes it: '(97 x) becomes (quote (97 x)). The x is
    // element 151, well past the part that is kept.
    EXPECT_EQ(eval_text("(implode " + codes(150, "x") + ")"),
              "error: bad character list - (implode " + codes(150, "x").replace(0, 1, "(quote ") +
                  "))");
}

// The codes 58 and 107 spell :k. The test works on the nodes themselves, because the new symbol
// and the interned keyword cannot be told apart by their printed names.
TEST_F(IoTest, MaknamOfAKeywordNameMakesASelfEvaluatingSymbol) {
    keep[0].value = read_text("(maknam '(58 107))");
    keep[1].value = evaluate(keep[0].value);
    // A fatal check, because the next line reads the value field, which only makes sense for a
    // symbol.
    ASSERT_TRUE(is_symbol(keep[1].value));
    // The symbol is its own value, and that is what makes it evaluate to itself.
    EXPECT_EQ(keep[1].value->value, keep[1].value);
    EXPECT_NE(keep[1].value, intern(":k", 0));
}

// The file is written through f and read back through g. read stops at the closing parenthesis, so
// the line feed that print added is still there for read-char (10). Both forms of peek-char then
// see the t of tail (116) and leave it, so readline returns the whole of tail!, which has no line
// feed after it. From there on every reader reports the end in its own way.
TEST_F(FileTest, RoundTripThroughAFile) {
    std::string name = quoted("out.txt");
    EXPECT_EQ(eval_text("(setq f (openo " + name + ")) (type f)"), "FPTR");
    // Only the value 33, the code of the exclamation mark, comes back as text, since all the
    // output went to the file.
    EXPECT_EQ(eval_text("(print '(a \"b\\n\" 3) f) (princ \"tail\" f) (write-char 33 f)"), "33");
    EXPECT_EQ(eval_text("(close f)"), "nil");
    // Read after close, so that buffered output has reached the file. The \n inside the string is
    // a backslash and an n here, while the one after the list is a real line feed.
    EXPECT_EQ(file_text("out.txt"), "(a \"b\\n\" 3)\ntail!");
    // clang-format off
    const IoCase cases[] = {
        {"(setq g (openi " + name + ")) (read g)",   "(a \"b\\n\" 3)"},
        {"(read-char g)",                            "10"},
        {"(peek-char nil g)",                        "116"},
        {"(peek-char t g)",                          "116"},
        {"(readline g)",                             "\"tail!\""},
        {"(readline g)",                             "nil"},
        {"(read-char g)",                            "nil"},
        {"(read g 'done)",                           "done"},
        {"(close g)",                                "nil"},
    };
    // clang-format on
    for (const IoCase &c : cases)
        EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

// The rows depend on their order: one opens and closes old.txt, and the following ones use the
// closed f. Given as an argument, a closed file is an error for each reader and printer. The last
// row makes it the default input for a moment and restores the old stream before it ends. The row
// with old.txt/x fails because old.txt is a file and cannot be a directory in a path.
TEST_F(FileTest, OpeningAndClosing) {
    write_file("old.txt", "old text");
    // clang-format off
    const IoCase cases[] = {
        {"(openi " + quoted("absent") + ")",               "nil"},
        {"(openo " + quoted("no/such/dir") + ")",          "nil"},
        {"(openo " + quoted("") + ")",                     "nil"},
        {"(openi \"\")",                                 "nil"},
        // A file that cannot be opened for writing is left as it was.
        {"(openo " + quoted("old.txt/x") + ")",            "nil"},
        {"(openi 'x)",                                     "error: bad argument type - (openi (quote x))"},
        {"(openo)",                                        "error: too few arguments - (openo)"},
        {"(openi \"a\" \"b\")",                        "error: too many arguments - (openi \"a\" \"b\")"},
        {"(close nil)",                                    "error: bad argument type - (close nil)"},
        {"(close '(nil))",                                 "error: bad argument type - (close (quote (nil)))"},
        {"(close)",                                        "error: too few arguments - (close)"},
        {"(setq f (openi " + quoted("old.txt") + ")) (close f)", "nil"},
        {"(close f)",                                      "error: file not open - (close f)"},
        {"(read-char f)",                                  "error: file not open - (read-char f)"},
        {"(read f)",                                       "error: file not open - (read f)"},
        {"(peek-char t f)",                                "error: file not open - (peek-char t f)"},
        {"(readline f)",                                   "error: file not open - (readline f)"},
        {"(print 1 f)",                                    "error: file not open - (print 1 f)"},
        {"(write-char 65 f)",                              "error: file not open - (write-char 65 f)"},
        {"(terpri f)",                                     "error: file not open - (terpri f)"},
        {"(close f 1)",                                    "error: too many arguments - (close f 1)"},
        // A closed file as the default stream reads as the end of input.
        {"(setq in *standard-input*) (setq *standard-input* f) "
         "(setq r `(,(read-char) ,(readline) ,(read))) (setq *standard-input* in) r", "(nil nil nil)"},
    };
    // clang-format on
    run_cases(cases);
    // Neither the failed openo calls nor the attempts to print to the closed f may have changed
    // the file.
    EXPECT_EQ(file_text("old.txt"), "old text");
    // openo replaces an existing file.
    EXPECT_EQ(eval_text("(setq f (openo " + quoted("old.txt") + ")) (princ 'new f) (close f)"),
              "nil");
    // The new text is shorter than the old one on purpose of the check: writing over it without
    // emptying the file would leave "new text".
    EXPECT_EQ(file_text("old.txt"), "new");
}

TEST_F(FileTest, ReadlineReturnsLinesOfAnyLength) {
    // The lengths include both sides of 100 and of 200, where a line gathered in pieces could be
    // cut or joined wrongly. Length 0 checks that an empty line is not taken for the end.
    const int lengths[] = {0, 1, 99, 100, 101, 199, 200, 250, 1000};
    std::string text;
    for (int n : lengths) {
        std::string line;
        // The letters run in a cycle, so a lost or repeated character shows up. Index 99 is v and
        // index 100 is w, for instance.
        for (int i = 0; i < n; ++i)
            line += static_cast<char>('a' + i % 26);
        text += line + "\n";
    }
    // The unfinished last line goes only to the file. text keeps just the lines that end in a line
    // feed, and the loop below reads those again.
    write_file("lines.txt", text + "last line without a line feed");
    eval_text("(setq f (openi " + quoted("lines.txt") + "))");
    std::istringstream expected(text);
    for (int n : lengths) {
        std::string line;
        std::getline(expected, line);
        // The lines hold only letters, so adding quotes is enough to get the printed form of the
        // string.
        EXPECT_EQ(eval_text("(readline f)"), "\"" + line + "\"") << n;
    }
    EXPECT_EQ(eval_text("(readline f)"), "\"last line without a line feed\"");
    EXPECT_EQ(eval_text("(readline f)"), "nil");
    // Asking again after the end must give nil again.
    EXPECT_EQ(eval_text("(readline f)"), "nil");
    EXPECT_EQ(eval_text("(close f)"), "nil");
}

TEST_F(FileTest, ReadlineEndsTheTextAtANulAndKeepsTheCountsExact) {
    // The lengths 6 and 7 are needed because a string built from a plain literal would stop at the
    // first NUL. The file holds three lines: ab, NUL, cd; then 150 x, NUL, y; then next without a
    // line feed.
    write_file("nul.txt",
               std::string("ab\0cd\n", 6) + std::string(150, 'x') + std::string("\0y\nnext", 7));
    eval_text("(setq f (openi " + quoted("nul.txt") + "))");
    // Garbage from opening the file is removed first, so that it does not count in the starting
    // value.
    collect_garbage();
    long before = total_bytes;
    EXPECT_EQ(eval_text("(strlen (readline f))"), "2");
    EXPECT_EQ(eval_text("(strlen (readline f))"), "150");
    collect_garbage();
    // The two strings are garbage by now, so collecting them must take off exactly what making
    // them added. If 152 bytes were added for the second line and 150 taken off, the total would
    // drift.
    EXPECT_EQ(total_bytes, before);
    // The rest of a line after its NUL is skipped up to the line feed, so cd and y never appear as
    // lines.
    EXPECT_EQ(eval_text("(readline f)"), "\"next\"");
}

// The four read attempts come between two writes to the same file. They must neither drop text
// that is still buffered nor stop the later princ from adding to it.
TEST_F(FileTest, ReadingAnOutputFileGivesTheEndAndLosesNothing) {
    EXPECT_EQ(eval_text("(setq f (openo " + quoted("o.txt") +
                        ")) (princ 'abc f) "
                        "`(,(read-char f) ,(peek-char nil f) ,(readline f) ,(read f))"),
              "(nil nil nil nil)");
    EXPECT_EQ(eval_text("(princ 'def f) (close f)"), "nil");
    // def follows abc directly, so the attempts to read did not move the place of writing.
    EXPECT_EQ(file_text("o.txt"), "abcdef");
    // A directory opens for reading and reads as empty; closing it reports nothing.
    EXPECT_EQ(eval_text("(setq d (openi " + quoted("") + ")) `(,(read-char d) ,(readline d))"),
              "(nil nil)");
    EXPECT_EQ(eval_text("(close d)"), "nil");
}

TEST_F(FileTest, AnOutputFileLeftOpenIsCompletedByTheCollectorAndAtTheEnd) {
    // Setting f to nil drops the variable's hold on the file without closing it.
    eval_text("(setq f (openo " + quoted("dropped.txt") + ")) (print '(all of it) f) (setq f nil)");
    EXPECT_EQ(eval_text("(gc)"), "nil");
    // The collector has to flush the file when it frees it, or the line would be missing here.
    EXPECT_EQ(file_text("dropped.txt"), "(all of it)\n");
    // g still refers to this file, so the collector would not close it. That is left to
    // end_of_run.
    eval_text("(setq g (openo " + quoted("open.txt") + ")) (princ \"still open\" g)");
    report_of([] { EXPECT_EQ(end_of_run(), 0); });
    EXPECT_EQ(file_text("open.txt"), "still open");
    // The file object outlives end_of_run through g, so it must be marked as closed. Closing the
    // same stream twice would be undefined.
    EXPECT_EQ(eval_text("(close g)"), "error: file not open - (close g)");
    EXPECT_FALSE(file_output_lost);
}

// Writes to /dev/full fail as if the disk were full. The three characters of the first case fit in
// the stream's buffer, so princ succeeds and the failure appears only when close flushes them.
TEST_F(FileTest, AFailedWriteIsAnErrorOfClose) {
    EXPECT_EQ(eval_text("(setq f (openo \"/dev/full\")) (princ \"abc\" f) (close f)"),
              "error: file write failed - (close f)");
    // The file is closed all the same.
    EXPECT_EQ(eval_text("(close f)"), "error: file not open - (close f)");
    // Output larger than the stream's buffer fails on the way, before the final flush.
    EXPECT_EQ(eval_text("(setq f (openo \"/dev/full\")) (setq s (strcat " +
                        [] {
                            // Builds the arguments for strcat: 100 string literals of 99
                            // characters, 9900 characters together.
                            std::string parts;
                            for (int i = 0; i < 100; ++i)
                                parts += "\"" + std::string(99, 'z') + "\" ";
                            return parts;
                        }() +
                        ")) (princ s f) (close f)"),
              "error: file write failed - (close f)");
    // close has already raised the error, so the loss must not be recorded a second time for the
    // end of the run.
    EXPECT_FALSE(file_output_lost);
}

TEST_F(FileTest, LostOutputOfAFileNobodyClosedIsReportedAtTheEnd) {
    // Here the collector closes the file. No call of close exists that could raise the error, so
    // the loss is kept in file_output_lost.
    eval_text("(setq f (openo \"/dev/full\")) (princ \"abc\" f) (setq f nil) (gc)");
    EXPECT_TRUE(file_output_lost);
    // Cleared so that the second half tests end_of_run alone and not the loss found by the
    // collector.
    file_output_lost = false;
    eval_text("(setq g (openo \"/dev/full\")) (princ \"abc\" g)");
    // The text is still in the buffer, so no failure has been noticed yet.
    EXPECT_FALSE(file_output_lost);
    testing::internal::CaptureStderr();
    int status = 0;
    // The status is carried out through the captured variable, since the call happens inside the
    // function given to report_of.
    report_of([&] { status = end_of_run(); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "file write failed\n");
    // Lost output turns the status into 1; the earlier test gets 0 when everything was written.
    EXPECT_EQ(status, 1);
}

// The second argument controls the announcement, which is on by default, and the third prints the
// value of each expression in the file. A missing file is still announced before nil is returned.
TEST_F(FileTest, LoadWithAndWithoutItsAnnouncement) {
    write_file("lib.lsp", "(setq loaded 1)\n'two\n");
    // The second expression fails, so half must stay 1. The error is printed and load returns nil,
    // and the row that reads half has to come after the one that loads this file.
    write_file("bad.lsp", "(setq half 1)\n(quote)\n(setq half 2)\n");
    // Given without its extension, since load adds .lsp itself. Asking for lib.lsp would look for
    // lib.lsp.lsp.
    std::string lib = quoted("lib");
    std::string announce = "; loading \"" + path("lib.lsp") + "\"\n";
    // clang-format off
    const IoCase cases[] = {
        {"(load " + lib + ")",                      announce + "t"},
        {"(load " + lib + " t)",                    announce + "t"},
        {"(load " + lib + " nil)",                  "t"},
        {"(load " + lib + " nil t)",                "1\ntwo\nt"},
        {"(load " + lib + " t t)",                  announce + "1\ntwo\nt"},
        {"(load " + lib + " nil nil) loaded",       "1"},
        // The extension is always added.
        {"(load " + quoted("lib.lsp") + " nil)",    "nil"},
        {"(load " + quoted("absent") + ")",         "; loading \"" + path("absent.lsp") + "\"\nnil"},
        {"(load " + quoted("bad") + " nil)",        "error: too few arguments - (quote)\nnil"},
        {"half",                                    "1"},
        {"(load 'lib)",                             "error: bad argument type - (load (quote lib))"},
        {"(load)",                                  "error: too few arguments - (load)"},
        {"(load " + lib + " nil nil nil)",          "error: too many arguments - (load " + lib + " nil nil nil)"},
    };
    // clang-format on
    run_cases(cases);
}

} // namespace
} // namespace orvel
