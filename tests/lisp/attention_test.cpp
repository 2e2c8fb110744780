// Tests of the evaluator's attention word: every way of giving *evalhook* or self a value, binding
// or unbinding them must be seen by the very next evaluation.
#include "interp_fixture.h"

namespace orvel {
namespace {

// Each program ends in one expression whose value shows whether the
// evaluations after the change were hooked, or saw the method's variables.
struct AttentionCase {
    const char *what;
    const char *program;
    const char *expected;
};

// h throws thrown to x for (boom), gives a symbol its value (so that the
// function of a form evaluated under the hook is found) and answers every
// other form with (hooked form).
const char HOOK[] = "(setq h '(lambda (f) (cond ((equal f '(boom)) (throw 'x 'thrown))"
                    "                           ((symbolp f) (eval f))"
                    "                           (t (list 'hooked f)))))";
// o is an object whose instance variable a holds 5; the global a is global.
// msgclass stays A, so self alone decides whether a method's view is in force.
const char OBJECT[] = "(setq A (Class 'new)) (A 'ivars '(a))"
                      "(A 'answer 'isnew '(k) '((setq a k) self))"
                      "(setq o (A 'new 5) a 'global msgclass A)";

// clang-format off
const AttentionCase attention_cases[] = {
    // *evalhook* set: the rest of the form is hooked.
    {"setq of the hook",         "(progn (setq *evalhook* h) (1+ 1))",                      "(hooked (1+ 1))"},
    {"setq of the hook from a list", "(progn (setq *evalhook* (progn h)) (1+ 1))",          "(hooked (1+ 1))"},
    {"set of the hook",          "(progn (set '*evalhook* h) (1+ 1))",                      "(hooked (1+ 1))"},
    {"setf of the hook",         "(progn (setf *evalhook* h) (1+ 1))",                      "(hooked (1+ 1))"},
    {"setf of its symbol-value", "(progn (setf (symbol-value '*evalhook*) h) (1+ 1))",      "(hooked (1+ 1))"},
    // A hooked call binds the hook to nil while it runs and puts it back.
    {"after a hooked call",      "(progn (setq *evalhook* h) (1+ 1) (1+ 2))",               "(hooked (1+ 2))"},
    {"after a throw out of the hooked call",
                                 "(list (catch 'x (setq *evalhook* h) (boom)) (1+ 1))",       "(thrown (hooked (1+ 1)))"},
    // *evalhook* bound: the body is hooked, what follows is not.
    {"let",                      "(list (let ((*evalhook* h)) (1+ 1)) (1+ 1))",             "((hooked (1+ 1)) 2)"},
    {"let*",                     "(list (let* ((*evalhook* h)) (1+ 1)) (1+ 1))",            "((hooked (1+ 1)) 2)"},
    {"let of a list form",       "(list (let ((*evalhook* (progn h))) (1+ 1)) (1+ 1))",     "((hooked (1+ 1)) 2)"},
    {"lambda formal",            "(setq g '(lambda (*evalhook*) (1+ 1))) (list (g h) (1+ 1))",
                                                                                            "((hooked (1+ 1)) 2)"},
    {"optional formal",          "(setq g '(lambda (&optional *evalhook*) (1+ 1))) (list (g h) (1+ 1))",
                                                                                            "((hooked (1+ 1)) 2)"},
    {"defun formal",             "(defun with-hook (*evalhook*) (1+ 1)) (list (with-hook h) (1+ 1))",
                                                                                            "((hooked (1+ 1)) 2)"},
    {"prog variable",            "(list (catch 'x (prog ((*evalhook* h)) (boom))) (1+ 1))",   "(thrown 2)"},
    {"do variable",              "(list (do ((*evalhook* h)) (t (1+ 1))) (1+ 1))",          "((hooked (1+ 1)) 2)"},
    {"dolist variable",          "(list (catch 'x (dolist (*evalhook* (list h)) (boom))) (1+ 1))",
                                                                                            "(thrown 2)"},
    {"evalhook",                 "(list (evalhook '(progn (1+ 1)) h nil) (1+ 1))",          "((hooked (1+ 1)) 2)"},
    {"throw out of a let",       "(list (catch 'x (let ((*evalhook* h)) (boom))) (1+ 1))",    "(thrown 2)"},
    // self an object: variables are the method's; otherwise the global ones.
    {"setq of self",             "(list (progn (setq self o) a) (progn (setq self nil) a))", "(5 global)"},
    {"setq of self from a list", "(list (progn (setq self (progn o)) a) (progn (setq self (progn nil)) a))",
                                                                                            "(5 global)"},
    {"set of self",              "(list (progn (set 'self o) a) (progn (set 'self nil) a))", "(5 global)"},
    {"setf of self",             "(list (progn (setf self o) a) (progn (setf self nil) a))", "(5 global)"},
    {"setf of self's symbol-value",
     "(list (progn (setf (symbol-value 'self) o) a) (progn (setf (symbol-value 'self) nil) a))", "(5 global)"},
    {"let of self",              "(list (let ((self o)) a) a)",                             "(5 global)"},
    {"let of self from a list",  "(list (let ((self (progn o))) a) a)",                     "(5 global)"},
    {"lambda formal self",       "(setq g '(lambda (self) a)) (list (g o) a)",              "(5 global)"},
    {"optional formal self",     "(setq g '(lambda (&optional self) a)) (list (g o) a)",    "(5 global)"},
    {"prog variable self",       "(list (prog ((self o)) (return a)) a)",                   "(5 global)"},
    {"do variable self",         "(list (do ((self o)) (t a)) a)",                          "(5 global)"},
    {"dolist variable self",     "(list (prog (r) (dolist (self (list o)) (setq r a)) (return r)) a)",
                                                                                            "(5 global)"},
    // An assignment made once self is an object goes to the method's variable.
    {"setq right after self is set",
     "(list (progn (setq self o) (setq a 6) (setq self nil) a) (let ((self o)) a))",        "(global 6)"},
    {"setq of a list right after self is set",
     "(list (progn (setq self o) (setq a (+ 1 5)) (setq self nil) a) (let ((self o)) a))",  "(global 6)"},
    {"setf right after self is set",
     "(list (progn (setf self o) (setf a 7) (setf self nil) a) (let ((self o)) a))",        "(global 7)"},
    {"dolist self past its end", "(list (dolist (self (list o) a)) a)",                     "(global global)"},
    // A jump out of an inner binding puts the object back in self.
    {"throw out of a let of self",
     "(let ((self o)) (list (catch 'x (let ((self nil)) (throw 'x 1))) a))",                "(1 5)"},
    {"error out of a let of self",
     "(let ((self o)) (list (errset (let ((self nil)) (car 1)) nil) a))",                   "(nil 5)"},
    {"return out of a do of self",
     "(let ((self o)) (list (do ((self nil)) (nil) (return 1)) a))",              "(1 5)"},
    // Inside a method: another object bound to self, a hook set there, and a
    // method entered while a hook is set.
    {"self rebound inside a method",
     "(setq p (A 'new 7)) (A 'answer 'other '(q) '((let ((self q)) a))) (list (o 'other p) a)",
                                                                                   "(7 global)"},
    {"hook set inside a method",
     "(A 'answer 'hook '() '((setq *evalhook* h) (1+ a))) (o 'hook)",              "(hooked (1+ a))"},
    {"method entered under a hook",
     "(A 'answer 'geta '() '((1+ a))) (setq sel 'geta) (evalhook '(o sel) h nil)", "(hooked (1+ a))"},
    // A send binds self for its method and puts it back; sendsuper's method
    // likewise, the second time with its lookup remembered.
    {"after a send",             "(A 'answer 'geta '() '(a)) (list (o 'geta) a)",           "(5 global)"},
    {"after a send inside a method",
     "(setq p (A 'new 7)) (A 'answer 'geta '() '(a)) (A 'answer 'both '(q) '((list (q 'geta) a)))"
     "(list (o 'both p) a)",                                                        "((7 5) global)"},
    {"after a sendsuper",
     "(setq B (Class 'new A)) (A 'answer 'geta '() '(a))"
     "(B 'answer 'geta '() '((list (self 'sendsuper 'geta) a)))"
     "(setq b (B 'new 3)) (list (b 'geta) (b 'geta) a)",                            "((3 3) (3 3) global)"},
    {"hook set in a method reached by sendsuper",
     "(setq B (Class 'new A) flag nil) (A 'answer 'hook '() '((if flag (setq *evalhook* h)) 1))"
     "(B 'answer 'hook '() '((self 'sendsuper 'hook) (1+ a))) (setq b (B 'new 2))"
     "(b 'hook) (setq flag t) (b 'hook)",                                           "(hooked (1+ a))"},
};
// clang-format on

class AttentionTest : public InterpTest, public ::testing::WithParamInterface<AttentionCase> {};
class AttentionWordTest : public InterpTest {};

TEST_P(AttentionTest, TheNextEvaluationSeesTheChange) {
    std::string program = std::string(HOOK) + OBJECT + GetParam().program;
    EXPECT_EQ(eval_text(program), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, AttentionTest, ::testing::ValuesIn(attention_cases));

// An interrupt requested while nothing needs attention ends the next
// evaluation; once it is reported the word clears again.
TEST_F(AttentionWordTest, AnInterruptEndsTheNextEvaluation) {
    keep[0].value = read_text("(1+ 1)");
    interrupt_requested = 1;
    evaluation_attention = ATTENTION_FULL; // as the console's handler sets both
    EXPECT_EQ(report_of([&] { evaluate(keep[0].value); }), "\nerror: interrupted\n");
    EXPECT_EQ(interrupt_requested, 0);
    EXPECT_EQ(evaluation_attention, ATTENTION_NONE);
    EXPECT_EQ(eval_text("(1+ 1)"), "2");
}

// Without the object system's quiet read, self being an object makes the
// word ATTENTION_FULL, never ATTENTION_METHOD (whose reads go to that read
// untested), and a method's variables are still found through the variable
// hook, inside a send and after a setq of self alike.
TEST_F(AttentionWordTest, NoQuietReadKeepsTheWordFull) {
    eval_text(std::string(OBJECT) + "(A 'answer 'geta '() '(a))");
    Node *(*saved)(Node *) = quiet_method_symbol_hook;
    quiet_method_symbol_hook = nullptr;
    refresh_evaluation_attention();
    EXPECT_EQ(eval_text("(list (o 'geta) a)"), "(5 global)");
    EXPECT_EQ(eval_text("(setq self o)"), eval_text("o"));
    EXPECT_EQ(evaluation_attention, ATTENTION_FULL);
    EXPECT_EQ(eval_text("(list a (setq self nil) a)"), "(5 nil global)");
    EXPECT_EQ(eval_text("(let ((self o)) a)"), "5");
    quiet_method_symbol_hook = saved;
    refresh_evaluation_attention();
    EXPECT_EQ(eval_text("(list (o 'geta) (progn (setq self o) a) (setq self nil) a)"),
              "(5 5 nil global)");
}

} // namespace
} // namespace orvel
