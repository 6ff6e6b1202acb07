/*
 * Builds JSON by appending to a string. Text values and keys are escaped here, while Raw inserts
 * its value as it stands, so that value must already be valid JSON.
 */
#include "web/wasm/Json.h"

#include <cstdio>

namespace nbx {

void AppendJsonString(std::string& s, std::string_view sText) {
    s += '"';
    for (const char c : sText) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
        // below 0x20; unsigned, it is copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                if (u < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", u);
                    s += buf;
                } else {
                    s += c;
                }
        }
    }
    s += '"';
}

std::string JsonString(std::string_view sText) {
    std::string s;
    AppendJsonString(s, sText);
    return s;
}

std::string JsonLines(const std::vector<std::string>& tLines) {
    JsonArray a;
    for (const std::string& s : tLines) a.Text(s);
    return a.Done();
}

JsonObject& JsonObject::Raw(std::string_view sKey, std::string_view sJson) {
    // Empty text means no field yet, so the brace opens here and Done only has to close it.
    msText += msText.empty() ? "{" : ",";
    AppendJsonString(msText, sKey);
    msText += ':';
    msText += sJson;
    return *this;
}

JsonArray& JsonArray::Raw(std::string_view sJson) {
    msText += msText.empty() ? "[" : ",";
    msText += sJson;
    return *this;
}

}  // namespace nbx
