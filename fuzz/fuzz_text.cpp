// Text input on any bytes. ReadTextFile must turn any file into UTF-8 text whose
// every line ends with CR LF (and agree with DecodeTextFileBytes); the engine's
// Stream, as a file or a string source, must survive any sequence of its
// operations, raising nothing but cError (past-the-end binary reads) and never
// handing out more than the source holds.
//
// Input: byte 0 chooses the source and its settings, byte 1 holds up to eight
// operations' worth of choices; the bytes from 16 on are the data.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "common/TextFile.h"
#include "grammar/Stream.h"

namespace {

using namespace nbx;

void Fail(const char* sWhat) {
    std::fprintf(stderr, "%s\n", sWhat);
    std::abort();
}

void CheckDecodedText(const std::string& sText) {
    if (!IsValidUtf8(sText)) Fail("decoded text is not UTF-8");
    for (std::size_t i = 0; i < sText.size(); ++i) {
        if (sText[i] == '\r' && (i + 1 == sText.size() || sText[i + 1] != '\n')) Fail("CR without LF");
        if (sText[i] == '\n' && (i == 0 || sText[i - 1] != '\r')) Fail("LF without CR");
    }
    if (!sText.empty() && sText.substr(sText.size() - 2) != "\r\n") Fail("last line without CR LF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t lSize) {
    static const fuzz::ScratchFile oFile;
    if (lSize > 65536) return -1;
    const std::string_view sAll(reinterpret_cast<const char*>(pData), lSize);

    // Whole text files.
    oFile.Write(pData, lSize);
    const std::string sDecoded = DecodeTextFileBytes(sAll);
    CheckDecodedText(sDecoded);
    if (ReadTextFile(oFile.Path()) != sDecoded) Fail("ReadTextFile and DecodeTextFileBytes differ");

    // The stream.
    if (lSize < 16) return 0;
    const std::uint8_t bSetup = pData[0];
    const std::string_view sData = sAll.substr(16);
    Stream oStream;
    std::size_t lHeld = 0;  // characters (string) or bytes (file) the source holds
    if (bSetup & 1) {
        oFile.Write(pData + 16, lSize - 16);
        const std::int32_t lFileType = (bSetup & 2) ? 1 : 2;
        if (!oStream.OpenFile(oFile.Path(), lFileType, (bSetup & 4) != 0)) Fail("OpenFile failed");
        lHeld = sData.size();
    } else {
        std::u16string s;
        for (std::size_t i = 0; i + 1 < sData.size(); i += 2)
            s += static_cast<char16_t>(static_cast<std::uint8_t>(sData[i]) | (static_cast<std::uint8_t>(sData[i + 1]) << 8));
        lHeld = s.size();
        oStream.SetText(std::move(s));
    }
    oStream.Encoding = 1 + ((bSetup >> 3) & 1);
    if (bSetup & 0x10) oStream.StringType = 1 + ((bSetup >> 5) & 1);
    if (bSetup & 0x40) oStream.StringForm = 1 + (pData[2] % 3);

    std::size_t lTaken = 0;
    for (int iOp = 0; iOp < 4000 && !oStream.Done(); ++iOp) {
        const std::uint8_t bOp = pData[1 + (iOp % 15)] >> ((iOp / 15) % 4 * 2);
        try {
            switch ((bOp + iOp) % 9) {
                case 0: lTaken += oStream.Read(static_cast<std::int32_t>(pData[3 + iOp % 13]) - 8).size(); break;
                case 1: (void)oStream.NextCharacter(); break;
                case 2: lTaken += oStream.ReadLine().size(); break;
                case 3: lTaken += oStream.ReadUntil(std::u16string(1, static_cast<char16_t>(pData[4]))).size(); break;
                case 4: oStream.DiscardWhiteSpace(); break;
                case 5: (void)oStream.ReadValue(Stream::kTypeInteger); break;
                case 6: (void)oStream.ReadValue(Stream::kTypeLong); break;
                case 7: (void)oStream.ReadValue(Stream::kTypeString); break;
                default: (void)oStream.ReadValue(Stream::kTypeByte); break;
            }
        } catch (const cError& e) {
            if (e.Number() != kErrGeneral) Fail("a stream error with a foreign number");
        }
        if (lTaken > lHeld) Fail("the stream handed out more than it holds");
    }
    (void)oStream.Text();
    oStream.CloseFile();
    return 0;
}
