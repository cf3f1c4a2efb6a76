/*
 * Passes the arguments to runCommandLine and returns its result as exit status.
 */
#include "app/CommandLine.h"

int main(int argc, char** argv) {
    return lantern::runCommandLine(argc, argv);
}
