// nbxgram: builds a compiled grammar table file from grammar source, or prints one.
// Exit codes: 0 success, 1 grammar errors, 2 bad command line, 3 file trouble.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "grammar/TableFile.h"
#include "tools/GrammarBuilder.h"
#include "tools/TableDumper.h"

namespace {

constexpr int kExitGrammar = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFile = 3;

const char* const kUsage =
    "usage: nbxgram GRAMMAR.grm -o OUT.cgt   build a compiled grammar table file\n"
    "       nbxgram --dump FILE.cgt          print a compiled grammar table file\n"
    "       nbxgram --help                   show this text\n"
    "The grammar notation is described in tools/nbxgram.md.\n";

// Returns the exit code so that main can report a problem and leave in one statement.
int Usage(const std::string& problem) {
    std::cerr << "nbxgram: " << problem << '\n' << kUsage;
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output, dump;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help ends the program at once, so arguments after it are not checked, though a mistake
        // before it is reported first.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "-o") {
            if (i + 1 >= argc) return Usage("-o needs a file name");
            if (!output.empty()) return Usage("-o given twice");
            // Takes the next argument whatever it looks like: "-o --dump" names an output file
            // called --dump.
            output = argv[++i];
        } else if (arg == "--dump") {
            if (i + 1 >= argc) return Usage("--dump needs a file name");
            if (!dump.empty()) return Usage("--dump given twice");
            dump = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else {
            // An empty string means "not given yet" for all three names, so an empty argument is
            // later reported as missing.
            if (!input.empty()) return Usage("more than one grammar file given");
            input = arg;
        }
    }

    if (!dump.empty()) {
        if (!input.empty() || !output.empty()) return Usage("--dump takes no other arguments");
        std::string error;
        if (!nbx::TableDumper::Dump(dump, std::cout, std::cerr, error)) {
            std::cerr << "nbxgram: " << dump << ": " << error << '\n';
            return kExitFile;
        }
        // Dump's result does not cover failed writes, so the state of the output stream decides
        // the exit code here.
        return std::cout.good() ? 0 : kExitFile;
    }

    if (input.empty()) return Usage("no grammar file given");
    if (output.empty()) return Usage("no output file given (-o OUT.cgt)");

    // Binary mode hands the builder the file's bytes without line-end translation.
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "nbxgram: cannot read " << input << '\n';
        return kExitFile;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a read that failed after a successful open. An empty file sets failbit on text, not
    // badbit on in, and goes to the builder as empty text.
    if (in.bad()) {
        std::cerr << "nbxgram: cannot read " << input << '\n';
        return kExitFile;
    }

    std::vector<nbx::GrammarDiagnostic> diagnostics;
    nbx::GrammarTables tables;
    const bool ok = nbx::GrammarBuilder::BuildTables(text.str(), tables, diagnostics);
    // Printed before ok is tested, so diagnostics of a successful build are shown too.
    std::cerr << nbx::GrammarBuilder::Format(diagnostics, input);
    // Leaving here means a grammar with errors does not touch the output file.
    if (!ok) return kExitGrammar;
    std::string error;
    if (!nbx::WriteTableFile(tables, output, error)) {
        std::cerr << "nbxgram: " << error << '\n';
        return kExitFile;
    }
    return 0;
}
