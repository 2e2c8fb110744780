// The table of built-in functions and their installation as symbol values.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

// Rows in installation order, from builtins.def; a null row ends the table.
// clang-format off
const BuiltinEntry builtin_table[] = {
#define BUILTIN(name, kind, handler, args) {name, kind, handler, args},
#include "builtins/builtins.def"
#undef BUILTIN
    {nullptr, 0, nullptr, ARGS_HEAP},
};
// clang-format on
static_assert(sizeof builtin_table / sizeof builtin_table[0] == 139 + 1,
              "builtins.def lists the 139 built-ins");

void define_builtin(const char *name, int kind, BuiltinHandler handler, BuiltinArgs args) {
    Node *symbol = intern_static(name); // interned: reachable from the oblist
    Node *function = new_node(static_cast<NodeType>(kind));
    function->handler = handler;
    if (kind == SUBR && args == ARGS_TRANSIENT)
        function->subr_flags = SUBR_ARGS_TRANSIENT;
    symbol->value = function;
}

void install_builtins() {
    for (const BuiltinEntry *row = builtin_table; row->name; ++row)
        define_builtin(row->name, row->kind, row->handler, row->args);
}

} // namespace orvel
