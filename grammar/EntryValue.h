#pragma once
// One entry of a grammar table record as held in memory. The file knows five entry
// types (empty, Boolean, byte, 16-bit integer, string); Null only answers an indexed
// read out of range and 32-bit integers only hold record kinds and values a writer
// stores. The loader reads fields through the lenient conversions below, which say
// "no value" instead of throwing when an entry cannot stand for what is asked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nbx {

class EntryValue {
public:
    enum class Type { Empty, Null, Boolean, Byte, Integer, Long, String };

    EntryValue() = default;  // empty
    static EntryValue Null();
    static EntryValue Boolean(bool bValue);
    static EntryValue Byte(std::uint8_t bValue);
    static EntryValue Integer(std::int16_t iValue);
    static EntryValue Long(std::int32_t lValue);
    static EntryValue String(std::u16string sValue);
    static EntryValue StringUtf8(std::string_view sValue);

    Type GetType() const { return meType; }
    bool IsEmpty() const { return meType == Type::Empty; }
    bool IsNull() const { return meType == Type::Null; }

    // Exact reads: the stored value of that type, or nullopt for any other type.
    std::optional<bool> AsBoolean() const;
    std::optional<std::int32_t> AsNumber() const;  // byte, integer or long
    std::optional<std::u16string> AsString() const&;
    std::optional<std::u16string> AsString() &&;  // the string moved out, not copied

    // Lenient reads, as a loader assigns a field to a typed variable: empty reads as
    // 0, False or ""; Booleans read as -1/0; numbers read as text in decimal.
    // Null, and a string where a number is asked, give nullopt.
    std::optional<std::int32_t> ToNumber() const;
    std::optional<bool> ToBoolean() const;
    std::optional<std::u16string> ToText() const&;
    std::optional<std::u16string> ToText() &&;  // a string moved out, not copied

    bool operator==(const EntryValue& other) const = default;

private:
    Type meType = Type::Empty;
    std::variant<std::monostate, bool, std::int32_t, std::u16string> mvData;
};

}  // namespace nbx
