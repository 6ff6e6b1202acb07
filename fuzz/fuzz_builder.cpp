// The table builder on any grammar text: it must end in messages or a table, never
// a crash or a hang. A table it writes must load in the engine, and the engine must
// then parse texts with it without ever calling the table damaged.
//
// The input is the grammar text up to the first NUL byte; what follows, split at
// further NUL bytes, are the texts to parse (the grammar text itself is one more).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "grammar/GrammarParser.h"
#include "tools/GrammarBuilder.h"

namespace {

class QuietHost : public nbx::Host {
public:
    void MessageBox(std::string_view, std::string_view) override {}
};

void Fail(const std::string& sWhat, std::string_view sGrammar) {
    std::fprintf(stderr, "%s\ngrammar:\n%.*s\n", sWhat.c_str(), static_cast<int>(sGrammar.size()), sGrammar.data());
    std::abort();
}

// Parses the text to its end (or to a message that ends the parse) and checks
// that every answer is one of the engine's messages and none says the table is bad.
void ParseText(nbx::GrammarParser& oParser, std::string_view sText, bool bTrim, std::string_view sGrammar) {
    using nbx::GrammarParser;
    oParser.OpenTextString(std::string(sText));
    oParser.SetTrimReductions(bTrim);
    // A sound table reads every token once and reduces a bounded number of times
    // before the next one, so far fewer calls than these end any parse.
    for (int iCall = 0; iCall < 200000; ++iCall) {
        const std::int32_t m = oParser.Parse();
        if (m < GrammarParser::MessageTokenRead || m > GrammarParser::MessageCommentLineRead)
            Fail("Parse answered no message: " + std::to_string(m), sGrammar);
        if (m == GrammarParser::MessageInternalError || m == GrammarParser::MessageNotLoadedError)
            Fail("the engine found fault with a built table: message " + std::to_string(m), sGrammar);
        if (m == GrammarParser::MessageSyntaxError)
            for (std::int32_t k = 0; k < oParser.TokenCount(); ++k) (void)oParser.Tokens(k);
        if (m >= GrammarParser::MessageAccept && m <= GrammarParser::MessageCommentError) return;
    }
    Fail("the parse did not end", sGrammar);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t lSize) {
    using namespace nbx;
    static const fuzz::ScratchFile oFile;
    static QuietHost oHost;
    if (lSize > 16384) return -1;  // room for the dialect's own grammar

    const std::string_view sAll(reinterpret_cast<const char*>(pData), lSize);
    const std::size_t lEnd = sAll.find('\0');
    const std::string_view sGrammar = sAll.substr(0, lEnd);
    std::vector<std::string_view> tTexts{sGrammar};
    if (lEnd != std::string_view::npos) {
        std::string_view sRest = sAll.substr(lEnd + 1);
        while (tTexts.size() < 5) {
            const std::size_t lNext = sRest.find('\0');
            tTexts.push_back(sRest.substr(0, lNext));
            if (lNext == std::string_view::npos) break;
            sRest.remove_prefix(lNext + 1);
        }
    }

    std::string sMessages;
    if (!GrammarBuilder::BuildFile(sGrammar, oFile.Path(), sMessages)) {
        if (sMessages.empty()) Fail("the build failed without a message", sGrammar);
        return 0;
    }
    GrammarParser oParser(&oHost);
    if (!oParser.LoadCompiledGrammar(oFile.Path())) Fail("a built table did not load", sGrammar);
    for (std::string_view sText : tTexts) {
        ParseText(oParser, sText, true, sGrammar);
        ParseText(oParser, sText, false, sGrammar);
    }
    return 0;
}
