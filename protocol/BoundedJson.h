#pragma once
// A message body read as JSON (nlohmann's), with values nested deeper than any
// message of the editor protocols skipped while parsing, so that nothing that
// walks the value afterwards (copies and comparisons recurse) can exhaust the
// stack on a hostile message.

#include <string>

#include <nlohmann/json.hpp>

namespace nbx::protocol {

inline constexpr int kMaxJsonDepth = 64;

// The value of sBody, discarded (is_discarded()) when it is no JSON; bTooDeep
// tells that something nested deeper than iMaxDepth was left out.
inline nlohmann::json ParseBounded(const std::string& sBody, bool& bTooDeep, int iMaxDepth = kMaxJsonDepth) {
    bTooDeep = false;
    return nlohmann::json::parse(
        sBody,
        [&bTooDeep, iMaxDepth](int iDepth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (iDepth <= iMaxDepth) return true;
            bTooDeep = true;
            return false;
        },
        false);
}

// The text of a value to send; bytes that are no UTF-8 become U+FFFD.
inline std::string DumpForWire(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace nbx::protocol
