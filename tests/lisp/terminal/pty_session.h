// A program run on a pseudo-terminal for tests: keys typed in, the screen's bytes read back, each
// wait bounded so that a fault fails the test instead of stalling it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace orvel_test {

struct PtySession {
    pid_t pid = -1;
    int master = -1;        // the terminal's other end: keys in, screen out
    int slave = -1;         // kept open to read the terminal's mode after the program ends
    int input_pipe = -1;    // with PTY_PIPED_INPUT: the program's standard input
    termios initial_mode{}; // the mode the program was started with
    std::string output;     // everything the program wrote to the terminal so far
    int status = -1;        // wait status once the program ended
};

enum PtyInput { PTY_TERMINAL_INPUT, PTY_PIPED_INPUT };

// Starts program in directory, with the test's environment changed by the
// entries given: NAME=value sets a variable, a bare NAME removes it.  The terminal is
// 80 columns wide unless columns says otherwise.
bool start_pty_session(PtySession &session, const std::string &program,
                       const std::string &directory, const std::vector<std::string> &environment,
                       PtyInput input = PTY_TERMINAL_INPUT, int columns = 80);
// Writes to the terminal (or to the input pipe with PTY_PIPED_INPUT).
void type_keys(PtySession &session, const std::string &keys);
void close_input(PtySession &session); // PTY_PIPED_INPUT: the end of input
// Reads the screen until done(output read since from) holds or timeout_ms
// pass; returns whether done held.
template <typename Done>
bool read_screen_until(PtySession &session, std::size_t from, Done done, int timeout_ms);
bool read_screen_some(PtySession &session, int timeout_ms); // false: nothing came
// Waits until the terminal's line editing is off (editing true: the program
// reads keys one by one) or on again; false when timeout_ms passed first.
bool wait_for_key_mode(PtySession &session, bool editing, int timeout_ms);
// Waits for the program to end (killing it after timeout_ms); the screen's
// last bytes are read.  Returns whether it ended by itself.
bool wait_session_end(PtySession &session, int timeout_ms);
void close_pty_session(PtySession &session);

// The screen text with each "\r\n" made "\n".
std::string without_carriage_returns(const std::string &text);

long now_ms();

template <typename Done>
bool read_screen_until(PtySession &session, std::size_t from, Done done, int timeout_ms) {
    long deadline = now_ms() + timeout_ms;
    for (;;) {
        if (done(session.output.substr(from)))
            return true;
        long left = deadline - now_ms();
        if (left <= 0 || !read_screen_some(session, static_cast<int>(left)))
            return done(session.output.substr(from));
    }
}

} // namespace orvel_test
