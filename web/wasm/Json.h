#pragma once
// A small JSON writer for the module's answers: every answer the page and the
// tests get is one JSON text built with these, so the caller never holds
// pointers into the module.

#include <string>
#include <string_view>
#include <vector>

namespace nbx {

// sText (UTF-8) as a JSON string, quotes included, appended to s.
void AppendJsonString(std::string& s, std::string_view sText);
std::string JsonString(std::string_view sText);
// A JSON array of strings.
std::string JsonLines(const std::vector<std::string>& tLines);

// Builds one JSON object field by field.
class JsonObject {
public:
    JsonObject& Raw(std::string_view sKey, std::string_view sJson);
    JsonObject& Text(std::string_view sKey, std::string_view sValue) { return Raw(sKey, JsonString(sValue)); }
    JsonObject& Number(std::string_view sKey, long long lValue) { return Raw(sKey, std::to_string(lValue)); }
    JsonObject& Bool(std::string_view sKey, bool b) { return Raw(sKey, b ? "true" : "false"); }
    std::string Done() const { return msText.empty() ? "{}" : msText + "}"; }

private:
    std::string msText;
};

// Builds one JSON array item by item.
class JsonArray {
public:
    JsonArray& Raw(std::string_view sJson);
    JsonArray& Text(std::string_view sValue) { return Raw(JsonString(sValue)); }
    JsonArray& Number(long long lValue) { return Raw(std::to_string(lValue)); }
    std::string Done() const { return msText.empty() ? "[]" : msText + "]"; }

private:
    std::string msText;
};

}  // namespace nbx
