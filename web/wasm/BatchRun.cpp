/*
 * Turns newline-separated arguments into options and, if they parse, compiles and runs the source
 * on string streams. The exit status and both captured streams come back as one JSON object, also
 * after a usage error.
 */
#include "web/wasm/BatchRun.h"

#include <sstream>
#include <vector>

#include "cli/NbxOptions.h"
#include "cli/NbxRun.h"
#include "common/TextFile.h"
#include "compiler/cProgram.h"
#include "web/wasm/DataFiles.h"
#include "web/wasm/Json.h"

namespace nbx {

namespace {

std::vector<std::string> SplitLines(const std::string& sText) {
    std::vector<std::string> t;
    std::istringstream in(sText);
    // Empty lines are dropped, so "a\n\nb" gives two arguments and an empty argument cannot be
    // passed.
    for (std::string s; std::getline(in, s);)
        if (!s.empty()) t.push_back(s);
    return t;
}

}  // namespace

std::string RunBatch(const std::string& sArgs, const std::string& sSource, const std::string& sInput) {
    std::istringstream oIn(sInput);
    std::ostringstream oOut;
    std::ostringstream oErr;
    int iStatus = kNbxExitOk;
    tNbxOptions o;
    try {
        std::vector<std::string> tArgs = SplitLines(sArgs);
        tArgs.push_back("-");
        o = ParseNbxOptions(tArgs);
    } catch (const NbxUsageError& e) {
        oErr << "nbx: " << e.what() << '\n';
        iStatus = kNbxExitUsage;
    }
    // After a usage error nothing is compiled, and the message already in oErr is the whole
    // answer.
    if (iStatus == kNbxExitOk) {
        cProgram oProgram(Parser(), DataFile("nbxres.vb"));
        iStatus = CompileAndRun(o, oProgram, DecodeTextFileBytes(sSource), oIn, oOut, oErr);
    }
    return JsonObject().Number("status", iStatus).Text("out", oOut.str()).Text("err", oErr.str()).Done();
}

}  // namespace nbx
