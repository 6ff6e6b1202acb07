// The table loader on any bytes: the file is read record by record, read strictly
// as the table builder reads it (a refusal must give its reason), then loaded into
// the engine, which must then answer every Parse with one of its messages
// (8 for tables it cannot work with) and never crash or run on forever.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "grammar/CGTReader.h"
#include "grammar/GrammarParser.h"
#include "grammar/TableFile.h"

namespace {

// Takes the engine's message boxes ("Error on CGT read") without showing them.
class QuietHost : public nbx::Host {
public:
    void MessageBox(std::string_view, std::string_view) override {}
};

constexpr const char* kProgram =
    "Dim a = 1, s = \"x\" ' note\r\nIf a >= 2 Then print(s & a) Else a += &HFF\r\nWhile a\r\nWend\r\n";

void Fail(const char* sWhat, int iValue) {
    std::fprintf(stderr, "%s: %d\n", sWhat, iValue);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t lSize) {
    using namespace nbx;
    static const fuzz::ScratchFile oFile;
    static QuietHost oHost;
    if (lSize > 262144) return -1;
    oFile.Write(pData, lSize);

    {
        CGTReader oReader(&oHost);
        if (oReader.OpenFile(oFile.Path(), "R")) {
            while (!oReader.Eof() && oReader.GetNextRecord()) {
                for (std::int16_t i = -1; i <= oReader.EntryCount(); ++i) (void)oReader.Entry(i);
                while (!oReader.RetrieveDone()) (void)oReader.RetrieveNext();
            }
            oReader.CloseFile();
        }
    }

    {
        GrammarTables oTables;
        std::string sError;
        if (!ReadTableFile(oFile.Path(), oTables, sError) && sError.empty()) Fail("strict read refused without a reason", 0);
    }

    GrammarParser oParser(&oHost);
    oParser.LoadCompiledGrammar(oFile.Path());
    for (std::int32_t i = -1; i <= oParser.SymbolTableCount(); ++i)
        if (auto s = oParser.SymbolTableEntry(i)) (void)s->Text();
    for (std::int32_t i = -1; i <= oParser.RuleTableCount(); ++i)
        if (auto r = oParser.RuleTableEntry(i)) (void)r->Text();
    (void)oParser.Parameter("Name");

    for (const bool bTrim : {true, false}) {
        oParser.OpenTextString(kProgram);
        oParser.SetTrimReductions(bTrim);
        for (int iCall = 0; iCall < 2000; ++iCall) {
            const std::int32_t m = oParser.Parse();
            if (m < GrammarParser::MessageTokenRead || m > GrammarParser::MessageCommentLineRead)
                Fail("Parse answered no message", m);
            if (m == GrammarParser::MessageSyntaxError)
                for (std::int32_t k = 0; k < oParser.TokenCount(); ++k) (void)oParser.Tokens(k);
            if (m >= GrammarParser::MessageAccept && m <= GrammarParser::MessageInternalError) break;
        }
        oParser.Reset();
    }
    return 0;
}
