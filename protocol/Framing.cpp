/*
 * Turns a byte stream into message bodies and back, keeping no state between calls. ReadFrame
 * collects header lines byte by byte until an empty one, then takes exactly the announced number
 * of bytes, so the stream is left at the start of the next message. After Broken that position is
 * lost, and a further call could take body bytes for headers. WriteFrame produces the same form.
 */
#include "protocol/Framing.h"

#include <cctype>
#include <charconv>
#include <istream>
#include <optional>
#include <ostream>

namespace nbx::protocol {
namespace {

constexpr std::size_t kMaxHeaderLine = 4096;
constexpr int kMaxHeaders = 32;

}  // namespace

eRead ReadFrame(std::istream& oIn, std::size_t lMax, std::string& sBody, std::string& sWhy) {
    // Empty until a Content-Length is accepted, which tells a missing header from a valid length
    // of 0.
    std::optional<std::size_t> lLength;
    int iHeaders = 0;
    for (;;) {
        std::string sLine;
        for (;;) {
            const int c = oIn.get();
            if (c == std::char_traits<char>::eof()) {
                // Blank lines skipped earlier leave all three conditions true, so a stream ending
                // after them still counts as End.
                if (sLine.empty() && iHeaders == 0 && !lLength) return eRead::End;
                sWhy = "the stream ended inside a header";
                return eRead::Broken;
            }
            if (c == '\n') break;
            // Tested before the byte is stored, so an endless line cannot grow the buffer; a
            // trailing '\r' counts towards the limit.
            if (sLine.size() >= kMaxHeaderLine) {
                sWhy = "a header line longer than " + std::to_string(kMaxHeaderLine) + " bytes";
                return eRead::Broken;
            }
            sLine.push_back(static_cast<char>(c));
        }
        // Lines ending in a bare '\n' are accepted too.
        if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
        if (sLine.empty()) {
            if (iHeaders == 0) continue;  // blank lines between messages
            break;
        }
        if (++iHeaders > kMaxHeaders) {
            sWhy = "more than " + std::to_string(kMaxHeaders) + " header lines";
            return eRead::Broken;
        }
        const auto lColon = sLine.find(':');
        if (lColon == std::string::npos) {
            sWhy = "a header line without a colon";
            return eRead::Broken;
        }
        std::string sName = sLine.substr(0, lColon);
        for (char& ch : sName) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Other headers are ignored, though they count towards kMaxHeaders.
        if (sName != "content-length") continue;
        std::string_view sValue = std::string_view(sLine).substr(lColon + 1);
        while (!sValue.empty() && (sValue.front() == ' ' || sValue.front() == '\t')) sValue.remove_prefix(1);
        while (!sValue.empty() && (sValue.back() == ' ' || sValue.back() == '\t')) sValue.remove_suffix(1);
        std::size_t lValue = 0;
        const auto res = std::from_chars(sValue.data(), sValue.data() + sValue.size(), lValue);
        // The number must fill the whole value: "12x" stops at the x and is refused, as is "-5",
        // the type being unsigned.
        if (sValue.empty() || res.ec != std::errc() || res.ptr != sValue.data() + sValue.size()) {
            sWhy = res.ec == std::errc::result_out_of_range ? "a Content-Length beyond the limit of " +
                                                                  std::to_string(lMax) + " bytes"
                                                            : "a Content-Length that is no number";
            return eRead::Broken;
        }
        if (lValue > lMax) {
            sWhy = "a Content-Length beyond the limit of " + std::to_string(lMax) + " bytes";
            return eRead::Broken;
        }
        // A repeated Content-Length replaces the earlier one.
        lLength = lValue;
    }
    if (!lLength) {
        sWhy = "a message without Content-Length";
        return eRead::Broken;
    }
    // The length was checked against lMax above, which bounds this allocation.
    sBody.assign(*lLength, '\0');
    oIn.read(sBody.data(), static_cast<std::streamsize>(*lLength));
    if (static_cast<std::size_t>(oIn.gcount()) != *lLength) {
        sWhy = "the stream ended inside a message";
        return eRead::Broken;
    }
    return eRead::Message;
}

// The length is in bytes, not characters, so UTF-8 text needs no conversion. Without the flush, a
// waiting client might not see the message.
void WriteFrame(std::ostream& oOut, std::string_view sBody) {
    oOut << "Content-Length: " << sBody.size() << "\r\n\r\n";
    oOut.write(sBody.data(), static_cast<std::streamsize>(sBody.size()));
    oOut.flush();
}

}  // namespace nbx::protocol
