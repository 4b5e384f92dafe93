/*
 * Hands the command line to runEditor and exits with status 0 when it returns.
 */
#include "app/main_loop.h"

int main(int argc, char** argv) {
    runEditor(argc, argv);
    return 0;
}
