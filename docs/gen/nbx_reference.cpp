// Writes the instruction reference (docs/instructions.md) from the instruction
// table and the notes of the core, so that it cannot drift from them:
//   nbx-reference DATA-DIR [OUTPUT]
// DATA-DIR holds nbx.cgt and nbxres.vb; without OUTPUT the text goes to stdout.

#include <cstdio>
#include <string>

#include "grammar/GrammarParser.h"
#include "inspect/InstructionNotes.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: nbx-reference DATA-DIR [OUTPUT]\n");
        return 64;
    }
    const std::string sData = argv[1];
    nbx::GrammarParser oParser;
    if (!oParser.LoadCompiledGrammar(sData + "/nbx.cgt")) {
        std::fprintf(stderr, "nbx-reference: cannot load %s/nbx.cgt\n", sData.c_str());
        return 1;
    }
    const std::string sText = nbx::InstructionReference(oParser, sData + "/nbxres.vb");
    if (argc == 2) {
        if (std::fwrite(sText.data(), 1, sText.size(), stdout) != sText.size() || std::fflush(stdout) != 0) return 1;
        return 0;
    }
    std::FILE* pFile = std::fopen(argv[2], "wb");
    if (!pFile) {
        std::perror(argv[2]);
        return 1;
    }
    const bool bOk = std::fwrite(sText.data(), 1, sText.size(), pFile) == sText.size();
    if (std::fclose(pFile) != 0 || !bOk) {
        std::fprintf(stderr, "nbx-reference: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
