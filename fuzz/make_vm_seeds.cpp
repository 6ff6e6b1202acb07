// Writes the seed corpus of the machine's fuzz target: each program given is
// compiled with the real table and library, and its cells are written in the
// fuzz target's byte form (CellCodec.h), one file per program.
//   nbx-fuzz-vm-seeds DATA-DIR OUT-DIR PROGRAM.vb...

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "CellCodec.h"
#include "common/TextFile.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "grammar/GrammarParser.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace nbx;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA-DIR OUT-DIR PROGRAM.vb...\n", argv[0]);
        return 2;
    }
    const fs::path oData = argv[1], oOut = argv[2];
    GrammarParser oParser;
    if (!oParser.LoadCompiledGrammar((oData / "nbx.cgt").string())) {
        std::fprintf(stderr, "cannot load %s\n", (oData / "nbx.cgt").c_str());
        return 1;
    }
    fs::create_directories(oOut);
    int iWritten = 0;
    for (int i = 3; i < argc; ++i) {
        cProgram oProgram(oParser, (oData / "nbxres.vb").string());
        LineList lstLog;
        try {
            if (!oProgram.Compile(ReadTextFile(argv[i]), lstLog)) continue;  // error examples: no code
        } catch (const cError& e) {
            std::fprintf(stderr, "%s\n", e.Description().c_str());
            return 1;
        }
        std::ofstream(oOut / fs::path(argv[i]).stem(), std::ios::binary) << fuzz::EncodeCells(*oProgram.GetByteCode());
        ++iWritten;
    }
    std::printf("%d seeds in %s\n", iWritten, oOut.c_str());
    return iWritten > 0 ? 0 : 1;
}
