// Handlers not yet written: each raises "not yet built".  A family file that
// is written takes its group out of this file.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

// == setf_builtin.cpp

// == symbol_builtins.cpp

// == list_builtins.cpp

// == predicate_builtins.cpp

// == arithmetic_builtins.cpp

// == predicate_builtins.cpp

// == control_builtins.cpp

// == arithmetic_builtins.cpp

// == string_builtins.cpp

// == io_builtins.cpp

} // namespace orvel
