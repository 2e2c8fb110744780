// Output files: written over in place and cut to the bytes written, so that
// a file the run replaces ends exactly as if it had been emptied when opened.
//
// Emptying a file that already holds data makes the filesystem free its
// blocks and, when the file is closed, write the new contents out at once;
// writing over the old blocks and cutting the file at its new end costs
// neither.  (Translating a program again, as every rebuild does, replaces
// outputs of about the same size.)  Every way a run can end cuts the file:
// finishing it, an exit of the program (a fatal error), and the terminating
// signals a user sends (hang-up, interrupt, quit, terminate), which then end
// the program as before.  (A run killed outright, which no program can
// catch, leaves the rest of the old file after the bytes written.)  A file
// that is not a regular file, an empty one, and one that is also the source
// or the other output of the same source are opened as before, emptied at
// once.
#pragma once
#include <cstddef>
#include <cstdio>

// Opens the named output for writing, created if it does not exist, with
// buffer (size bytes) as its stream buffer, or unbuffered when buffer is
// NULL; NULL when it cannot be opened.
// source is the stream of the source being translated, or NULL.
FILE *open_output(const char *name, FILE *source, char *buffer, size_t size);

// Flushes, cuts and closes an output of open_output.  False when any of it
// failed: the file is then incomplete, though still cut to what reached it.
bool finish_output(FILE *stream);

// Cuts every open output to the bytes that have reached it.  Run at exit and
// by the signal handler (it makes only calls a signal handler may make).
void cut_open_outputs();
