/*
 * Runs the parser on the arguments; any failure prints its message and the usage and returns -1.
 */
#include <exception>
#include <iostream>

#include "parser.h"

int main(int argc, char** argv) {
    Telemetry::Parser parser;
    try {
        parser.execute(argc, argv);
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl << std::endl;
        parser.printUsage();
        return -1;
    }
    return 0;
}
