#pragma once
// The one value type of the machine: bytecode cells, constants and stack cells all
// hold a Value. It is a 16-byte tagged cell. Numbers live in the cell itself and
// never allocate; a string points at an immutable, reference-counted UTF-8 buffer,
// so copying a string Value shares the characters instead of copying them.
//
// Besides its content a Value carries a spare 32-bit Tag that is not part of its
// identity (equality ignores it). The run-time stacks keep a cell's type code
// there, which keeps a stack cell at 16 bytes.
//
// Reference counts are plain integers: a Value must not be shared between threads
// without a deep copy (MakeUnshared). The whole system runs on one thread.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nbx {

enum class eValueKind : std::uint8_t { Empty, Int16, Int32, Single, Double, Bool, String };

class Value {
public:
    // Empty.
    Value() noexcept : mBits(0), mTag(0), mKind(eValueKind::Empty) {}
    Value(std::int16_t iValue) noexcept : Value(eValueKind::Int16, static_cast<std::uint64_t>(iValue)) {}
    Value(std::int32_t lValue) noexcept : Value(eValueKind::Int32, static_cast<std::uint64_t>(lValue)) {}
    Value(float fValue) noexcept : Value(eValueKind::Single, std::bit_cast<std::uint32_t>(fValue)) {}
    Value(double dValue) noexcept : Value(eValueKind::Double, std::bit_cast<std::uint64_t>(dValue)) {}
    Value(bool bValue) noexcept : Value(eValueKind::Bool, bValue ? 1u : 0u) {}
    Value(std::string_view sValue);
    Value(const char* sValue) : Value(sValue ? std::string_view(sValue) : std::string_view()) {}
    Value(const std::string& sValue) : Value(std::string_view(sValue)) {}

    static Value Empty() noexcept { return Value(); }
    static Value FromInt16(std::int16_t iValue) noexcept { return Value(iValue); }
    static Value FromInt32(std::int32_t lValue) noexcept { return Value(lValue); }
    static Value FromSingle(float fValue) noexcept { return Value(fValue); }
    static Value FromDouble(double dValue) noexcept { return Value(dValue); }
    static Value FromBool(bool bValue) noexcept { return Value(bValue); }
    static Value FromString(std::string_view sValue) { return Value(sValue); }

    Value(const Value& o) noexcept : mBits(o.mBits), mTag(o.mTag), mKind(o.mKind) { AddRef(); }
    Value(Value&& o) noexcept : mBits(o.mBits), mTag(o.mTag), mKind(o.mKind) {
        o.mKind = eValueKind::Empty;
        o.mBits = 0;
    }
    Value& operator=(const Value& o) noexcept {
        // Numbers over numbers, the common case, is a plain copy.
        if (mKind != eValueKind::String && o.mKind != eValueKind::String) {
            mBits = o.mBits;
            mTag = o.mTag;
            mKind = o.mKind;
            return *this;
        }
        return AssignShared(o);
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            Release();
            mBits = o.mBits;
            mTag = o.mTag;
            mKind = o.mKind;
            o.mKind = eValueKind::Empty;
            o.mBits = 0;
        }
        return *this;
    }
    ~Value() { Release(); }

    eValueKind Kind() const noexcept { return mKind; }
    bool IsEmpty() const noexcept { return mKind == eValueKind::Empty; }
    bool IsString() const noexcept { return mKind == eValueKind::String; }
    // 16- or 32-bit integer.
    bool IsInteger() const noexcept { return mKind == eValueKind::Int16 || mKind == eValueKind::Int32; }
    bool IsFloating() const noexcept { return mKind == eValueKind::Single || mKind == eValueKind::Double; }

    // Raw content; each requires the matching kind.
    std::int16_t AsInt16() const noexcept { return static_cast<std::int16_t>(static_cast<std::int64_t>(mBits)); }
    std::int32_t AsInt32() const noexcept { return static_cast<std::int32_t>(static_cast<std::int64_t>(mBits)); }
    float AsSingle() const noexcept { return std::bit_cast<float>(static_cast<std::uint32_t>(mBits)); }
    double AsDouble() const noexcept { return std::bit_cast<double>(mBits); }
    bool AsBool() const noexcept { return mBits != 0; }
    std::string_view AsString() const noexcept;

    // In-place updates for the machine's hot paths: the content changes, the Tag
    // stays.
    void Clear() noexcept {
        Release();
        mKind = eValueKind::Empty;
        mBits = 0;
    }
    void AssignInt32(std::int32_t lValue) noexcept {
        Release();
        mKind = eValueKind::Int32;
        mBits = static_cast<std::uint64_t>(static_cast<std::int64_t>(lValue));
    }
    void AssignDouble(double dValue) noexcept {
        Release();
        mKind = eValueKind::Double;
        mBits = std::bit_cast<std::uint64_t>(dValue);
    }
    void AssignBool(bool bValue) noexcept {
        Release();
        mKind = eValueKind::Bool;
        mBits = bValue ? 1u : 0u;
    }

    // Content and Tag at once, for a Value known to hold no string (so there is
    // nothing to release): the machine's fast loop writes its results this way.
    void OverwriteInt32(std::int32_t lValue, std::int32_t lTag) noexcept {
        mKind = eValueKind::Int32;
        mBits = static_cast<std::uint64_t>(static_cast<std::int64_t>(lValue));
        mTag = lTag;
    }
    void OverwriteDouble(double dValue, std::int32_t lTag) noexcept {
        mKind = eValueKind::Double;
        mBits = std::bit_cast<std::uint64_t>(dValue);
        mTag = lTag;
    }
    // A copy of o (Tag included) into a Value that holds no string.
    void OverwriteFrom(const Value& o) noexcept {
        o.AddRef();
        mBits = o.mBits;
        mTag = o.mTag;
        mKind = o.mKind;
    }
    // The 16-bit integer 0 with type code 0: a cell just reserved.
    void OverwriteZero() noexcept {
        mKind = eValueKind::Int16;
        mBits = 0;
        mTag = 0;
    }
    void OverwriteBool(bool bValue, std::int32_t lTag) noexcept {
        mKind = eValueKind::Bool;
        mBits = bValue ? 1u : 0u;
        mTag = lTag;
    }

    // The spare slot (see the file comment). Survives copies; ignored by ==.
    std::int32_t Tag() const noexcept { return mTag; }
    void SetTag(std::int32_t lTag) noexcept { mTag = lTag; }

    // The text form: empty gives "", integers their digits, single %.7G and double
    // %.15G with the locale's decimal separator, booleans True/False, a string itself.
    std::string ToText() const;
    void AppendText(std::string& sOut) const;

    // Numeric reading: empty is 0, True -1, False 0, a string is read as a decimal
    // number in the locale's format. False when the value does not read as a number.
    bool ToDouble(double& dOut) const noexcept;

    // Same kind and same content (doubles compare by value, strings by bytes).
    bool operator==(const Value& o) const noexcept;

    // A copy whose string, if any, owns a fresh buffer (for handing to another thread).
    Value MakeUnshared() const;

    // Shared formatting and reading, all using DecimalSeparator().
    static std::string FormatDouble(double dValue);
    static std::string FormatSingle(float fValue);
    // Optional blanks, optional sign, digits with at most one decimal separator (at
    // least one digit), optional exponent E/e with optional sign and digits, blanks.
    static bool ParseNumber(std::string_view sText, double& dOut) noexcept;

    // The locale's decimal separator: read once from LC_ALL, LC_NUMERIC or LANG (the
    // first one set) unless set explicitly.
    static char DecimalSeparator() noexcept;
    static void SetDecimalSeparator(char cSep) noexcept;
    // Forgets an explicit setting; the next use reads the environment again.
    static void ResetDecimalSeparator() noexcept;
    // The separator the named locale uses ("de_DE.UTF-8" gives ','); '.' when unknown.
    static char SeparatorForLocale(std::string_view sLocale);

    // Longest string the machine builds; longer results are a run-time error.
    static constexpr std::size_t kMaxStringLength = std::size_t(1) << 28;
    // The longest string every machine of the process builds: kMaxStringLength
    // unless lowered, as fuzzing does, so that a program doubling a text fails
    // within a few steps and a few megabytes instead of a quarter gigabyte.
    static std::size_t MaxStringLength() noexcept;
    static void SetMaxStringLength(std::size_t lLength) noexcept;

    // The buffer behind a string: a count, a length, then the bytes.
    struct StrRep {
        std::uint32_t lRefs;
        std::uint32_t lUnused;
        std::size_t lLength;
        char* Chars() noexcept { return reinterpret_cast<char*>(this + 1); }
    };

    // A string Value whose characters are written by the caller into the returned
    // buffer (lLength bytes); used to join texts without an intermediate copy.
    static Value MakeString(std::size_t lLength, char*& pChars);

private:
    Value(eValueKind eKind, std::uint64_t lBits) noexcept : mBits(lBits), mTag(0), mKind(eKind) {}

    StrRep* Rep() const noexcept { return reinterpret_cast<StrRep*>(static_cast<std::uintptr_t>(mBits)); }
    void AddRef() const noexcept {
        if (mKind == eValueKind::String) ++Rep()->lRefs;
    }
    void Release() noexcept {
        if (mKind == eValueKind::String && --Rep()->lRefs == 0) FreeRep(Rep());
    }
    static void FreeRep(StrRep* pRep) noexcept;
    Value& AssignShared(const Value& o) noexcept;

    std::uint64_t mBits;
    std::int32_t mTag;
    eValueKind mKind;
};

static_assert(sizeof(Value) <= 16, "a Value must fit in 16 bytes");

inline std::string_view Value::AsString() const noexcept {
    StrRep* p = Rep();
    return std::string_view(p->Chars(), p->lLength);
}

}  // namespace nbx
