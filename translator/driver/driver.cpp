// Driver: command line, the per-source sequence and the closing summary.
#include "driver/driver.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/diagnostics.h"
#include "driver/output_files.h"
#include "lexer/lexer.h"
#include "lexer/tokens.h"
#include "symtab/symtab.h"
#include "syntax/parser.h"

int16_t silent_flag = 0;
int16_t trace_flag = 0;
int16_t implicit_scope = TOKEN_LOCAL;

FILE *source_stream = nullptr;
FILE *u1_stream = nullptr;
FILE *u2_stream = nullptr;

namespace {

// Stream buffers, one per open file, installed right after each open.  Their
// size is ours to choose: larger buffers mean fewer system calls.
constexpr size_t stream_buffer_size = 1 << 16;
char source_buffer[stream_buffer_size];
char u2_buffer[stream_buffer_size];
char stderr_buffer[1 << 12];

const char *program_name = "gtran";
int m_option_count = 0;

// Source names in command-line order.  The list grows with the command line,
// so every name given is translated, however many there are.
std::vector<const char *> file_list;

// Reads the number of a -S option: blanks and tabs, an optional sign, digits
// up to the first non-digit.  Returns 0 (invalid) for anything outside
// 1..32767, without overflowing on long digit runs.
int size_value(const char *text) {
    while (*text == ' ' || *text == '\t')
        text++;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        value = value * 10 + (*text - '0');
        if (value > 32767)
            return 0;
    }
    if (negative)
        return 0;
    return static_cast<int>(value);
}

// A -S option; false when it is a bad argument.
bool size_option(const char *arg) {
    char letter = arg[2];
    if (letter == '\0')
        return false;
    if (arg[3] == 'h') {
        int value = size_value(arg + 4);
        if (value == 0)
            return false;
        int16_t v = static_cast<int16_t>(value);
        switch (letter) {
        case 'l': local_buckets = v; return true;
        case 'g': global_buckets = v; return true;
        case 'c': const_buckets = v; return true;
        case 'i': ident_buckets = v; return true;
        case 'f': return true;
        default: return false;
        }
    }
    int value = size_value(arg + 3);
    if (value == 0)
        return false;
    int16_t v = static_cast<int16_t>(value);
    switch (letter) {
    case 't': tree_words = v; return true;
    case 'l': local_entries = v; return true;
    case 'g': global_entries = v; return true;
    case 'c': const_entries = v; return true;
    case 'i': ident_entries = v; return true;
    case 's': string_bytes = v; return true;
    case 'C':
    case 'L':
    case 'f':
    case 'r': return true;
    default: return false;
    }
}

const char USAGE[] =
    "usage: gtran [-s] [-t] [-u] [-m] [-Dname] [-S<letter><n>] [-S<letter>h<n>] [source ...]\n"
    "Translates each source (NAME or NAME.gex; - is the standard input) into\n"
    "NAME.u1 (procedures) and NAME.u2 (globals) in the current directory.\n"
    "  -s  silent: only diagnostics      -t  ask the later stages to trace\n"
    "  -u  undeclared identifiers are errors for the later stages\n"
    "  -S  size a table: t tree words, l g c local/global/constant entries,\n"
    "      i identifiers, s string bytes; with h, l g c i hash buckets\n"
    "  -D  ignored   -m  refused (exit status 2)\n"
    "  --help  this text   --version  the version\n"
    "Exit status: 0 without errors, 1 with errors.  See gtran(1).\n";
const char VERSION[] = "gtran 1.0\n";

// The two long options that command-line users expect.  Each answers on
// standard output and ends the run at once with status 0, before any source
// is read; every other argument keeps its single-letter meaning, so any other
// "--" argument is a bad argument.
void answer_long_option(const char *arg) {
    if (std::strcmp(arg, "--help") == 0)
        std::fputs(USAGE, stdout);
    else if (std::strcmp(arg, "--version") == 0)
        std::fputs(VERSION, stdout);
    else
        return;
    std::fflush(nullptr);
    std::exit(0);
}

void scan_arguments(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (arg[0] != '-' || arg[1] == '\0') {
            file_list.push_back(arg);
            continue;
        }
        answer_long_option(arg);
        bool good = true;
        switch (arg[1]) {
        case 'D': break;
        case 'm': m_option_count++; break;
        case 's': silent_flag++; break;
        case 't': trace_flag++; break;
        case 'u': implicit_scope = 0; break;
        case 'S': good = size_option(arg); break;
        default: good = false; break;
        }
        if (!good)
            std::fprintf(stderr, "bad argument: %s\n", arg);
    }
}

// The name with ".gex" appended when it has no extension: when none of
// ".", "\", "/", ":" occurs, or the last of them is not ".".
void complete_name(std::string &dest, const char *name) {
    dest = name;
    size_t last = dest.find_last_of(".\\/:");
    if (last == std::string::npos || dest[last] != '.')
        dest += ".gex";
}

// Closes an output file.  A write that failed (a full disk, say) leaves the
// file incomplete, so it is reported and counted like a file that could not
// be created: the run must not end as if its outputs were whole.
void close_output(FILE *stream, const std::string &name) {
    if (!finish_output(stream)) {
        std::fprintf(stderr, "%s: cannot write %s\n", program_name, name.c_str());
        error_count++;
    }
}

// Opens a named source with its buffer installed.  A name that opens but
// cannot be read (a directory, a device that refuses to be read) is no
// source: it is closed again and treated like one that cannot be opened, so
// no output is made for it.  The character read to find out is put back.
FILE *open_source(const char *name) {
    FILE *stream = std::fopen(name, "r");
    if (stream == nullptr)
        return nullptr;
    std::setvbuf(stream, source_buffer, _IOFBF, sizeof source_buffer);
    int c = std::getc(stream);
    if (c == EOF && std::ferror(stream)) {
        std::fclose(stream);
        return nullptr;
    }
    if (c != EOF)
        std::ungetc(c, stream);
    return stream;
}

// A source that cannot be opened or an output that cannot be created: the
// message ("cannot open" or "cannot create"), one error, and every stream of
// this source opened so far closed again, so the run goes on with the next.
void open_failed(const char *verb, const char *name) {
    std::fprintf(stderr, "%s: cannot %s %s\n", program_name, verb, name);
    error_count++;
    if (source_stream != nullptr && source_stream != stdin)
        std::fclose(source_stream);
    if (u1_stream != nullptr)
        finish_output(u1_stream);
    source_stream = u1_stream = u2_stream = nullptr;
}

void translate_file(const char *entry) {
    static std::string completed, u1_name, u2_name;
    source_line = 1;
    if (m_option_count > 0) {
        std::fputs("-m option not supported on MS-DOS\n", stderr);
        std::fflush(nullptr);
        std::exit(2);
    }
    const char *name;
    if (std::strcmp(entry, "-") == 0) {
        source_stream = stdin;
        std::setvbuf(stdin, source_buffer, _IOFBF, sizeof source_buffer);
        name = "stdin";
    } else {
        complete_name(completed, entry);
        name = completed.c_str();
        source_stream = open_source(name);
    }
    if (source_stream == nullptr) {
        open_failed("open", name);
        return;
    }
    if (!silent_flag)
        std::fprintf(stderr, "%s:\n", name);

    make_output_name(u1_name, name, ".u1");
    make_output_name(u2_name, name, ".u2");
    // The procedure file's lines come in blocks from code generation's own
    // buffer, so its stream has none: each block goes to the file as it is.
    u1_stream = open_output(u1_name.c_str(), source_stream, nullptr, 0);
    if (u1_stream == nullptr) {
        open_failed("create", u1_name.c_str());
        return;
    }
    u2_stream = open_output(u2_name.c_str(), source_stream, u2_buffer, sizeof u2_buffer);
    if (u2_stream == nullptr) {
        open_failed("create", u2_name.c_str());
        return;
    }

    current_file = name;
    reset_for_file();
    parse_source();
    current_file = nullptr;

    if (source_stream != stdin)
        std::fclose(source_stream);
    else
        std::clearerr(stdin);
    close_output(u1_stream, u1_name);
    close_output(u2_stream, u2_name);
    source_stream = u1_stream = u2_stream = nullptr;
}

void print_summary() {
    if (error_count == 1)
        std::fputs("1 error; ", stderr);
    else if (error_count > 1)
        std::fprintf(stderr, "%d errors; ", error_count);
    else if (!silent_flag)
        std::fputs("No errors; ", stderr);

    if (warning_count == 1)
        std::fputs("1 warning\n", stderr);
    else if (warning_count > 1)
        std::fprintf(stderr, "%d warnings\n", warning_count);
    else if (!silent_flag)
        std::fputs("no warnings\n", stderr);
    else if (error_count > 0)
        std::fputs("\n", stderr);
}

} // namespace

std::string &make_output_name(std::string &dest, const char *source, const char *ext) {
    const char *slash = std::strrchr(source, '/');
    dest = slash != nullptr ? slash + 1 : source;
    size_t dot = dest.rfind('.');
    if (dot != std::string::npos)
        dest.resize(dot);
    dest += ext;
    return dest;
}

int run_translator(int argc, char **argv) {
    if (argc > 0 && argv[0] != nullptr)
        program_name = argv[0];
    std::setvbuf(stderr, stderr_buffer, _IOFBF, sizeof stderr_buffer);
    scan_arguments(argc, argv);
    for (const char *entry : file_list)
        translate_file(entry);
    print_summary();
    std::fflush(nullptr);
    return error_count > 0 ? 1 : 0;
}
