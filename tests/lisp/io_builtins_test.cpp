// Tests of the reading, printing, counting, explosion, file and loading built-ins.
#include "interp_fixture.h"

namespace orvel {
namespace {

struct IoCase {
    const char *text;     // expressions, evaluated in order
    const char *expected; // what they printed, then the printed value of the last one
};

class IoTest : public InterpTest {
  protected:
    template <std::size_t N>
    static void run_cases(const IoCase (&cases)[N]) {
        for (const IoCase &c : cases)
            EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
    }
};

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

} // namespace
} // namespace orvel
