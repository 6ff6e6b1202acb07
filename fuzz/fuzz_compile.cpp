// The whole road of a program text: decoding the file bytes, parsing with the real
// nbx.cgt, code generation after the resource library, the listings, and a run
// under a step and a stack limit (through the fast loop and by single steps, which
// must agree). Any text must end in a compile log or a run, never a crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "common/TextFile.h"
#include "compiler/cProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t lSize) {
    using namespace nbx;
    GrammarParser& oParser = fuzz::DialectParser();
    if (lSize > 8192) return -1;

    const std::string sText =
        DecodeTextFileBytes(std::string_view(reinterpret_cast<const char*>(pData), lSize));
    cProgram oProgram(oParser, fuzz::DataDir() + "/nbxres.vb");
    LineList lstLog;
    if (!oProgram.Compile(sText, lstLog)) {
        if (lstLog.Lines().empty()) {
            std::fprintf(stderr, "a failed compilation left no log line\n");
            std::abort();
        }
        return 0;
    }
    LineList lst;
    oProgram.GetSymbTable()->Output(0, lst);
    oProgram.GetByteCode()->Output(lst);
    fuzz::RunBothWaysAndCompare(*oProgram.GetByteCode(), {20000, 2000});
    return 0;
}
