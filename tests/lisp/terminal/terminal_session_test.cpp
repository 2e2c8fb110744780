// orvel at a terminal, driven through a pseudo-terminal: editing keys, history kept between runs,
// Ctrl-G, Ctrl-C, Ctrl-D, the terminal's mode given back, and input from a pipe unchanged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pty_session.h"

namespace orvel_test {
namespace {

constexpr int WAIT_MS = 30000; // generous: sanitizer and collector-stress builds are slow
const std::string BANNER = "ORVEL version 1.4 - 30-DEC-1984\n";

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvel-terminal-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override {
        close_pty_session(session);
        std::filesystem::remove_all(directory);
    }

    void start(std::vector<std::string> environment = {}, PtyInput input = PTY_TERMINAL_INPUT,
               int columns = 80) {
        environment.insert(environment.begin(), {"TERM=xterm", "ORVEL_HISTORY=" + history_file()});
        ASSERT_TRUE(
            start_pty_session(session, ORVEL_PROGRAM, directory, environment, input, columns));
        ASSERT_TRUE(read_screen_until(
            session, 0, [](const std::string &s) { return ends_with(s, "\r\n> "); }, WAIT_MS))
            << session.output;
    }

    // Types keys and returns what the screen showed after the echo of the
    // line, up to and including the prompt that expected ends with.  The echo
    // of a line that Enter ends includes its newline; a line ended otherwise
    // (Ctrl-G, Ctrl-D) is followed by the program's own output at once; so is
    // a Ctrl-C during an evaluation (at_prompt false), whatever the terminal
    // echoes for it.
    std::string exchange(const std::string &keys, const std::string &expected,
                         bool at_prompt = true) {
        // Keys typed before the editor reads them would be echoed by the
        // terminal itself.
        if (at_prompt) {
            EXPECT_TRUE(wait_for_key_mode(session, true, WAIT_MS));
        }
        std::size_t from = session.output.size();
        type_keys(session, keys);
        bool by_enter = !keys.empty() && keys.back() == '\r';
        auto reply = [by_enter](const std::string &screen) {
            std::string text = without_carriage_returns(screen);
            std::size_t newline = text.find('\n');
            if (newline == std::string::npos)
                return std::string();
            return text.substr(by_enter ? newline + 1 : newline);
        };
        read_screen_until(
            session, from, [&](const std::string &s) { return ends_with(reply(s), expected); },
            WAIT_MS);
        return reply(session.output.substr(from));
    }

    // Types keys once the editor reads them.
    void type_at_prompt(const std::string &keys) {
        ASSERT_TRUE(wait_for_key_mode(session, true, WAIT_MS));
        type_keys(session, keys);
    }

    // Types a line and waits until it is being evaluated: the editor has
    // given the terminal its own mode back and ended the line on the screen.
    void type_line_and_wait(const std::string &keys) {
        ASSERT_TRUE(wait_for_key_mode(session, true, WAIT_MS));
        std::size_t from = session.output.size();
        type_keys(session, keys);
        ASSERT_TRUE(wait_for_key_mode(session, false, WAIT_MS));
        ASSERT_TRUE(read_screen_until(
            session, from, [](const std::string &s) { return s.find('\n') != std::string::npos; },
            WAIT_MS));
    }

    void expect_mode_restored() {
        termios now{};
        ASSERT_EQ(tcgetattr(session.slave, &now), 0);
        const termios &was = session.initial_mode;
        EXPECT_EQ(now.c_lflag, was.c_lflag);
        EXPECT_EQ(now.c_iflag, was.c_iflag);
        EXPECT_EQ(now.c_oflag, was.c_oflag);
        EXPECT_EQ(now.c_cc[VMIN], was.c_cc[VMIN]);
        EXPECT_EQ(now.c_cc[VTIME], was.c_cc[VTIME]);
    }

    std::string history_file() const { return directory + "/history"; }

    static bool ends_with(const std::string &text, const std::string &tail) {
        return text.size() >= tail.size() &&
               text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    static std::string file_text(const std::string &path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What orvel writes for input given through a pipe (no terminal at all).
    std::string piped_output(const std::string &input) {
        std::string input_path = directory + "/piped-input";
        std::ofstream(input_path) << input;
        std::string command = "cd '" + directory + "' && '" + ORVEL_PROGRAM + "' < piped-input";
        std::FILE *pipe = popen(command.c_str(), "r");
        std::string output;
        for (int c; pipe && (c = std::fgetc(pipe)) != EOF;)
            output += static_cast<char>(c);
        if (pipe)
            pclose(pipe);
        return output;
    }

    std::string directory;
    PtySession session;
};

// One session typed row after row.  handed: the line that the editor hands to
// the reader; reply: the screen after the line's echo, up to the next prompt.
struct EditRow {
    const char *name;
    const char *keys;
    const char *handed;
    const char *reply;
};

// clang-format off
const EditRow EDIT_ROWS[] = {
    {"plain line",            "(setq x 42)\r",                               "(setq x 42)\n",      "42\n> "},
    {"backspace",             "(setq y\x7fx (+ x 0))\r",                     "(setq x (+ x 0))\n", "42\n> "},
    {"Ctrl-H",                "(list 8\b1)\r",                               "(list 1)\n",         "(1)\n> "},
    {"left arrow inserts",    "(list 3)\x1b[D\x1b[D" "1 2 \r",               "(list 1 2 3)\n",     "(1 2 3)\n> "},
    {"right arrow",           "(list 1 3)\x1b[D\x1b[D\x1b[D\x1b[C" "2 \r",   "(list 1 2 3)\n",     "(1 2 3)\n> "},
    {"Ctrl-A and Ctrl-E",     "list 4 5)\x01(\x05\r",                        "(list 4 5)\n",       "(4 5)\n> "},
    {"Home and End",          "+ 1 2)\x1b[H(\x1b[F\r",                       "(+ 1 2)\n",          "3\n> "},
    {"Home and End, ~ form",  "+ 1 3)\x1b[1~(\x1b[4~\r",                     "(+ 1 3)\n",          "4\n> "},
    {"Home and End, O form",  "+ 2 3)\x1bOH(\x1bOF\r",                       "(+ 2 3)\n",          "5\n> "},
    {"Ctrl-B and Ctrl-F",     "(+ 2 )\x02\x02\x06" "4\r",                    "(+ 2 4)\n",          "6\n> "},
    {"Delete",                "(+ 1 x2)\x1b[D\x1b[D\x1b[D\x1b[3~\r",         "(+ 1 2)\n",          "3\n> "},
    {"Ctrl-D deletes in text","(+ 1 x6)\x01\x06\x06\x06\x06\x06\x04\r",      "(+ 1 6)\n",          "7\n> "},
    {"Ctrl-K",                "(+ 4 4) junk\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x0b\r", "(+ 4 4)\n",     "8\n> "},
    {"Ctrl-U",                "junk\x15(* 6 7)\r",                           "(* 6 7)\n",          "42\n> "},
    {"Ctrl-W",                "(+ 10 wrong\x17" "20)\r",                     "(+ 10 20)\n",        "30\n> "},
    {"Ctrl-Y yanks",          "(list 'a\x17\x19 \x19)\r",                    "(list 'a 'a)\n",     "(a a)\n> "},
    {"unknown keys ignored",  "(+ 1\x1b[15~\x1bx\x1b[1;5C 1)\r",             "(+ 1 1)\n",          "2\n> "},
    {"Up recalls",            "\x1b[A\r",                                    "(+ 1 1)\n",          "2\n> "},
    {"Up twice, Down once",   "\x1b[A\x1b[A\x1b[B\r",                        "(+ 1 1)\n",          "2\n> "},
    {"Ctrl-P, edit recalled", "\x10\x7f\x7f" "5)\r",                         "(+ 1 5)\n",          "6\n> "},
    {"Down back to new line", "(+ 7\x1b[A\x1b[B 7)\r",                       "(+ 7 7)\n",          "14\n> "},
    {"Ctrl-C clears the line","(garbage\x03(+ 2 2)\r",                       "(+ 2 2)\n",          "4\n> "},
    {"open list",             "(list 1\r",                                   "(list 1\n",          "1> "},
    {"Ctrl-G aborts at once", "2 3\x07",                                     "\a\n",               "\nerror: input aborted\n> "},
    {"break loop",            "(car 1)\r",                                   "(car 1)\n",          "error: bad argument type - (car 1)\n1:> "},
    {"Ctrl-G in break loop",  "(list\x07",                                   "\a\n",               "\nerror: input aborted\n1:> "},
    {"quit",                  "quit\r",                                      "quit\n",             "error: quit from break loop\n> "},
    {"tab and UTF-8",         "(strlen \"\xc3\xa9\tx\")\x1b[D\x1b[D\x1b[D\x1b[D\x7f\r", "(strlen \"\tx\")\n", "2\n> "},
    {"line longer than the terminal",
     "(+ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35)"
     "\x1b[H\x1b[C\x1b[C\x7f-\x1b[F\r",
     "(- 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35)\n",
     "-628\n> "},
};
// clang-format on

TEST_F(TerminalTest, EditingKeysHandTheEditedLineToTheReader) {
    start();
    std::string handed, replies;
    for (const EditRow &row : EDIT_ROWS) {
        EXPECT_EQ(exchange(row.keys, row.reply), row.reply) << row.name << "\nscreen:\n"
                                                            << session.output;
        handed += row.handed;
        replies += row.reply;
    }
    type_at_prompt("\x04");
    ASSERT_TRUE(wait_session_end(session, WAIT_MS));
    EXPECT_TRUE(WIFEXITED(session.status) && WEXITSTATUS(session.status) == 0);
    expect_mode_restored();
    // The same lines through a pipe give the same output, without the echo.
    EXPECT_EQ(piped_output(handed), BANNER + "> " + replies);
}

TEST_F(TerminalTest, LinesLongerThanANarrowTerminalAreEditedInPlace) {
    start({}, PTY_TERMINAL_INPUT, 20);
    EXPECT_EQ(exchange("(list 'aaaaaaaaaa 'bbbbbbbbbb "
                       "'ccccccccc)\x1b[H\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C"
                       "\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~\r",
                       "(aaa bbbbbbbbbb ccccccccc)\n> "),
              "(aaa bbbbbbbbbb ccccccccc)\n> ");
    // Nothing is drawn in the last column, so the terminal never wraps a line.
    for (std::size_t start = 0, end; (end = session.output.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string line = session.output.substr(start, end - start);
        std::size_t printable = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\x1b') {
                while (i < line.size() && !std::isalpha(static_cast<unsigned char>(line[i])))
                    ++i;
            } else if (line[i] == '\r') {
                printable = 0;
            } else {
                ++printable;
            }
        }
        EXPECT_LT(printable, 20u) << line;
    }
}

TEST_F(TerminalTest, CtrlCInterruptsAnEvaluationAndKeepsTheDefinitions) {
    start();
    EXPECT_EQ(exchange("(defun f () 7)\r", "f\n> "), "f\n> ");
    struct {
        const char *loop;
        const char *prompt;
    } loops[] = {
        {"(dotimes (i 30000) (dotimes (j 30000)))\r", "> "},
        {"(do () (nil))\r",                           "> "},
    };
    for (const auto &row : loops) {
        type_line_and_wait(row.loop);
        std::string expected = std::string("\nerror: interrupted\n") + row.prompt;
        EXPECT_EQ(exchange("\x03", expected, false), expected) << row.loop << "\nscreen:\n"
                                                               << session.output;
    }
    EXPECT_EQ(exchange("(f)\r", "7\n> "), "7\n> ");
    // In a break loop, the loop's own context reports it and the level stays.
    EXPECT_EQ(exchange("(car 1)\r", "1:> "), "error: bad argument type - (car 1)\n1:> ");
    type_line_and_wait("(dotimes (i 30000) (dotimes (j 30000)))\r");
    EXPECT_EQ(exchange("\x03", "\nerror: interrupted\n1:> ", false), "\nerror: interrupted\n1:> ")
        << session.output;
    // Ctrl-D at an empty prompt ends the input: the break loop quits, then the program ends.
    EXPECT_EQ(exchange("\x04", "\nerror: quit from break loop\n> "),
              "\nerror: quit from break loop\n> ");
    ASSERT_TRUE(wait_session_end(session, WAIT_MS));
    EXPECT_TRUE(WIFEXITED(session.status) && WEXITSTATUS(session.status) == 0);
    expect_mode_restored();
}

TEST_F(TerminalTest, HistoryIsKeptFromOneRunToTheNext) {
    start();
    EXPECT_EQ(exchange("(+ 40 2)\r", "42\n> "), "42\n> ");
    EXPECT_EQ(exchange("   \r", "> "), "> ");              // blank lines are not kept
    EXPECT_EQ(exchange("(+ 40 2)\r", "42\n> "), "42\n> "); // nor a repeat of the last
    EXPECT_EQ(exchange("(+ 1 1)\r", "2\n> "), "2\n> ");
    type_at_prompt("\x04");
    ASSERT_TRUE(wait_session_end(session, WAIT_MS));
    EXPECT_EQ(file_text(history_file()), "(+ 40 2)\n(+ 1 1)\n");
    close_pty_session(session);

    session = PtySession{};
    start();
    EXPECT_EQ(exchange("\x1b[A\x1b[A\r", "42\n> "), "42\n> ");
    type_at_prompt("\x04");
    ASSERT_TRUE(wait_session_end(session, WAIT_MS));
    EXPECT_EQ(file_text(history_file()), "(+ 40 2)\n(+ 1 1)\n(+ 40 2)\n");
}

TEST_F(TerminalTest, HistoryFileFollowsTheVariable) {
    struct {
        const char *name;
        std::vector<std::string> environment; // after ORVEL_HISTORY=<directory>/history
        const char *written;                  // the file that keeps the line, "" for none
    } rows[] = {
        {"moved by the variable", {"HOME=" + directory},                   "history"       },
        {"home by default",       {"ORVEL_HISTORY", "HOME=" + directory},  ".orvel_history"},
        {"disabled when empty",   {"ORVEL_HISTORY=", "HOME=" + directory}, ""              },
        {"no home, no file",      {"ORVEL_HISTORY", "HOME"},               ""              },
    };
    for (auto &row : rows) {
        for (const char *name : {"history", ".orvel_history"})
            std::filesystem::remove(directory + "/" + name);
        session = PtySession{};
        start(row.environment);
        EXPECT_EQ(exchange("(+ 1 1)\r", "2\n> "), "2\n> ") << row.name;
        type_at_prompt("\x04");
        ASSERT_TRUE(wait_session_end(session, WAIT_MS)) << row.name;
        close_pty_session(session);
        for (const char *name : {"history", ".orvel_history"}) {
            bool kept = std::string(name) == row.written;
            EXPECT_EQ(std::filesystem::exists(directory + "/" + name), kept)
                << row.name << ": " << name;
            if (kept) {
                EXPECT_EQ(file_text(directory + "/" + name), "(+ 1 1)\n") << row.name;
            }
        }
    }
}

TEST_F(TerminalTest, ModeIsRestoredOnEveryWayOut) {
    struct {
        const char *name;
        const char *keys; // typed at the prompt; none: a signal arrives while editing
        int signal_number;
        int status; // exit status, or the signal that ended it
    } rows[] = {
        {"end of input", "\x04",     0,       0      },
        {"exit",         "(exit)\r", 0,       0      },
        {"SIGTERM",      "(car",     SIGTERM, SIGTERM},
        {"SIGHUP",       "(car",     SIGHUP,  SIGHUP },
    };
    for (const auto &row : rows) {
        session = PtySession{};
        start();
        type_at_prompt(row.keys);
        if (row.signal_number) {
            read_screen_until(
                session, 0,
                [](const std::string &s) { return s.find("(car") != std::string::npos; }, WAIT_MS);
            kill(session.pid, row.signal_number);
        }
        ASSERT_TRUE(wait_session_end(session, WAIT_MS)) << row.name;
        if (row.signal_number)
            EXPECT_TRUE(WIFSIGNALED(session.status) && WTERMSIG(session.status) == row.status)
                << row.name;
        else
            EXPECT_TRUE(WIFEXITED(session.status) && WEXITSTATUS(session.status) == row.status)
                << row.name;
        expect_mode_restored();
        close_pty_session(session);
    }
}

// Standard input from a pipe, standard output on the terminal: no editor,
// the keys' bytes reach the reader as they are.
TEST_F(TerminalTest, PipedInputIsReadAsBefore) {
    start({}, PTY_PIPED_INPUT);
    type_keys(session, "(+ 1 2)\n\x1b[A\n");
    close_input(session);
    ASSERT_TRUE(wait_session_end(session, WAIT_MS));
    EXPECT_EQ(without_carriage_returns(session.output),
              BANNER + "> 3\n> error: invalid character\n1:> error: quit from break loop\n> ");
}

} // namespace
} // namespace orvel_test
