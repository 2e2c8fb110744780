// The console line editor: decoding of key sequences and the editing of one line.
#include "io/line_editor.h"

namespace orvel {

namespace {

enum DecodeState { DECODE_GROUND, DECODE_ESCAPE, DECODE_CSI, DECODE_SS3 };

constexpr int BYTE_ESC = 27;
constexpr std::size_t PARAMS_LIMIT = 16; // longer parameter runs are kept no further

constexpr int ctrl(char letter) {
    return letter - 'A' + 1;
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The key of ESC O byte: the arrows, Home and End.
int ss3_key(int byte) {
    switch (byte) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    default: return KEY_IGNORED;
    }
}

// The key of ESC [ params final: a final letter names the same keys as
// ESC O does; for '~' the first parameter names the key.
int csi_key(const std::string &params, int final_byte) {
    if (final_byte != '~')
        return ss3_key(final_byte);
    std::string first = params.substr(0, params.find(';'));
    if (first == "1" || first == "7")
        return KEY_HOME;
    if (first == "4" || first == "8")
        return KEY_END;
    if (first == "3")
        return KEY_DELETE;
    return KEY_IGNORED;
}

// ---- Editing primitives ------------------------------------------------

std::size_t previous_char(const std::string &text, std::size_t at) {
    if (at == 0)
        return 0;
    --at;
    while (at > 0 && is_continuation(static_cast<unsigned char>(text[at])))
        --at;
    return at;
}

std::size_t next_char(const std::string &text, std::size_t at) {
    if (at >= text.size())
        return text.size();
    ++at;
    while (at < text.size() && is_continuation(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

void kill_range(LineEditor &editor, std::size_t from, std::size_t to) {
    if (from == to)
        return;
    editor.killed = editor.text.substr(from, to - from);
    editor.text.erase(from, to - from);
    editor.cursor = from;
}

// Ctrl-W: the blanks before the cursor and the word before them.
std::size_t word_start(const std::string &text, std::size_t at) {
    while (at > 0 && is_blank(text[at - 1]))
        --at;
    while (at > 0 && !is_blank(text[at - 1]))
        --at;
    return at;
}

void show_history_entry(LineEditor &editor, const History &history, std::size_t index) {
    if (editor.history_index == history.entries.size())
        editor.new_line = editor.text;
    editor.history_index = index;
    editor.text = index == history.entries.size() ? editor.new_line : history.entries[index];
    editor.cursor = editor.text.size();
}

// Bytes that become part of the line: printable ones, the tab, and every
// byte from 128 up (the parts of UTF-8 characters).
bool is_text_byte(int key) {
    return key == '\t' || (key >= 32 && key < 127) || (key >= 128 && key < 256);
}

} // namespace

int decode_key(KeyDecoder &decoder, int byte) {
    switch (decoder.state) {
    case DECODE_ESCAPE:
        if (byte == '[') {
            decoder.state = DECODE_CSI;
            decoder.params.clear();
            return KEY_PENDING;
        }
        if (byte == 'O') {
            decoder.state = DECODE_SS3;
            return KEY_PENDING;
        }
        // ESC and another key (Alt with a key): nothing the editor uses.
        decoder.state = DECODE_GROUND;
        return KEY_IGNORED;
    case DECODE_CSI:
        if (byte >= 0x20 && byte <= 0x3F) { // parameter and intermediate bytes
            if (decoder.params.size() < PARAMS_LIMIT)
                decoder.params += static_cast<char>(byte);
            return KEY_PENDING;
        }
        decoder.state = DECODE_GROUND;
        if (byte >= 0x40 && byte <= 0x7E)
            return csi_key(decoder.params, byte);
        return KEY_IGNORED; // a malformed sequence ends at the stray byte
    case DECODE_SS3: decoder.state = DECODE_GROUND; return ss3_key(byte);
    default:
        if (byte == BYTE_ESC) {
            decoder.state = DECODE_ESCAPE;
            return KEY_PENDING;
        }
        return byte;
    }
}

bool decoder_waiting(const KeyDecoder &decoder) {
    return decoder.state != DECODE_GROUND;
}

int decode_timeout(KeyDecoder &decoder) {
    decoder.state = DECODE_GROUND;
    return KEY_IGNORED;
}

std::size_t text_columns(const std::string &text, std::size_t from, std::size_t to) {
    std::size_t columns = 0;
    for (std::size_t i = from; i < to && i < text.size(); ++i)
        if (!is_continuation(static_cast<unsigned char>(text[i])))
            ++columns;
    return columns;
}

void start_line(LineEditor &editor, const History &history) {
    editor.text.clear();
    editor.cursor = 0;
    editor.new_line.clear();
    editor.history_index = history.entries.size();
}

EditResult edit_line(LineEditor &editor, const History &history, int key) {
    std::string &text = editor.text;
    std::size_t &cursor = editor.cursor;
    if (is_text_byte(key)) {
        text.insert(cursor, 1, static_cast<char>(key));
        ++cursor;
        return EDIT_CONTINUE;
    }
    switch (key) {
    case '\r':
    case '\n': return EDIT_SUBMIT;
    case ctrl('G'): return EDIT_ABORT;
    case ctrl('D'):
        if (text.empty())
            return EDIT_END;
        [[fallthrough]];
    case KEY_DELETE: text.erase(cursor, next_char(text, cursor) - cursor); break;
    case ctrl('H'):
    case 127: {
        std::size_t start = previous_char(text, cursor);
        text.erase(start, cursor - start);
        cursor = start;
        break;
    }
    case ctrl('B'):
    case KEY_LEFT: cursor = previous_char(text, cursor); break;
    case ctrl('F'):
    case KEY_RIGHT: cursor = next_char(text, cursor); break;
    case ctrl('A'):
    case KEY_HOME: cursor = 0; break;
    case ctrl('E'):
    case KEY_END: cursor = text.size(); break;
    case ctrl('K'): kill_range(editor, cursor, text.size()); break;
    case ctrl('U'): kill_range(editor, 0, cursor); break;
    case ctrl('W'): kill_range(editor, word_start(text, cursor), cursor); break;
    case ctrl('Y'):
        text.insert(cursor, editor.killed);
        cursor += editor.killed.size();
        break;
    case ctrl('C'): // the line is cleared and the new line shown again
        start_line(editor, history);
        break;
    case ctrl('P'):
    case KEY_UP:
        if (editor.history_index > 0)
            show_history_entry(editor, history, editor.history_index - 1);
        break;
    case ctrl('N'):
    case KEY_DOWN:
        if (editor.history_index < history.entries.size())
            show_history_entry(editor, history, editor.history_index + 1);
        break;
    default: break; // other control characters and keys are ignored
    }
    return EDIT_CONTINUE;
}

} // namespace orvel
