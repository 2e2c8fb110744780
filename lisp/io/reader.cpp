// Reader: one expression at a time from a stream (lists, dotted pairs, integers, strings, symbols,
// quote forms).
#include <cstdint>

#include "eval/eval.h"
#include "io/io.h"

namespace orvel {

constexpr int ATOM_LIMIT = 100;   // characters of one atom; the rest starts the next item
constexpr int STRING_LIMIT = 100; // characters of one string literal

static inline bool is_whitespace(int c) {
    return (c >= 9 && c <= 13) || c == ' ';
}

static inline bool is_constituent(int c) {
    if (c < 33 || c > 126)
        return false;
    switch (c) {
    case '(':
    case ')':
    case ';':
    case ',':
    case '`':
    case '"':
    case '\'': return false;
    default: return true;
    }
}

// Skips whitespace; returns the next character, not taken.
static int skip_whitespace(Node *stream) {
    int c;
    while (is_whitespace(c = stream_peekc(stream)))
        stream_getc(stream);
    return c;
}

// Takes characters up to and including the next newline, or to the end.
static void skip_comment(Node *stream) {
    int c;
    do
        c = stream_getc(stream);
    while (c != '\n' && c != END_OF_INPUT);
}

// Inside a list a comment counts as whitespace, so a comment may stand
// before the closing parenthesis or around the dot of a dotted pair.
static int skip_blanks(Node *stream) {
    int c;
    while ((c = skip_whitespace(stream)) == ';')
        skip_comment(stream);
    return c;
}

// The end of input was met where an item must follow.  The end mark is
// taken out first so that it does not stay pushed back.
[[noreturn]] static void unexpected_eof(Node *stream, bool mark_taken) {
    if (!mark_taken)
        stream_getc(stream);
    lisp_error("unexpected EOF");
}

// Reads the item that must follow into *expr.
static void read_required_item(Node *stream, Node **expr) {
    if (!read_item(stream, expr))
        unexpected_eof(stream, true);
}

// (head x) for a quote abbreviation; the prefix character is already taken.
static Node *read_quoted(Node *stream, Node *head) {
    ProtectCell form;
    ProtectScope scope(form);
    form.value = new_cons(head, nullptr);
    form.value->cdr = new_node(LIST);
    read_required_item(stream, &form.value->cdr->car);
    return form.value;
}

// After '(' has been seen, not yet taken.
static Node *read_list(Node *stream) {
    ++reader_depth;
    ProtectCell head;
    ProtectScope scope(head);
    stream_getc(stream);
    Node *last = nullptr; // reachable from head
    for (;;) {
        int c = skip_blanks(stream);
        if (c == ')')
            break;
        if (c == END_OF_INPUT)
            unexpected_eof(stream, false);
        if (c == '.') {
            stream_getc(stream);
            if (!last)
                lisp_error("invalid dotted pair");
            read_required_item(stream, &last->cdr);
            if (skip_blanks(stream) != ')')
                lisp_error("invalid dotted pair");
            break;
        }
        Node *cons = new_node(LIST);
        if (last)
            last->cdr = cons;
        else
            head.value = cons;
        last = cons;
        read_required_item(stream, &cons->car);
    }
    stream_getc(stream);
    --reader_depth;
    return head.value;
}

// After the opening double quote has been seen, not yet taken.
static Node *read_string(Node *stream) {
    char text[STRING_LIMIT + 1];
    int length = 0;
    stream_getc(stream);
    while (length < STRING_LIMIT) {
        int c = stream_getc(stream);
        if (c == END_OF_INPUT)
            unexpected_eof(stream, true);
        if (c == '"')
            break;
        if (c == '\\') {
            c = stream_getc(stream);
            switch (c) {
            case END_OF_INPUT: unexpected_eof(stream, true);
            case 'e': c = 27; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            default:
                if (c >= '0' && c <= '7') {
                    int second = stream_getc(stream);
                    if (second == END_OF_INPUT)
                        unexpected_eof(stream, true);
                    int third = stream_getc(stream);
                    if (third == END_OF_INPUT)
                        unexpected_eof(stream, true);
                    c = 64 * (c - '0') + 8 * (second - '0') + (third - '0');
                }
            }
        }
        text[length++] = static_cast<char>(c);
    }
    text[length] = '\0'; // an escaped 0 ends the text earlier
    return new_string(text);
}

// Optional sign, then one or more digits and nothing else.
static bool integer_text(const char *text) {
    if (*text == '+' || *text == '-')
        ++text;
    if (!*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// The decimal value taken modulo 65536, as a signed 16-bit integer.
static int integer_value(const char *text) {
    bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    std::uint16_t value = 0;
    for (; *text; ++text)
        value = static_cast<std::uint16_t>(value * 10u + (*text - '0'));
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

static Node *read_atom(Node *stream) {
    char text[ATOM_LIMIT + 1];
    int length = 0;
    while (length < ATOM_LIMIT && is_constituent(stream_peekc(stream)))
        text[length++] = static_cast<char>(stream_getc(stream));
    text[length] = '\0';
    if (integer_text(text))
        return new_int(integer_value(text));
    return intern(text, STRING_OWNED);
}

bool read_expr(Node *stream, Node **expr) {
    reader_depth = 0;
    ProtectCell keep_stream;
    ProtectScope scope(keep_stream);
    keep_stream.value = stream;
    bool found = read_item(stream, expr);
    return found;
}

// Recursive for list elements and quoted forms; the guard turns input nested
// deeper than the native stack allows into the abort "stack overflow".
bool read_item(Node *stream, Node **expr) {
    check_native_stack();
    Node *result;
    for (;;) {
        int c = skip_whitespace(stream);
        if (c == ';') {
            skip_comment(stream);
            continue;
        }
        switch (c) {
        case END_OF_INPUT: stream_getc(stream); return false;
        case '"': result = read_string(stream); break;
        case '(': result = read_list(stream); break;
        case ')': lisp_error("extra right paren");
        case '.': lisp_error("misplaced dot");
        case '\'':
            stream_getc(stream);
            result = read_quoted(stream, quote_symbol);
            break;
        case '`':
            stream_getc(stream);
            result = read_quoted(stream, backquote_symbol);
            break;
        case ',':
            stream_getc(stream);
            if (stream_peekc(stream) == '@') {
                stream_getc(stream);
                result = read_quoted(stream, comma_at_symbol);
            } else {
                result = read_quoted(stream, comma_symbol);
            }
            break;
        case '#': {
            stream_getc(stream);
            int next = stream_getc(stream);
            if (next == '<')
                lisp_error("unreadable atom");
            if (next != '\'')
                lisp_error("expected quote after #");
            result = read_quoted(stream, function_symbol);
            break;
        }
        default:
            if (!is_constituent(c))
                lisp_error("invalid character");
            result = read_atom(stream);
        }
        *expr = result;
        return true;
    }
}

} // namespace orvel
