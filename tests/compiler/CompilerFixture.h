#pragma once
// Compiles program texts with the dialect's real grammar table and a resource
// library written by the test, and flattens the results to text lines: the log,
// the bytecode listing and the symbol-table listing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/Host.h"
#include "compiler/cProgram.h"
#include "compiler/cResSymbols.h"
#include "grammar/GrammarParser.h"

namespace nbx::test {

// A library that declares the built-ins of the compiler's list, two lines each, as
// the shipped library does: "Reserved Sub print(ByVal value)" and "End Sub".
inline std::string BuiltinLibrary() {
    std::string sOut;
    for (const tBuiltinName& b : kBuiltinNames) {
        const char* sKind = b.bFunction ? "Function" : "Sub";
        sOut += std::string("Reserved ") + sKind + " " + std::string(b.sName) + "(";
        for (std::int32_t i = 0; i < b.lParams; ++i)
            sOut += (i == 0 ? "ByVal value" : ", ByVal value" + std::to_string(i + 1));
        sOut += std::string(")\nEnd ") + sKind + "\n";
    }
    return sOut;
}

struct tCompiled {
    bool bOk = false;
    std::vector<std::string> tLog;
    std::vector<std::string> tCode;
    std::vector<std::string> tSymbols;
    // Each statement's place in the source: "line:col-line:col", library ones marked.
    std::vector<std::string> tSpans;
};

class CompilerFixture : public ::testing::Test {
protected:
    static GrammarParser& Parser() {
        static GrammarParser* p = [] {
            auto* q = new GrammarParser();
            if (!q->LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt")) ADD_FAILURE() << "nbx.cgt did not load";
            return q;
        }();
        return *p;
    }

    std::string LibraryFile(const std::string& sText) {
        const auto sPath = std::filesystem::temp_directory_path() /
                           ("nbx-compiler-test-" + std::to_string(::getpid()) + "-nbxres.vb");
        std::ofstream(sPath, std::ios::binary) << sText;
        mtFiles.push_back(sPath);
        return sPath.string();
    }

    tCompiled Compile(const std::string& sSource, const std::string& sLibrary = BuiltinLibrary()) {
        cProgram oProgram(Parser(), LibraryFile(sLibrary));
        return Flatten(oProgram, oProgram.Compile(sSource, mLog));
    }

    tCompiled Flatten(const cProgram& oProgram, bool bOk) {
        tCompiled r;
        r.bOk = bOk;
        r.tLog = mLog.Lines();
        if (bOk) {
            LineList lst;
            oProgram.GetByteCode()->Output(lst);
            r.tCode = lst.Lines();
            oProgram.GetSymbTable()->Output(0, lst);
            r.tSymbols = lst.Lines();
            const cSourceMap& oMap = *oProgram.GetSourceMap();
            for (std::int32_t i = 0; i < oMap.Count(); ++i) {
                const tSourceStatement& o = oMap.Statement(i);
                r.tSpans.push_back(std::to_string(o.oSpan.lFirstLine) + ":" + std::to_string(o.oSpan.lFirstCol) + "-" +
                                   std::to_string(o.oSpan.lLastLine) + ":" + std::to_string(o.oSpan.lLastCol) +
                                   (o.bLibrary ? " library" : ""));
            }
        }
        return r;
    }

    void TearDown() override {
        for (const auto& f : mtFiles) std::filesystem::remove(f);
    }

    LineList mLog;
    std::vector<std::filesystem::path> mtFiles;
};

}  // namespace nbx::test
