// A program run on a pseudo-terminal for tests.
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

// Runs a program on the slave side of a pseudo-terminal while the test plays the user on the
// master side. PtySession carries the descriptors, the process and the collected output from
// start_pty_session to close_pty_session. The waiting functions also read the screen, since a
// program that fills the terminal's buffer would block and never reach the awaited state. Once the
// child is reaped pid becomes -1, which tells later calls there is nothing to wait for.
extern char **environ;

namespace orvel_test {

// The steady clock does not jump when the system time is set, so deadlines keep their length.
long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Without '=' find gives npos and substr returns the whole entry, so "HOME" and "HOME=/x" have the
// same name.
std::string name_of(const std::string &entry) {
    return entry.substr(0, entry.find('='));
}

// The test's environment with the added entries in force: a later entry
// wins over an earlier one, and a NAME without '=' removes the variable.
std::vector<std::string> merged_environment(const std::vector<std::string> &added) {
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry)
        result.push_back(*entry);
    for (const std::string &a : added) {
        // Erasing first lets a later entry undo an earlier one: "A=1" followed by "A" leaves A
        // unset, while "A=" leaves it set but empty.
        std::erase_if(result, [&](const std::string &e) { return name_of(e) == name_of(a); });
        if (a.find('=') != std::string::npos)
            result.push_back(a);
    }
    return result;
}

} // namespace

bool start_pty_session(PtySession &session, const std::string &program,
                       const std::string &directory, const std::vector<std::string> &environment,
                       PtyInput input, int columns) {
    // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal.
    session.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (session.master < 0 || grantpt(session.master) != 0 || unlockpt(session.master) != 0)
        return false;
    const char *slave_name = ptsname(session.master);
    if (!slave_name)
        return false;
    session.slave = open(slave_name, O_RDWR | O_NOCTTY);
    if (session.slave < 0)
        return false;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    // Set before the fork, so the program finds the right width at its first query.
    ioctl(session.master, TIOCSWINSZ, &size);
    tcgetattr(session.slave, &session.initial_mode);
    int pipe_ends[2] = {-1, -1};
    if (input == PTY_PIPED_INPUT && pipe(pipe_ends) != 0)
        return false;

    // Prepared before the fork, which leaves the child little more than system calls. env points
    // into the strings of env_text, so that vector must stay unchanged until execve.
    std::vector<std::string> env_text = merged_environment(environment);
    std::vector<char *> env;
    for (std::string &e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::string program_copy = program;
    char *argv[] = {program_copy.data(), nullptr};

    session.pid = fork();
    if (session.pid < 0)
        return false;
    if (session.pid == 0) {
        // A session of its own with the terminal as its controlling terminal,
        // so that Ctrl-C typed there signals it.
        setsid();
        int tty = open(slave_name, O_RDWR);
        if (tty < 0)
            _exit(126);
        ioctl(tty, TIOCSCTTY, 0);
        dup2(input == PTY_PIPED_INPUT ? pipe_ends[0] : tty, STDIN_FILENO);
        dup2(tty, STDOUT_FILENO);
        dup2(tty, STDERR_FILENO);
        // If tty is itself one of descriptors 0 to 2, closing it would take away a standard
        // stream.
        if (tty > STDERR_FILENO)
            close(tty);
        close(session.master);
        close(session.slave);
        // The child must drop its copy of the write end, or its own standard input would never
        // reach end of file.
        if (pipe_ends[0] >= 0) {
            close(pipe_ends[0]);
            close(pipe_ends[1]);
        }
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        execve(program.c_str(), argv, env.data());
        // Reached when execve fails. _exit skips the exit handlers and buffered output inherited
        // from the test.
        _exit(127);
    }
    if (input == PTY_PIPED_INPUT) {
        close(pipe_ends[0]);
        session.input_pipe = pipe_ends[1];
    }
    return true;
}

void type_keys(PtySession &session, const std::string &keys) {
    int fd = session.input_pipe >= 0 ? session.input_pipe : session.master;
    std::size_t done = 0;
    // write may take part of the bytes, so the loop goes on from done. Other errors end it
    // silently, and the caller notices when the expected output does not come.
    while (done < keys.size()) {
        ssize_t n = write(fd, keys.data() + done, keys.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

void close_input(PtySession &session) {
    if (session.input_pipe >= 0)
        close(session.input_pipe);
    // Marks the pipe closed, so the second call from close_pty_session does not close the
    // descriptor again.
    session.input_pipe = -1;
}

bool read_screen_some(PtySession &session, int timeout_ms) {
    pollfd poller{session.master, POLLIN, 0};
    long deadline = now_ms() + timeout_ms;
    for (;;) {
        // Recomputed after an interruption, so signals cannot stretch the wait. With no time left
        // poll still looks once, so a timeout of 0 picks up what is already there.
        long left = deadline - now_ms();
        int ready = poll(&poller, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(poller.revents & POLLIN))
            return false;
        char buffer[4096];
        ssize_t n = read(session.master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        session.output.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

bool wait_for_key_mode(PtySession &session, bool editing, int timeout_ms) {
    long deadline = now_ms() + timeout_ms;
    for (;;) {
        termios mode{};
        // Editing means that ICANON is off. The mode is tested before the deadline, so even a
        // timeout of 0 gets one look.
        if (tcgetattr(session.slave, &mode) == 0 && ((mode.c_lflag & ICANON) == 0) == editing)
            return true;
        if (now_ms() >= deadline)
            return false;
        read_screen_some(session, 1); // keeps the screen drained meanwhile
    }
}

bool wait_session_end(PtySession &session, int timeout_ms) {
    if (session.pid <= 0)
        return session.status != -1;
    long deadline = now_ms() + timeout_ms;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(session.pid, &status, WNOHANG);
        if (done == session.pid) {
            session.status = status;
            session.pid = -1;
            // The test holds the slave open, so the master reports no end of file; 50 ms of
            // silence counts as the end.
            while (read_screen_some(session, 50)) {
            }
            return true;
        }
        if (now_ms() >= deadline) {
            kill(session.pid, SIGKILL);
            // Can block without a limit of its own, because SIGKILL cannot be caught or ignored.
            waitpid(session.pid, &status, 0);
            session.status = status;
            session.pid = -1;
            return false;
        }
        // Drains the screen and also paces the loop, waiting up to 20 ms for output.
        read_screen_some(session, 20);
    }
}

void close_pty_session(PtySession &session) {
    // With a timeout of 0, a program still running is killed at the first check.
    if (session.pid > 0)
        wait_session_end(session, 0);
    close_input(session);
    if (session.slave >= 0)
        close(session.slave);
    if (session.master >= 0)
        close(session.master);
    session.slave = session.master = -1;
}

std::string without_carriage_returns(const std::string &text) {
    std::string result;
    // Drops a '\r' directly before '\n' and keeps others: "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            result += text[i];
    return result;
}

} // namespace orvel_test
