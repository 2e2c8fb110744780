// Parser: drives the scanner over a whole source.
#pragma once

// Parses the current source to its end; the result is not used.
int parse_source();
