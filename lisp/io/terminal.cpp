// The console at a terminal: lines typed with the line editor, Ctrl-C as an interrupt, and the
// terminal's own mode given back on every way out.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "io/io.h"
#include "io/line_editor.h"

namespace orvel {

bool console_editing = false;

namespace {

constexpr int ESCAPE_WAIT_MS = 100;     // a lone ESC: how long the rest of a sequence may take
constexpr int DEFAULT_COLUMNS = 80;     // when the terminal does not tell its width
constexpr int READ_TIMEOUT = -2;        // read_key_byte: no byte within the wait
constexpr char LINE_ABORTED[] = "\a\n"; // handed over for Ctrl-G (see read_edited_line)

// The terminal's mode when orvel started; every way out restores it.  The
// editor's mode is in force only while a line is being typed.
termios saved_mode{};
volatile std::sig_atomic_t editor_mode_on = 0;

History history;
LineEditor editor;
std::string line;          // the line handed over to the console stream
std::size_t line_next = 0; // its next byte
bool input_ended = false;  // Ctrl-D (or a closed terminal): every later read ends too

// What has been drawn of the line being edited: the text is shown from
// view_start within the columns right of the prompt, scrolled sideways
// to keep the cursor in view.
int start_column = 0;
std::size_t view_start = 0;
std::size_t shown_cursor = 0; // columns from the start of the shown text to the cursor

void restore_mode() {
    // No Ctrl-C can interrupt while the editor's mode is in force, so one
    // that is pending was sent otherwise, while the line was typed: it meets
    // no evaluation.  Cleared before the mode changes, for after that a
    // Ctrl-C typed interrupts the evaluation of this line.
    if (editor_mode_on) {
        interrupt_requested = 0;
        refresh_evaluation_attention();
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        editor_mode_on = 0;
    }
}

// Ctrl-C, Ctrl-G and the rest arrive as bytes; Enter as a carriage return.
// Output processing stays on, so that '\n' still starts a new line.
bool enter_editor_mode() {
    termios mode = saved_mode;
    mode.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    editor_mode_on = 1; // before the change: a signal in between restores too much, not too little
    // TCSANOW, not TCSAFLUSH: keys typed ahead during an evaluation are kept.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) {
        editor_mode_on = 0;
        return false;
    }
    return true;
}

extern "C" void on_interrupt(int) {
    interrupt_requested = 1;
    evaluation_attention = ATTENTION_FULL;
}

// SIGTERM and SIGHUP end the program as they would without the editor, but
// with the terminal's mode restored.  This is done in the handler itself
// (tcsetattr, sigaction and raise may be called there): waiting for a poll
// could wait for ever, for a read blocked on another thread never sees it.
extern "C" void on_termination(int signal_number) {
    if (editor_mode_on)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);
}

void install_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls (writes of output, reads of files) go on.
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

void put_text(const char *text, std::size_t length) {
    std::fwrite(text, 1, length, stdout);
}

void put_text(const char *text) {
    put_text(text, std::strlen(text));
}

void move_left(std::size_t columns) {
    if (columns > 0) // a count of 0 would move by one
        std::printf("\x1b[%zuD", columns);
}

int terminal_columns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return DEFAULT_COLUMNS;
}

// Draws the line again from where it starts on the screen.  The last
// column of the terminal is never written, so the terminal never wraps.
void redraw() {
    const std::string &text = editor.text;
    int room_columns = terminal_columns() - start_column - 1;
    std::size_t room = room_columns > 1 ? static_cast<std::size_t>(room_columns) : 1;
    if (view_start > editor.cursor)
        view_start = editor.cursor;
    while (view_start > 0 && view_start < text.size() && (text[view_start] & 0xC0) == 0x80)
        --view_start;
    while (text_columns(text, view_start, editor.cursor) > room) {
        ++view_start;
        while (view_start < text.size() && (text[view_start] & 0xC0) == 0x80)
            ++view_start;
    }
    move_left(shown_cursor);
    std::size_t end = view_start, columns = 0;
    while (end < text.size()) {
        bool starts_char = (text[end] & 0xC0) != 0x80;
        if (starts_char && columns == room)
            break;
        columns += starts_char;
        ++end;
    }
    for (std::size_t i = view_start; i < end; ++i)
        std::putchar(text[i] == '\t' ? ' ' : text[i]); // a tab is shown as one blank
    put_text("\x1b[K");
    std::size_t cursor_columns = text_columns(text, view_start, editor.cursor);
    move_left(columns - cursor_columns);
    shown_cursor = cursor_columns;
    std::fflush(stdout);
}

bool input_waiting() {
    pollfd poller{STDIN_FILENO, POLLIN, 0};
    return poll(&poller, 1, 0) > 0;
}

// The next byte typed, READ_TIMEOUT when none came within wait_ms (a
// negative wait: no limit), EOF when the terminal is gone.
int read_key_byte(int wait_ms) {
    for (;;) {
        pollfd poller{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&poller, 1, wait_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return READ_TIMEOUT;
        unsigned char byte;
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1)
            return byte;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return EOF;
    }
}

void finish_line_display() {
    editor.cursor = editor.text.size();
    redraw();
    restore_mode();
}

// Reads one line with the editor and leaves it in line.  Enter hands over
// the text and its newline.  Ctrl-G hands over only the Ctrl-G, which the
// console stream takes as the abort, followed by a newline that ends the
// abandoned line, so that dropping the rest of the line after the abort
// does not wait for another one; the text typed on it is not evaluated.
void read_edited_line(int prompt_columns) {
    start_line(editor, history);
    start_column = prompt_columns;
    view_start = 0;
    shown_cursor = 0;
    line.clear();
    line_next = 0;
    if (!enter_editor_mode()) {
        // The terminal refuses the editor's mode: its own line editing
        // serves, and Ctrl-C acts as it does without the editor.
        console_editing = false;
        install_handler(SIGINT, SIG_DFL);
        int c = std::fgetc(stdin);
        if (c != EOF)
            line = static_cast<char>(c);
        else
            input_ended = true;
        return;
    }
    KeyDecoder decoder;
    for (;;) {
        int byte = read_key_byte(decoder_waiting(decoder) ? ESCAPE_WAIT_MS : -1);
        if (byte == EOF) { // the terminal is gone: the text typed is dropped
            restore_mode();
            input_ended = true;
            break;
        }
        int key = byte == READ_TIMEOUT ? decode_timeout(decoder) : decode_key(decoder, byte);
        if (key == KEY_PENDING)
            continue;
        EditResult result = edit_line(editor, history, key);
        if (result == EDIT_CONTINUE) {
            if (!input_waiting()) // a paste is drawn once, at its end
                redraw();
            continue;
        }
        if (result == EDIT_END) {
            restore_mode();
            put_text("\n"); // the end of input leaves the screen on a fresh line
            input_ended = true;
        } else if (result == EDIT_ABORT) {
            finish_line_display(); // the console stream writes the newline of the abort
            line = LINE_ABORTED;
        } else {
            finish_line_display();
            put_text("\n");
            add_history(history, editor.text);
            line = editor.text + '\n';
        }
        break;
    }
    std::fflush(stdout);
}

} // namespace

void start_console_editing() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return;
    // A terminal that cannot move the cursor keeps reading as a pipe does.
    const char *term = std::getenv("TERM");
    if (term && std::strcmp(term, "dumb") == 0)
        return;
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0)
        return;
    history.path = history_path(std::getenv("ORVEL_HISTORY"), std::getenv("HOME"));
    load_history(history);
    install_handler(SIGINT, on_interrupt);
    install_handler(SIGTERM, on_termination);
    install_handler(SIGHUP, on_termination);
    std::atexit(restore_mode);
    console_editing = true;
}

int edited_console_getc(int prompt_columns) {
    if (line_next >= line.size()) {
        if (input_ended)
            return EOF;
        read_edited_line(prompt_columns);
        if (line.empty())
            return EOF;
    }
    return static_cast<unsigned char>(line[line_next++]);
}

} // namespace orvel
