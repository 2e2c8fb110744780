// Messages of the parser states that detect syntax errors.
#include "driver/diagnostics.h"

const SyntaxMessage syntax_message_table[] = {
    {-1, "syntax error"},
};
