/*
 * Builds the typed entries of a table record and reads them back. The factories set a type tag and
 * a variant together; the reading methods test the tag first, so std::get asks only for the
 * alternative that is held and does not throw. The As reads demand the exact type, while the To
 * reads convert where a value can stand for the one asked.
 */
#include "grammar/EntryValue.h"

#include "grammar/TextConvert.h"

namespace nbx {

// Empty and Null both leave the variant without a value; only the tag tells them apart.
EntryValue EntryValue::Null() {
    EntryValue v;
    v.meType = Type::Null;
    return v;
}

EntryValue EntryValue::Boolean(bool bValue) {
    EntryValue v;
    v.meType = Type::Boolean;
    v.mvData = bValue;
    return v;
}

EntryValue EntryValue::Byte(std::uint8_t bValue) {
    EntryValue v;
    v.meType = Type::Byte;
    // Bytes, integers and longs share the 32-bit alternative, so one std::get serves all three.
    v.mvData = static_cast<std::int32_t>(bValue);
    return v;
}

EntryValue EntryValue::Integer(std::int16_t iValue) {
    EntryValue v;
    v.meType = Type::Integer;
    v.mvData = static_cast<std::int32_t>(iValue);
    return v;
}

EntryValue EntryValue::Long(std::int32_t lValue) {
    EntryValue v;
    v.meType = Type::Long;
    v.mvData = lValue;
    return v;
}

EntryValue EntryValue::String(std::u16string sValue) {
    EntryValue v;
    v.meType = Type::String;
    v.mvData = std::move(sValue);
    return v;
}

EntryValue EntryValue::StringUtf8(std::string_view sValue) {
    return String(Utf8ToUtf16(sValue));
}

std::optional<bool> EntryValue::AsBoolean() const {
    if (meType != Type::Boolean) return std::nullopt;
    return std::get<bool>(mvData);
}

std::optional<std::int32_t> EntryValue::AsNumber() const {
    if (meType != Type::Byte && meType != Type::Integer && meType != Type::Long) return std::nullopt;
    return std::get<std::int32_t>(mvData);
}

std::optional<std::u16string> EntryValue::AsString() const& {
    if (meType != Type::String) return std::nullopt;
    return std::get<std::u16string>(mvData);
}

// Afterwards the entry is still a String, but the move leaves its text unspecified.
std::optional<std::u16string> EntryValue::AsString() && {
    if (meType != Type::String) return std::nullopt;
    return std::move(std::get<std::u16string>(mvData));
}

std::optional<std::int32_t> EntryValue::ToNumber() const {
    switch (meType) {
    case Type::Empty: return 0;
    // True becomes -1, so a Boolean entry stored as 1 reads as the number -1, whereas a byte entry
    // of 1 reads as 1.
    case Type::Boolean: return std::get<bool>(mvData) ? -1 : 0;
    case Type::Byte:
    case Type::Integer:
    case Type::Long: return std::get<std::int32_t>(mvData);
    case Type::Null:
    case Type::String: break;
    }
    return std::nullopt;
}

std::optional<bool> EntryValue::ToBoolean() const {
    switch (meType) {
    case Type::Empty: return false;
    case Type::Boolean: return std::get<bool>(mvData);
    case Type::Byte:
    case Type::Integer:
    case Type::Long: return std::get<std::int32_t>(mvData) != 0;
    case Type::Null:
    case Type::String: break;
    }
    return std::nullopt;
}

// Only a string has stored text to move out; the other types build theirs in the const overload.
std::optional<std::u16string> EntryValue::ToText() && {
    if (meType == Type::String) return std::move(std::get<std::u16string>(mvData));
    return static_cast<const EntryValue&>(*this).ToText();
}

std::optional<std::u16string> EntryValue::ToText() const& {
    switch (meType) {
    case Type::Empty: return std::u16string();
    case Type::Boolean: return std::get<bool>(mvData) ? std::u16string(u"True") : std::u16string(u"False");
    case Type::Byte:
    case Type::Integer:
    case Type::Long: return Utf8ToUtf16(std::to_string(std::get<std::int32_t>(mvData)));
    case Type::String: return std::get<std::u16string>(mvData);
    case Type::Null: break;
    }
    return std::nullopt;
}

}  // namespace nbx
