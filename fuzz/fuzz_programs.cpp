// Valid programs only: the fuzz bytes steer a generator that writes programs of the
// dialect (declarations, procedures with ByVal and ByRef parameters, nested
// If/ElseIf/Else and While blocks, calls, every operator, strings, reals), so that
// the fast loop and single steps are compared on deep, realistic code rather than
// on what mutation of program text happens to reach. Every program must compile
// (a log line means the generator or the compiler is wrong) and both runs, under a
// step and a stack limit, must agree.
//
// Run a finding with NBX_FUZZ_PRINT=1 in the environment to see the program.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "ProgramGenerator.h"
#include "compiler/cProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t lSize) {
    using namespace nbx;
    if (lSize > 4096) return -1;
    fuzz::Choices oChoices(pData, lSize);
    const std::string sProgram = fuzz::Generator(oChoices).Program();
    static const bool bPrint = std::getenv("NBX_FUZZ_PRINT") != nullptr;
    if (bPrint) std::fprintf(stderr, "%s\n", sProgram.c_str());

    cProgram oProgram(fuzz::DialectParser(), fuzz::DataDir() + "/nbxres.vb");
    LineList lstLog;
    if (!oProgram.Compile(sProgram, lstLog)) {
        std::fprintf(stderr, "A generated program did not compile:\n%s\n", sProgram.c_str());
        for (const auto& s : lstLog.Lines()) std::fprintf(stderr, "%s\n", s.c_str());
        std::abort();
    }
    fuzz::RunBothWaysAndCompare(*oProgram.GetByteCode(), {20000, 2000});
    return 0;
}
