// The orvel program: an interactive Lisp interpreter.
#include "io/io.h"

int main(int argc, char **argv) {
    return orvel::run_orvel(argc, argv);
}
