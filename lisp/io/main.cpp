// The orvel program: an interactive Lisp interpreter.
#include "io/io.h"
#include "memory/memory.h"

int main(int argc, char **argv) {
    return orvel::run_on_interpreter_stack(orvel::run_orvel, argc, argv);
}
