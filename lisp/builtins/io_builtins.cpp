// Built-ins of reading and printing, character counts and explosion, files and loading.
#include <cstdio>
#include <cstring>

#include "builtins/builtins.h"
#include "eval/eval.h"
#include "io/io.h"

namespace orvel {

namespace {

// A stream argument: NIL (always at its end; output only counted), an open
// file pointer, or a cons used as a character queue.
Node *next_stream_arg(Node **cursor) {
    Node *stream = next_arg(cursor);
    if (!stream || stream->tag == LIST)
        return stream;
    if (stream->tag != FPTR)
        lisp_error("bad argument type");
    if (!stream->file)
        lisp_error("file not open");
    return stream;
}

// The optional output stream that ends an argument list; the value of
// *standard-output* when it is absent.
Node *output_stream_arg(Node **cursor) {
    return is_cons(*cursor) ? next_stream_arg(cursor) : standard_output_symbol->value;
}

// The optional input stream; the value of *standard-input* when it is absent.
Node *input_stream_arg(Node **cursor) {
    return is_cons(*cursor) ? next_stream_arg(cursor) : standard_input_symbol->value;
}

// The text of a string node; a textless string reads as empty.
const char *text_of(const Node *string) {
    return string->string_text ? string->string_text : "";
}

// Names built by implode and maknam, and the chunks in which readline
// collects a line.
constexpr int TEXT_BUFFER_SIZE = 100;
char text_buffer[TEXT_BUFFER_SIZE + 1];

inline bool is_blank(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// print, prin1 and princ: the expression, then the optional stream.
Node *print_with(Node *args, bool escape, bool newline) {
    Node *expr = next_arg(&args);
    Node *stream = output_stream_arg(&args);
    no_more_args(args);
    // Both stay reachable for the whole call: the expression through the
    // argument list, the stream through it or through *standard-output*.
    print_expr(stream, expr, escape);
    if (newline)
        print_newline(stream);
    return expr;
}

// flatsize and flatc: the characters printed, only counted.
Node *count_printed(Node *args, bool escape) {
    Node *expr = next_arg(&args);
    no_more_args(args);
    output_count = 0;
    print_expr(nullptr, expr, escape);
    return new_int(output_count);
}

// explode and explodec: the characters printed, as a list of codes.
Node *explode_printed(Node *args, bool escape) {
    Node *expr = next_arg(&args);
    no_more_args(args);
    return printed_codes(expr, escape);
}

// implode and maknam: the name spelt by a list of character codes, left in
// text_buffer.  Only the first TEXT_BUFFER_SIZE characters are kept; every
// element is checked all the same.
void collect_name(Node *args) {
    Node *list = next_arg(&args);
    no_more_args(args);
    int length = 0;
    for (; is_cons(list); list = list->cdr) {
        Node *code = list->car;
        if (!is_int(code))
            lisp_error("bad character list");
        if (length < TEXT_BUFFER_SIZE)
            text_buffer[length++] = static_cast<char>(code->int_value & 0xFF);
    }
    text_buffer[length] = '\0';
}

// openi and openo.  The node is made before the file is opened, so that no
// failure can come between the opening and the node that owns the file.
Node *open_file(Node *args, const char *mode, FileMode direction) {
    Node *name = next_arg_of_type(STR, &args);
    no_more_args(args);
    ProtectCell keep;
    ProtectScope scope(keep);
    keep.value = new_fptr(nullptr);
#ifdef ORVEL_FUZZ
    // The fuzz build opens files only in its working folder, never a device
    // or a file elsewhere: a name with a "/" cannot be opened.
    if (std::strchr(text_of(name), '/'))
        return nullptr;
#endif
    std::FILE *file = std::fopen(text_of(name), mode);
    if (!file)
        return nullptr;
    keep.value->file = file;
    keep.value->file_mode = direction;
    return keep.value;
}

// Appends count bytes of chunk (no NUL among them) to the owned text of
// string, a protected node: new text of the combined length replaces the old.
void append_text(Node *string, const char *chunk, long count) {
    if (count == 0)
        return;
    const char *old = text_of(string);
    long length = static_cast<long>(std::strlen(old));
    char *space = new_string_space(length + count);
    std::memcpy(space, old, static_cast<std::size_t>(length));
    std::memcpy(space + length, chunk, static_cast<std::size_t>(count));
    space[length + count] = '\0';
    char *previous = string->string_text;
    string->string_text = space;
    if (previous && string->string_kind == STRING_OWNED)
        free_string(previous);
    string->string_kind = STRING_OWNED;
}

} // namespace

// (read [stream [end-value]]): the next expression; end-value (default nil)
// at the end of input
Node *builtin_read(Node *args) {
    Node *stream = input_stream_arg(&args);
    Node *end_value = is_cons(args) ? next_arg(&args) : nullptr;
    no_more_args(args);
    ProtectCell expr;
    ProtectScope scope(expr);
    return read_expr(stream, &expr.value) ? expr.value : end_value;
}

// (print expr [stream]): expr with escapes, then a newline; gives expr
Node *builtin_print(Node *args) {
    return print_with(args, true, true);
}

// (prin1 expr [stream]): expr with escapes; gives expr
Node *builtin_prin1(Node *args) {
    return print_with(args, true, false);
}

// (princ expr [stream]): expr without escapes; gives expr
Node *builtin_princ(Node *args) {
    return print_with(args, false, false);
}

// (terpri [stream]): a newline; gives nil
Node *builtin_terpri(Node *args) {
    Node *stream = output_stream_arg(&args);
    no_more_args(args);
    print_newline(stream);
    return nullptr;
}

// (flatsize expr): the number of characters prin1 would write
Node *builtin_flatsize(Node *args) {
    return count_printed(args, true);
}

// (flatc expr): the number of characters princ would write
Node *builtin_flatc(Node *args) {
    return count_printed(args, false);
}

// (explode expr): the list of character codes prin1 would write
Node *builtin_explode(Node *args) {
    return explode_printed(args, true);
}

// (explodec expr): the list of character codes princ would write
Node *builtin_explodec(Node *args) {
    return explode_printed(args, false);
}

// (implode codes): the interned symbol of that name (nil for "nil")
Node *builtin_implode(Node *args) {
    collect_name(args);
    return intern(text_buffer, 0);
}

// (maknam codes): a new uninterned symbol of that name
Node *builtin_maknam(Node *args) {
    collect_name(args);
    return make_symbol(text_buffer, 0);
}

// (openi name): a file pointer open for reading; nil when it cannot be opened
Node *builtin_openi(Node *args) {
    return open_file(args, "r", FILE_INPUT);
}

// (openo name): a file pointer open for writing (created or emptied); nil when
// it cannot be opened, and an existing file is then left as it was
Node *builtin_openo(Node *args) {
    return open_file(args, "w", FILE_OUTPUT);
}

// (close fptr): closes the file; nil.  Output that the file lost on the way
// (a full disk) is an error, raised once the file is closed.
Node *builtin_close(Node *args) {
    Node *fptr = next_arg_of_type(FPTR, &args);
    no_more_args(args);
    if (!fptr->file)
        lisp_error("file not open");
    if (!close_fptr_file(fptr))
        lisp_error("file write failed");
    return nullptr;
}

// (read-char [stream]): the next character code; nil at the end of input
Node *builtin_read_char(Node *args) {
    Node *stream = input_stream_arg(&args);
    no_more_args(args);
    int c = stream_getc(stream);
    return c == END_OF_INPUT ? nullptr : new_int(c);
}

// (peek-char [skip [stream]]): the next character code, left in the stream,
// after blanks and line ends when skip is non-nil; nil at the end of input
Node *builtin_peek_char(Node *args) {
    bool skip = is_cons(args) && next_arg(&args);
    Node *stream = input_stream_arg(&args);
    no_more_args(args);
    int c = stream_peekc(stream);
    while (skip && is_blank(c)) {
        stream_getc(stream);
        c = stream_peekc(stream);
    }
    return c == END_OF_INPUT ? nullptr : new_int(c);
}

// (write-char code [stream]): writes the character; gives the code
Node *builtin_write_char(Node *args) {
    Node *code = next_arg_of_type(INT, &args);
    Node *stream = output_stream_arg(&args);
    no_more_args(args);
    stream_putc(stream, code->int_value);
    return code;
}

// (readline [stream]): the next line as a new string without its line feed;
// nil at the end of input.  The line collects in text_buffer and the string
// grows by one buffer at a time, so a line of any length comes back whole.
Node *builtin_readline(Node *args) {
    Node *stream = input_stream_arg(&args);
    no_more_args(args);
    ProtectCell line;
    ProtectScope scope(line);
    line.value = new_string("");
    bool any = false;
    bool cut = false; // a NUL byte ends the text; the rest of the line is dropped
    int count = 0;
    for (;;) {
        int c = stream_getc(stream);
        if (c == END_OF_INPUT)
            break;
        any = true;
        if (c == '\n')
            break;
        char byte = static_cast<char>(c & 0xFF);
        if (cut || byte == '\0') {
            cut = true;
            continue;
        }
        text_buffer[count++] = byte;
        if (count == TEXT_BUFFER_SIZE) {
            append_text(line.value, text_buffer, count);
            count = 0;
        }
    }
    if (!any)
        return nullptr;
    append_text(line.value, text_buffer, count);
    return line.value;
}

// (load name [verbose [print]]): loads name.lsp, announced unless verbose is
// given as nil, each value printed when print is non-nil; t when the whole
// file was loaded
Node *builtin_load(Node *args) {
    Node *name = next_arg_of_type(STR, &args);
    bool verbose = true;
    bool print = false;
    if (is_cons(args))
        verbose = next_arg(&args) != nullptr;
    if (is_cons(args))
        print = next_arg(&args) != nullptr;
    no_more_args(args);
    return load_file(text_of(name), verbose, print) ? true_symbol : nullptr;
}

} // namespace orvel
