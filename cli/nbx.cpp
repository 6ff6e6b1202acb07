// nbx: the command-line runner. Compiles the resource library and a program with
// the same compiler as the workbench, then runs, checks or lists it; or shows its
// front end: the tokens, the parse tree, the parser's steps.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "cli/HeapSettings.h"
#include "cli/LessonCheck.h"
#include "cli/NbxDap.h"
#include "cli/NbxLsp.h"
#include "cli/NbxOptions.h"
#include "cli/NbxRun.h"
#include "common/Host.h"
#include "common/TextFile.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "grammar/GrammarParser.h"
#include "grammar/ParseSteps.h"
#include "grammar/ParseTree.h"
#include "inspect/FrontEndViews.h"
#include "inspect/cCodeMap.h"

namespace {

using namespace nbx;

// The folder of the data files: beside the running executable in a build,
// ../share/nimbracomp3 from it when installed.
std::string ExecutableFolder(const char* sArgv0) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) p = std::filesystem::absolute(sArgv0, ec);
    const std::filesystem::path oBeside = p.parent_path();
    const std::filesystem::path oInstalled = oBeside.parent_path() / "share" / "nimbracomp3";
    if (!std::filesystem::exists(oBeside / "nbx.cgt", ec) && std::filesystem::exists(oInstalled / "nbx.cgt", ec))
        return oInstalled.string();
    return oBeside.string();
}

void PrintLines(std::FILE* pOut, const std::vector<std::string>& tLines) {
    for (const auto& s : tLines) {
        std::fwrite(s.data(), 1, s.size(), pOut);
        std::fputc('\n', pOut);
    }
}

// The program's text, from the file or from standard input ("-"), at most
// kMaxProgramBytes of it.
std::string ReadProgram(const std::string& sFile) {
    if (sFile != "-") return ReadTextFile(sFile, kMaxProgramBytes);
    std::string sBytes, sReason;
    if (!TryReadDescriptorBytes(STDIN_FILENO, kMaxProgramBytes, sBytes, sReason))
        throw cError(kErrGeneral, "nbx", sReason + " (standard input)");
    return DecodeTextFileBytes(sBytes);
}

// Says why the grammar table did not load: the file and what is wrong with it.
void ReportTableFailure(const std::string& sTable, const GrammarParser& oParser) {
    const std::string& sWhy = oParser.LoadError();
    const std::string sPrefix = sTable + ": ";
    std::fprintf(stderr, "nbx: cannot load the grammar table %s: %s\n", sTable.c_str(),
                 sWhy.rfind(sPrefix, 0) == 0 ? sWhy.substr(sPrefix.size()).c_str() : sWhy.c_str());
}

// Where a parse that was not accepted stopped, as "nbx: FILE:LINE:COLUMN: what".
void ReportParseFailure(const std::string& sLabel, const std::vector<ParseStep>& tSteps) {
    if (tSteps.empty()) {
        std::fprintf(stderr, "nbx: %s: the parse stopped before its first step\n", sLabel.c_str());
        return;
    }
    const ParseStep& oLast = tSteps.back();
    const std::string sStep = StepText(oLast);
    std::fprintf(stderr, "nbx: %s:%d:%d: %s\n", sLabel.c_str(), oLast.LookaheadSpan.StartLine,
                 oLast.LookaheadSpan.StartColumn, sStep.substr(sStep.rfind(" | ") + 3).c_str());
}

// tokens, tree and trace. The views parse the text again on an engine of their own,
// with every reduction reported; the tree then takes the addresses from a normal
// compile (of the library with an empty program, for --library).
int View(const tNbxOptions& o, const std::filesystem::path& oDataDir, const std::string& sSource,
         const std::string& sLabel) {
    const std::string sTable = (oDataDir / "nbx.cgt").string();
    GrammarParser oViewParser;
    if (!oViewParser.LoadCompiledGrammar(sTable)) {
        ReportTableFailure(sTable, oViewParser);
        return kNbxExitCompile;
    }
    if (o.eCommand == eNbxCommand::Tokens) {
        const std::vector<tViewToken> tTokens = TokenizeForView(oViewParser, sSource);
        std::fputs(TokensText(tTokens).c_str(), stdout);
        for (const tViewToken& oToken : tTokens) {
            if (oToken.eWhat != tViewToken::eClass::Error) continue;
            std::fprintf(stderr, "nbx: %s:%d:%d: lexical error: no terminal reads this text\n", sLabel.c_str(),
                         oToken.oSpan.StartLine, oToken.oSpan.StartColumn);
            return kNbxExitCompile;
        }
        return kNbxExitOk;
    }

    std::vector<ParseStep> tSteps;
    const bool bAccepted = ParseForView(oViewParser, sSource, tSteps);
    if (o.eCommand == eNbxCommand::Trace) {
        std::fputs(StepsText(tSteps).c_str(), stdout);
    } else if (bAccepted) {
        ParseTree oTree;
        for (const ParseStep& oStep : tSteps) oTree.Add(oStep);
        GrammarParser oParser;
        oParser.LoadCompiledGrammar(sTable);
        cProgram oProgram(oParser, (oDataDir / "nbxres.vb").string());
        LineList lstLog;
        if (!oProgram.Compile(o.bLibrary ? std::string() : sSource, lstLog)) {
            std::fputs(TreeText(oTree, {}, cCodeMap()).c_str(), stdout);
            PrintLines(stderr, lstLog.Lines());
            return kNbxExitCompile;
        }
        const cByteCode& oCode = *oProgram.GetByteCode();
        const auto tAddresses = NodeAddresses(oTree, oCode, *oProgram.GetSourceMap(), o.bLibrary);
        std::fputs(TreeText(oTree, tAddresses, cCodeMap(oCode)).c_str(), stdout);
    }
    if (!bAccepted) {
        ReportParseFailure(sLabel, tSteps);
        return kNbxExitCompile;
    }
    return kNbxExitOk;
}

int Main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "lsp")
        return LspCommand(std::vector<std::string>(argv + 2, argv + argc), ExecutableFolder(argv[0]));
    if (argc > 1 && std::string(argv[1]) == "dap")
        return DapCommand(std::vector<std::string>(argv + 2, argv + argc), ExecutableFolder(argv[0]));
    if (argc > 1 && std::string(argv[1]) == "lesson")
        return LessonCommand(std::vector<std::string>(argv + 2, argv + argc), ExecutableFolder(argv[0]));
    tNbxOptions o;
    try {
        o = ParseNbxOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const NbxUsageError& e) {
        std::fprintf(stderr, "nbx: %s\nTry 'nbx --help' for more information.\n", e.what());
        return kNbxExitUsage;
    }
    if (o.eCommand == eNbxCommand::Help) {
        std::fputs(NbxUsage().c_str(), stdout);
        return kNbxExitOk;
    }
    if (o.eCommand == eNbxCommand::Version) {
        std::printf("nbx %s\n", NBX_VERSION_TEXT);
        return kNbxExitOk;
    }

    const std::filesystem::path oDataDir = o.sDataDir ? std::filesystem::path(*o.sDataDir)
                                                      : std::filesystem::path(ExecutableFolder(argv[0]));
    const std::string sFile = o.bLibrary ? (oDataDir / "nbxres.vb").string() : o.sFile;
    const bool bCompiles =
        o.eCommand == eNbxCommand::Run || o.eCommand == eNbxCommand::Check || o.eCommand == eNbxCommand::List;
    RestartWithHugePages(argv, bCompiles, sFile);
    std::string sSource;
    try {
        sSource = ReadProgram(sFile);
    } catch (const cError& e) {
        std::fprintf(stderr, "nbx: cannot read the program: %s\n", e.Description().c_str());
        return kNbxExitNoInput;
    }
    if (o.eCommand == eNbxCommand::Tokens || o.eCommand == eNbxCommand::Tree || o.eCommand == eNbxCommand::Trace)
        return View(o, oDataDir, sSource, sFile == "-" ? std::string("stdin") : sFile);

    GrammarParser oParser;
    const std::string sTable = (oDataDir / "nbx.cgt").string();
    // A table that does not load is not run on: nothing is compiled with it.
    if (!oParser.LoadCompiledGrammar(sTable)) {
        ReportTableFailure(sTable, oParser);
        return kNbxExitCompile;
    }

    cProgram oProgram(oParser, (oDataDir / "nbxres.vb").string());
    return CompileAndRun(o, oProgram, sSource, std::cin, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    nbx::KeepTheHeap();
    int iExit = kNbxExitRunTime;
    // Nothing the library throws ends nbx in an abort: out of memory, a length beyond
    // a container's, a file-system error are reported, with an exit status.
    try {
        iExit = Main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("nbx: out of memory\n", stderr);
        return kNbxExitRunTime;
    } catch (const nbx::cError& e) {
        std::fprintf(stderr, "nbx: %s\n", e.Description().c_str());
        return kNbxExitRunTime;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nbx: internal error: %s\n", e.what());
        return kNbxExitRunTime;
    }
    // A write that failed earlier leaves the error flag; the output streams
    // write nothing more after it, so the last flush alone may not see it.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && iExit == kNbxExitOk) {
        std::perror("nbx: standard output");
        return kNbxExitRunTime;
    }
    return iExit;
}
