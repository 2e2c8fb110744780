// Built-ins of reading and printing, character counts and explosion, files and loading.
#include <cstdio>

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

// print, prin1 and princ: the expression, then the optional stream.
Node *print_with(Node *args, bool escape, bool newline) {
    Node *expr = next_arg(&args);
    Node *stream = output_stream_arg(&args);
    no_more_args(args);
    // The argument list holds both nodes for the whole call.
    print_expr(stream, expr, escape);
    if (newline)
        print_newline(stream);
    return expr;
}

} // namespace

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

} // namespace orvel
