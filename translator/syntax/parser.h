// Parser: runs the grammar over the tokens of one source.
#pragma once

// Parses the source that the driver has opened, running the grammar's
// actions; reports and recovers from syntax errors.  Returns 0 when the
// source was accepted and 1 when the parse gave up (only at the end marker,
// so the scanner has always read the whole source).  The procedures'
// lines are in the procedure file when it returns.
int parse_source();
