// Character streams: NIL, open files and character queues; the console prompt and Ctrl-G.
#include "eval/eval.h"
#include "io/io.h"

namespace orvel {

int reader_depth = 0;
bool prompt_pending = true;
std::int16_t output_count = 0;

constexpr int CTRL_G = 7;

// The next character of a queue, checked; NIL when the queue is empty.
// A malformed element is dropped before "bad stream" is raised, so that a
// top level or break loop reading the queue gets further with every error
// instead of meeting the same element for ever.
static Node *queue_head(Node *queue) {
    Node *head = queue->car;
    if (!head)
        return nullptr;
    if (!is_cons(head) || !is_int(head->car)) {
        set_car(queue, is_cons(head) ? head->cdr : nullptr);
        if (!queue->car)
            set_cdr(queue, nullptr);
        lisp_error("bad stream");
    }
    return head;
}

// Returns the number of characters written.
static int print_prompt() {
    int columns = 0;
    if (break_level != 0)
        columns += std::printf("%d:", break_level);
    if (reader_depth > 0)
        columns += std::printf("%d", reader_depth);
    return columns + std::printf("> ");
}

bool is_console_stream(const Node *stream) {
    return is_fptr(stream) && stream->file == stdin;
}

// One byte from an open file; the console shows its prompt first and takes
// Ctrl-G as an abort.
static int file_getc(std::FILE *file) {
    bool console = file == stdin;
    int prompt_columns = 0;
    if (console && prompt_pending) {
        prompt_columns = print_prompt();
        std::fflush(stdout);
        prompt_pending = false;
    }
    int ch = console && console_editing ? edited_console_getc(prompt_columns) : std::fgetc(file);
    if (!console)
        return ch == EOF ? END_OF_INPUT : ch;
    if (ch == '\n' || ch == EOF)
        prompt_pending = true;
    if (ch == CTRL_G) {
        std::putchar('\n');
        lisp_abort("input aborted");
    }
    return ch == EOF ? END_OF_INPUT : ch;
}

// Streams taken from *standard-input* get no type test of their own: a value
// that is not a stream, or a file already closed, reads as the end of input,
// so the top level and the break loop finish instead of failing forever.
int stream_getc(Node *stream) {
    if (!stream)
        return END_OF_INPUT;
    if (stream->tag == LIST) {
        Node *head = queue_head(stream);
        if (!head)
            return END_OF_INPUT;
        set_car(stream, head->cdr);
        if (!stream->car)
            set_cdr(stream, nullptr);
        return head->car->int_value;
    }
    if (stream->tag != FPTR)
        return END_OF_INPUT;
    if (stream->saved_char != 0) {
        int ch = stream->saved_char;
        stream->saved_char = 0;
        return ch;
    }
    // A file opened for output reads as the end of input without being
    // touched, so its error indicator records failed writes only.
    if (!stream->file || stream->file_mode == FILE_OUTPUT)
        return END_OF_INPUT;
    return file_getc(stream->file);
}

int stream_peekc(Node *stream) {
    if (!stream)
        return END_OF_INPUT;
    if (stream->tag == LIST) {
        Node *head = queue_head(stream);
        return head ? head->car->int_value : END_OF_INPUT;
    }
    if (stream->tag != FPTR)
        return END_OF_INPUT;
    int ch = stream_getc(stream);
    stream->saved_char = ch;
    return ch;
}

// The codes being printed for printed_codes: a few at a time in buffer,
// then appended as INT nodes in conses to the protected list.  The stream
// print_expr writes to is capture_stream, a node outside the heap that
// nothing else is given, so no other output can reach the buffer (a break
// loop opened meanwhile prints to streams of its own).
struct CodeCapture {
    static constexpr int BUFFER_SIZE = 128;
    std::int16_t buffer[BUFFER_SIZE];
    int count;        // codes in buffer
    ProtectCell list; // the codes appended so far
    Node *tail;       // its last cons; NIL while it is empty
};

static Node capture_stream = [] {
    Node node{};
    node.tag = LIST;
    return node;
}();
static CodeCapture *active_capture = nullptr;

// Moves the buffered codes onto the end of the list.  Each cons is linked
// in once complete, so a collection meanwhile finds the list whole.
[[gnu::noinline]] static void flush_codes(CodeCapture &capture) {
    for (int i = 0; i < capture.count; ++i) {
        Node *cell = new_cons(new_int(capture.buffer[i]), nullptr);
        if (capture.tail)
            capture.tail->cdr = cell;
        else
            capture.list.value = cell;
        capture.tail = cell;
    }
    capture.count = 0;
}

static inline void capture_code(int ch) {
    CodeCapture &capture = *active_capture;
    if (capture.count == CodeCapture::BUFFER_SIZE)
        flush_codes(capture);
    capture.buffer[capture.count++] = static_cast<std::int16_t>(ch);
}

Node *printed_codes(Node *expr, bool escape) {
    CodeCapture capture;
    capture.count = 0;
    capture.list.value = nullptr;
    capture.tail = nullptr;
    ProtectScope scope(capture.list);
    // Restored however the print ends (an abort unwinds through here).
    struct ActiveCapture {
        CodeCapture *outer = active_capture;
        ~ActiveCapture() { active_capture = outer; }
    } restore;
    active_capture = &capture;
    print_expr(&capture_stream, expr, escape);
    flush_codes(capture);
    return capture.list.value;
}

// Output to *standard-output* gets no type test either: a file already
// closed drops the characters; a value that is not a stream falls back to the
// process's standard output, so reports stay visible.
// Appends the code to a character queue.  Kept apart from stream_putc, so
// that the paths that allocate nothing (a file, the explode capture) save
// no registers for this one.
[[gnu::noinline]] static void queue_putc(Node *stream, int ch) {
    ProtectCell queue, cons;
    ProtectScope scope(queue, cons);
    queue.value = stream;
    cons.value = new_node(LIST);
    cons.value->car = new_int(ch);
    Node *tail = queue.value->cdr;
    if (!is_cons(tail)) {
        // A queue whose tail cell was damaged: find its last cons again.
        tail = is_cons(queue.value->car) ? queue.value->car : nullptr;
        while (tail && is_cons(tail->cdr))
            tail = tail->cdr;
    }
    if (tail)
        set_cdr(tail, cons.value);
    else
        set_car(queue.value, cons.value);
    set_cdr(queue.value, cons.value);
}

void stream_putc(Node *stream, int ch) {
    ++output_count;
    if (stream == &capture_stream) {
        capture_code(ch);
        return;
    }
    if (!stream)
        return;
    if (stream->tag == LIST) {
        queue_putc(stream, ch);
        return;
    }
    if (stream->tag != FPTR) {
        std::putc(ch & 0xFF, stdout);
        return;
    }
    if (stream->file)
        std::putc(ch & 0xFF, stream->file);
}

} // namespace orvel
