// Built-ins of strings and characters: strlen, strcat, substr, ascii, chr, atoi and itoa.
#include <cstring>

#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

namespace {

// The text of a string node; a textless string reads as empty.
const char *text_of(const Node *string) {
    return string->string_text ? string->string_text : "";
}

long text_length(const Node *string) {
    return static_cast<long>(std::strlen(text_of(string)));
}

// A new owned string of the length bytes at text (no NUL among them).
Node *new_string_of(const char *text, long length) {
    ProtectCell keep;
    ProtectScope scope(keep);
    keep.value = new_node(STR);
    // The node stays textless while new_string_space may collect.
    char *space = new_string_space(length);
    std::memcpy(space, text, static_cast<std::size_t>(length));
    space[length] = '\0';
    keep.value->string_kind = STRING_OWNED;
    keep.value->string_text = space;
    return keep.value;
}

} // namespace

// (strlen string...): the sum of their lengths
Node *builtin_strlen(Node *args) {
    long total = 0;
    while (args)
        total += text_length(next_arg_of_type(STR, &args));
    return new_int(static_cast<int>(total));
}

// (strcat string...): a new string, their concatenation
Node *builtin_strcat(Node *args) {
    // The lengths of the first arguments are kept from the first walk for
    // the second; later ones are measured again.
    constexpr int KEPT_LENGTHS = 8;
    std::size_t lengths[KEPT_LENGTHS];
    long total = 0;
    int count = 0;
    for (Node *rest = args; rest; ++count) {
        long length = text_length(next_arg_of_type(STR, &rest));
        if (count < KEPT_LENGTHS)
            lengths[count] = static_cast<std::size_t>(length);
        total += length;
    }
    ProtectCell keep;
    ProtectScope scope(keep);
    keep.value = new_node(STR);
    char *space = new_string_space(total);
    // The argument list is the caller's and stays as it was while the space
    // was obtained: the second walk finds the same strings.
    char *end = space;
    int i = 0;
    for (Node *rest = args; rest; rest = rest->cdr, ++i) {
        const char *text = text_of(rest->car);
        std::size_t length = i < KEPT_LENGTHS ? lengths[i] : std::strlen(text);
        std::memcpy(end, text, length);
        end += length;
    }
    *end = '\0';
    keep.value->string_kind = STRING_OWNED;
    keep.value->string_text = space;
    return keep.value;
}

// (substr string start [length]): a new string of length characters from
// position start (1 = first), cut at the end of the string
Node *builtin_substr(Node *args) {
    Node *string = next_arg_of_type(STR, &args);
    long start = next_arg_of_type(INT, &args)->int_value;
    long length = text_length(string);
    long total = length;
    if (is_cons(args))
        length = next_arg_of_type(INT, &args)->int_value;
    no_more_args(args);
    // A start before the first character or a negative length names no part
    // of the string: refused rather than clamped, so that a wrong index shows.
    if (start < 1 || length < 0)
        lisp_error("bad argument");
    if (start > total)
        return new_string_of("", 0);
    if (start + length > total)
        length = total - start + 1;
    return new_string_of(text_of(string) + start - 1, length);
}

// (ascii string): the code of its first byte; 0 for the empty string
Node *builtin_ascii(Node *args) {
    Node *string = next_arg_of_type(STR, &args);
    no_more_args(args);
    return new_int(static_cast<unsigned char>(text_of(string)[0]));
}

// (chr code): a new one-character string of the code's low byte (code 0
// gives the empty string)
Node *builtin_chr(Node *args) {
    Node *code = next_arg_of_type(INT, &args);
    no_more_args(args);
    char text = static_cast<char>(code->int_value & 0xFF);
    return new_string_of(&text, text ? 1 : 0);
}

// (atoi string): the integer of its decimal text: blanks skipped, an optional
// sign, digits up to the first other character; 0 without digits
Node *builtin_atoi(Node *args) {
    Node *string = next_arg_of_type(STR, &args);
    no_more_args(args);
    const char *p = text_of(string);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Accumulated modulo 65536, so any number of digits wraps like the
    // integers themselves and never overflows.
    unsigned value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = (value * 10 + static_cast<unsigned>(*p - '0')) & 0xFFFF;
    if (negative)
        value = (0x10000 - value) & 0xFFFF;
    return new_int(static_cast<int>(value));
}

// (itoa n): a new string of its decimal form ("%d"), built from the last
// digit backwards: the conversion of every call is this loop, not a
// formatted print.
Node *builtin_itoa(Node *args) {
    Node *number = next_arg_of_type(INT, &args);
    no_more_args(args);
    char text[8]; // "-32768"
    char *const end = text + sizeof text;
    char *start = end;
    int value = number->int_value;
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--start = '-';
    return new_string_of(start, end - start);
}

} // namespace orvel
