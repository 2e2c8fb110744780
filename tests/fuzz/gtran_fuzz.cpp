// Fuzz target of gtran: one whole source per input, translated in memory.
//
// The first bytes of an input choose the run's settings, the rest is the
// source.  Byte 0 holds option flags (bit 0: -u, bit 1: -t, bit 2: -s); bytes
// 1..10 each set one table size, in the order of size_fields below: 0 keeps
// the default, 1..127 is taken as it is (tiny tables, so every "out of ...
// space" path is met), 128..255 means (b - 127) * 256.  An input shorter than
// the header is ignored.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "codegen/codegen.h"
#include "codegen/contexts.h"
#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "lexer/tokens.h"
#include "symtab/symtab.h"
#include "syntax/parser.h"

namespace {

// clang-format off
struct SizeField {
    int16_t *setting;
    int16_t default_value;
};
SizeField size_fields[] = {
    {&tree_words, 5000},   {&local_entries, 100},  {&global_entries, 100},
    {&const_entries, 100}, {&ident_entries, 500},  {&string_bytes, 5000},
    {&local_buckets, 128}, {&global_buckets, 128}, {&const_buckets, 128},
    {&ident_buckets, 128},
};
// clang-format on
constexpr size_t size_count = sizeof size_fields / sizeof size_fields[0];
constexpr size_t header_bytes = 1 + size_count;

int16_t size_of_byte(uint8_t b, int16_t default_value) {
    if (b == 0)
        return default_value;
    if (b < 128)
        return b;
    int value = (b - 127) * 256;
    return static_cast<int16_t>(value > 32767 ? 32767 : value);
}

FILE *null_output = nullptr;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < header_bytes)
        return 0;
    if (null_output == nullptr)
        null_output = std::fopen("/dev/null", "w");

    uint8_t flags = data[0];
    implicit_scope = (flags & 1) ? 0 : TOKEN_LOCAL;
    trace_flag = (flags & 2) ? 1 : 0;
    silent_flag = (flags & 4) ? 1 : 0;
    release_tables();
    for (size_t i = 0; i < size_count; i++)
        *size_fields[i].setting = size_of_byte(data[1 + i], size_fields[i].default_value);

    const uint8_t *text = data + header_bytes;
    size_t length = size - header_bytes;
    // A zero-length memory stream is refused; /dev/null is an empty source.
    FILE *source = length == 0 ? std::fopen("/dev/null", "r")
                               : fmemopen(const_cast<uint8_t *>(text), length, "r");
    if (source == nullptr)
        std::abort();

    // Messages go where the outputs go; the sanitizers and the fuzzer write
    // their reports to the process's own standard error all the same.
    FILE *saved_stderr = stderr;
    stderr = null_output;
    error_count = warning_count = decl_error_count = 0;
    last_line = 0;
    reset_scanner();
    reset_contexts();
    source_stream = source;
    u1_stream = u2_stream = null_output;
    source_line = 1;
    current_file = "fuzz.gex";

    std::jmp_buf fatal;
    if (setjmp(fatal) == 0) {
        fatal_return = &fatal;
        reset_for_file();
        parse_source();
    } else {
        // A fatal error left the source half read and the procedure file
        // half written.
        flush_procedure_file();
    }
    fatal_return = nullptr;
    current_file = nullptr;
    std::fflush(null_output);
    std::fclose(source);
    source_stream = u1_stream = u2_stream = nullptr;
    stderr = saved_stderr;
    return 0;
}
