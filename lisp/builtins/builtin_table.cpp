// The table of built-in functions and their installation as symbol values.
#include "builtins/builtins.h"
#include "eval/eval.h"

namespace orvel {

// Rows in installation order.  The evaluator's forms come first, then the
// error built-ins, node memory and the top level; each group keeps its place
// as further groups are added.  quote and function share one handler.
const BuiltinEntry builtin_table[] = {
    {"eval",      SUBR,  builtin_eval     },
    {"apply",     SUBR,  builtin_apply    },
    {"funcall",   SUBR,  builtin_funcall  },
    {"quote",     FSUBR, builtin_quote    },
    {"function",  FSUBR, builtin_quote    },
    {"backquote", FSUBR, builtin_backquote},
    {"set",       SUBR,  builtin_set      },
    {"setq",      FSUBR, builtin_setq     },
    {"baktrace",  SUBR,  builtin_baktrace },
    {"gc",        SUBR,  builtin_gc       },
    {"expand",    SUBR,  builtin_expand   },
    {"alloc",     SUBR,  builtin_alloc    },
    {"mem",       SUBR,  builtin_mem      },
    {"type",      SUBR,  builtin_type     },
    {"exit",      SUBR,  builtin_exit     },
    {nullptr,     0,     nullptr          },
};

void define_builtin(const char *name, int kind, BuiltinHandler handler) {
    Node *symbol = intern_static(name); // interned: reachable from the oblist
    Node *function = new_node(static_cast<NodeType>(kind));
    function->handler = handler;
    symbol->value = function;
}

void install_builtins() {
    for (const BuiltinEntry *row = builtin_table; row->name; ++row)
        define_builtin(row->name, row->kind, row->handler);
}

} // namespace orvel
