// Driver: run-wide settings from the command line and the streams of the
// source being translated.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

extern int16_t silent_flag;    // count of -s: no source names, statistics or "No errors"
extern int16_t trace_flag;     // count of -t: the global file asks for tracing
extern int16_t implicit_scope; // TOKEN_LOCAL, or 0 after -u

// Streams of the source being translated.
extern FILE *source_stream; // the source (standard input for "-")
extern FILE *u1_stream;     // procedure file
extern FILE *u2_stream;     // global file

// Fills dest with the output name for a source: the part after its last "/",
// cut at its last ".", plus ext.  Returns dest.
std::string &make_output_name(std::string &dest, const char *source, const char *ext);

// The whole program: scans the command line, translates every source, prints
// the summary and returns the exit status.
int run_translator(int argc, char **argv);
