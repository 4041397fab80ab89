#include <exception>
#include <iostream>

#include "Parser.h"

int main(int argc, char** argv) {
    Parser parser;
    try {
        parser.execute(argc, argv);
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl << std::endl;
        parser.printUsage();
        return -1;
    }
    return 0;
}
