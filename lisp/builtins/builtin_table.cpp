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

// The built-ins with a fixed-arity entry point, by their list handler (a
// handler shared by two rows serves both).  Only built-ins whose arguments
// are transient are here: a fixed call builds no list at all.
// clang-format off
const FixedEntry fixed_table[] = {
    {builtin_car,           fixed_car,       nullptr            },
    {builtin_cdr,           fixed_cdr,       nullptr            },
    {builtin_cons,          nullptr,         fixed_cons         },
    {builtin_null,          fixed_null,      nullptr            },
    {builtin_atom,          fixed_atom,      nullptr            },
    {builtin_consp,         fixed_consp,     nullptr            },
    {builtin_eq,            nullptr,         fixed_eq           },
    {builtin_eql,           nullptr,         fixed_eql          },
    {builtin_equal,         nullptr,         fixed_equal        },
    {builtin_get,           nullptr,         fixed_get          },
    {builtin_zerop,         fixed_zerop,     nullptr            },
    {builtin_minusp,        fixed_minusp,    nullptr            },
    {builtin_plusp,         fixed_plusp,     nullptr            },
    {builtin_add,           nullptr,         fixed_add          },
    {builtin_subtract,      nullptr,         fixed_subtract     },
    {builtin_multiply,      nullptr,         fixed_multiply     },
    {builtin_divide,        nullptr,         fixed_divide       },
    {builtin_rem,           nullptr,         fixed_rem          },
    {builtin_one_plus,      fixed_one_plus,  nullptr            },
    {builtin_one_minus,     fixed_one_minus, nullptr            },
    {builtin_abs,           fixed_abs,       nullptr            },
    {builtin_less,          nullptr,         fixed_less         },
    {builtin_less_equal,    nullptr,         fixed_less_equal   },
    {builtin_equal_to,      nullptr,         fixed_equal_to     },
    {builtin_not_equal,     nullptr,         fixed_not_equal    },
    {builtin_greater_equal, nullptr,         fixed_greater_equal},
    {builtin_greater,       nullptr,         fixed_greater      },
    {nullptr,               nullptr,         nullptr            },
};
// clang-format on

// At most 15 rows: the row's number must fit the bits of subr_flags above
// SUBR_FIXED_3_SHIFT.
// clang-format off
const FixedEntry3 fixed_table_3[] = {
    {builtin_add,      fixed_add_3     },
    {builtin_subtract, fixed_subtract_3},
    {builtin_multiply, fixed_multiply_3},
    {builtin_divide,   fixed_divide_3  },
    {builtin_rem,      fixed_rem_3     },
    {nullptr,          nullptr         },
};
// clang-format on
static_assert(sizeof fixed_table_3 / sizeof fixed_table_3[0] - 1 < 1 << (8 - SUBR_FIXED_3_SHIFT),
              "every row's number fits subr_flags");

namespace {

// The number of the handler's row in fixed_table_3, counted from 1, or 0.
int fixed_row_3_of(BuiltinHandler handler) {
    for (int row = 0; fixed_table_3[row].handler; ++row)
        if (fixed_table_3[row].handler == handler)
            return row + 1;
    return 0;
}

const FixedEntry *fixed_entry_of(BuiltinHandler handler) {
    for (const FixedEntry *row = fixed_table; row->handler; ++row)
        if (row->handler == handler)
            return row;
    return nullptr;
}

} // namespace

void define_builtin(const char *name, int kind, BuiltinHandler handler, BuiltinArgs args) {
    Node *symbol = intern_static(name); // interned: reachable from the oblist
    Node *function = new_node(static_cast<NodeType>(kind));
    function->handler = handler;
    if (kind == SUBR && args == ARGS_TRANSIENT) {
        function->subr_flags = SUBR_ARGS_TRANSIENT;
        if (const FixedEntry *fixed = fixed_entry_of(handler)) {
            if (fixed->one) {
                function->subr_flags |= SUBR_FIXED_1;
                function->handler1 = fixed->one;
            } else {
                function->subr_flags |= SUBR_FIXED_2;
                function->handler2 = fixed->two;
            }
        }
        function->subr_flags |=
            static_cast<std::uint8_t>(fixed_row_3_of(handler) << SUBR_FIXED_3_SHIFT);
        if (int code = int_operation_of(handler)) {
            function->subr_flags |= SUBR_INT_OPERATION;
            function->name_prefix = static_cast<std::uint32_t>(code);
        }
    }
    set_symbol_value(symbol, function);
}

void install_builtins() {
    for (const BuiltinEntry *row = builtin_table; row->name; ++row)
        define_builtin(row->name, row->kind, row->handler, row->args);
}

} // namespace orvel
