// gtran: translates sources of the goal-directed expression language.
#include "driver/driver.h"

int main(int argc, char **argv) {
    return run_translator(argc, argv);
}
