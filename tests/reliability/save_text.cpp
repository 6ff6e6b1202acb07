// nbx-reliability-save PATH: saves standard input to PATH with WriteTextFile, the
// routine behind the workbench's Save, and prints the error's description if the
// save fails (exit 1). The file tests run it as another user, where running as
// root would let every write through.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "common/TextFile.h"
#include "common/cError.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
        return 64;
    }
    const std::string sText((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    try {
        nbx::WriteTextFile(argv[1], sText);
    } catch (const nbx::cError& e) {
        std::fprintf(stderr, "%s\n", e.Description().c_str());
        return 1;
    }
    return 0;
}
