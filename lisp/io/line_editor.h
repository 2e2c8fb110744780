// The console line editor's parts that know nothing of the terminal: key decoding, editing of one
// line, and the history with its file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvel {

// ---- Keys -----------------------------------------------------------------
// A key is a byte (0 to 255, control characters included) or one of these
// codes for a sequence sent by a cursor or editing key.
enum EditorKey : int {
    KEY_PENDING = -1, // the bytes so far begin a sequence that is not complete
    KEY_UP = 256,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_HOME,
    KEY_END,
    KEY_DELETE,
    KEY_IGNORED, // a complete sequence of a key the editor does not use
};

// Escape sequences arrive a byte at a time: ESC [ parameters final-byte, or
// ESC O letter.
struct KeyDecoder {
    int state = 0;      // DECODE_* of line_editor.cpp
    std::string params; // parameter bytes of an ESC [ sequence, bounded
};

int decode_key(KeyDecoder &decoder, int byte);
// Whether a lone ESC is waiting for the rest of its sequence; when no more
// bytes come, decode_timeout ends it as KEY_IGNORED.
bool decoder_waiting(const KeyDecoder &decoder);
int decode_timeout(KeyDecoder &decoder);

// ---- History -------------------------------------------------------------
constexpr std::size_t HISTORY_LIMIT = 1000;      // entries kept in memory and in the file
constexpr std::size_t HISTORY_LINE_LIMIT = 4096; // longer lines are not kept

struct History {
    std::vector<std::string> entries; // oldest first
    std::string path;                 // the history file; empty: none
};

// The history file: the value of ORVEL_HISTORY when that is set (an empty
// value: no file), else .orvel_history in the home directory (none without
// one).  The arguments are the two variables' values, NULL when unset.
std::string history_path(const char *history_variable, const char *home_variable);
// Takes the last HISTORY_LIMIT usable lines of the file (a regular file
// only); a file grown to more than twice that is rewritten with them.
void load_history(History &history);
// Appends a line that is not blank and differs from the newest entry, in
// memory and at once to the file (created readable by its owner only).
void add_history(History &history, const std::string &line);

// ---- Editing one line ----------------------------------------------------
enum EditResult {
    EDIT_CONTINUE, // the line changed or the key was ignored
    EDIT_SUBMIT,   // Enter: the line is complete
    EDIT_ABORT,    // Ctrl-G: the line is abandoned and the expression aborted
    EDIT_END,      // Ctrl-D on an empty line: end of input
};

struct LineEditor {
    std::string text;              // the line, without its newline
    std::size_t cursor = 0;        // byte offset into text, at a character's start
    std::string killed;            // the text last removed by Ctrl-K, Ctrl-U or Ctrl-W
    std::size_t history_index = 0; // the entry shown; entries.size(): the new line
    std::string new_line;          // the new line, kept while an older entry is shown
};

void start_line(LineEditor &editor, const History &history);
EditResult edit_line(LineEditor &editor, const History &history, int key);

// Display columns of text[from, to): every byte but a UTF-8 continuation
// byte takes one column.
std::size_t text_columns(const std::string &text, std::size_t from, std::size_t to);

} // namespace orvel
