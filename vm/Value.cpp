/*
 * Holds the parts of Value that deal with string storage and with turning numbers into text and
 * back. A string lives in one allocation, a StrRep header with its characters behind it, and mBits
 * carries the address. Formatting and parsing both work in point notation through to_chars and
 * from_chars and translate to or from the decimal separator at the edge. The separator and the
 * string length limit are atomics shared by the whole process; the separator is worked out from
 * the environment when it is first needed, unless it was set before.
 */
#include "vm/Value.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <new>
#include <stdexcept>

namespace nbx {

namespace {

// -1 until the separator is known; then the separator's character code.
std::atomic<int> gSeparator{-1};

// Only stored here: MakeString does not check it, so code that builds long strings has to, as Join
// in Operators.cpp does.
std::atomic<std::size_t> gMaxStringLength{Value::kMaxStringLength};

// Languages whose usual decimal separator is a comma, for locales the system has
// not installed (containers often carry only C and C.UTF-8).
constexpr std::string_view kCommaLanguages[] = {
    "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi", "fo", "fr",
    "gl", "hr", "hu", "id", "is", "it", "ka", "kk", "ky", "lt", "lv", "mk", "mn", "nb", "nl",
    "nn", "no", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tr", "uk", "uz", "vi"};

// Territories that use a point although their language mostly uses a comma.
constexpr std::string_view kPointTerritories[] = {"de_CH", "it_CH", "fr_CH", "de_LI", "es_MX",
                                                  "es_US", "es_PR", "es_GT", "es_HN", "es_NI",
                                                  "es_PA", "es_SV", "es_DO"};

// The first variable that is set and not empty decides, in the order of precedence POSIX gives
// them.
char SeparatorFromEnvironment() {
    for (const char* sVar : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* s = std::getenv(sVar);
        if (s && *s) return Value::SeparatorForLocale(s);
    }
    return '.';
}

// printf's %.<n>G, but independent of the C locale (a GUI toolkit may have set it
// to the user's), then the decimal point turned into our separator.
std::string GeneralForm(double dValue, int iDigits) {
    // The callers ask for at most 15 digits, so sign, digits, point and exponent fit with room to
    // spare and r.ec is not examined. A much larger iDigits would need a larger buffer.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, dValue, std::chars_format::general, iDigits);
    std::string s(buf, r.ptr);
    const char cSep = Value::DecimalSeparator();
    for (char& c : s) {
        // Gives capitals as %G does: 1e+20 becomes 1E+20, and inf and nan become INF and NAN. The
        // else chain keeps a separator just put in from being changed again.
        if (c == 'e') c = 'E';
        else if (c == '.') c = cSep;
        else if (c == 'i' || c == 'n' || c == 'f' || c == 'a') c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

}  // namespace

// The members are set to a valid Empty first because the body assigns to *this.
Value::Value(std::string_view sValue) : mBits(0), mTag(0), mKind(eValueKind::Empty) {
    char* p = nullptr;
    *this = MakeString(sValue.size(), p);
    if (!sValue.empty()) std::memcpy(p, sValue.data(), sValue.size());
}

// The characters are uninitialised and have no terminating zero; the caller must fill all lLength
// of them through pChars before the value is read.
Value Value::MakeString(std::size_t lLength, char*& pChars) {
    void* pMem = ::operator new(sizeof(StrRep) + lLength);
    auto* pRep = new (pMem) StrRep{1, 0, lLength};
    pChars = pRep->Chars();
    return Value(eValueKind::String, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pRep)));
}

void Value::FreeRep(StrRep* pRep) noexcept {
    // The block came from a plain operator new with the header constructed in place, so it is
    // taken apart the same way: destructor first, then the raw memory.
    pRep->~StrRep();
    ::operator delete(static_cast<void*>(pRep));
}

Value& Value::AssignShared(const Value& o) noexcept {
    // Taking the new reference before dropping the old one matters when both values share a block,
    // or are the same object: releasing first could free the string about to be kept.
    o.AddRef();
    Release();
    mBits = o.mBits;
    mTag = o.mTag;
    mKind = o.mKind;
    return *this;
}

Value Value::MakeUnshared() const {
    // Only strings have a block to copy. The new string is built from text alone, so the tag has
    // to be carried over separately.
    Value v = IsString() ? Value(AsString()) : *this;
    v.mTag = mTag;
    return v;
}

std::string Value::ToText() const {
    std::string s;
    AppendText(s);
    return s;
}

void Value::AppendText(std::string& sOut) const {
    switch (mKind) {
        case eValueKind::Empty:
            break;
        case eValueKind::Int16:
        case eValueKind::Int32: {
            char buf[16];
            auto r = std::to_chars(buf, buf + sizeof buf, AsInt32());
            sOut.append(buf, r.ptr);
            break;
        }
        case eValueKind::Single:
            sOut += FormatSingle(AsSingle());
            break;
        case eValueKind::Double:
            sOut += FormatDouble(AsDouble());
            break;
        case eValueKind::Bool:
            sOut += AsBool() ? "True" : "False";
            break;
        case eValueKind::String:
            sOut += AsString();
            break;
    }
}

// Reads each kind as ToNum in Operators.cpp does; dOut is left alone when a string is no number.
bool Value::ToDouble(double& dOut) const noexcept {
    switch (mKind) {
        case eValueKind::Empty:
            dOut = 0;
            return true;
        case eValueKind::Int16:
        case eValueKind::Int32:
            dOut = AsInt32();
            return true;
        case eValueKind::Single:
            dOut = AsSingle();
            return true;
        case eValueKind::Double:
            dOut = AsDouble();
            return true;
        case eValueKind::Bool:
            dOut = AsBool() ? -1.0 : 0.0;
            return true;
        case eValueKind::String:
            return ParseNumber(AsString(), dOut);
    }
    return false;
}

bool Value::operator==(const Value& o) const noexcept {
    // Stricter than the language's = operator: an Int16 5 and an Int32 5 differ here. The tag
    // takes no part in the comparison.
    if (mKind != o.mKind) return false;
    switch (mKind) {
        case eValueKind::Empty:
            return true;
        // Floating kinds are compared as numbers, not as bits, so 0 equals -0 and NaN does not
        // equal itself.
        case eValueKind::Single:
            return AsSingle() == o.AsSingle();
        case eValueKind::Double:
            return AsDouble() == o.AsDouble();
        case eValueKind::String:
            return AsString() == o.AsString();
        default:
            return mBits == o.mBits;
    }
}

std::string Value::FormatDouble(double dValue) {
    if (dValue == 0) dValue = 0;  // no "-0"
    // Fifteen digits hide the noise of binary fractions: the sum of 0.1 and 0.2 prints as 0.3.
    return GeneralForm(dValue, 15);
}

std::string Value::FormatSingle(float fValue) {
    if (fValue == 0) fValue = 0;
    // A single 0.1 widens to about 0.10000000149; seven digits bring it back to 0.1.
    return GeneralForm(static_cast<double>(fValue), 7);
}

// Accepts an optional sign, digits with at most one separator, and an optional exponent, with
// spaces or tabs around the whole. dOut is written only on success.
bool Value::ParseNumber(std::string_view sText, double& dOut) noexcept {
    const char cSep = DecimalSeparator();
    std::size_t i = 0, n = sText.size();
    auto blank = [&](std::size_t k) { return sText[k] == ' ' || sText[k] == '\t'; };
    while (i < n && blank(i)) ++i;
    while (n > i && blank(n - 1)) --n;

    // Copy into a canonical form with '.' that from_chars reads; the syntax is
    // checked here so that from_chars never sees "inf", "nan" or hex.
    char buf[512];
    std::size_t k = 0;
    auto put = [&](char c) {
        // A number too long for the buffer is refused, never cut short.
        if (k >= sizeof buf) return false;
        buf[k++] = c;
        return true;
    };
    bool bNeg = false;
    // The sign is kept out of the buffer and applied at the end, since from_chars does not accept
    // a plus.
    if (i < n && (sText[i] == '+' || sText[i] == '-')) bNeg = sText[i++] == '-';
    // Counts digits on both sides of the separator, dropped zeros included, so that "5." and ".5"
    // pass but a lone "." does not.
    std::size_t lDigits = 0;
    // Leading zeros carry no information; dropping them keeps long inputs in the buffer.
    while (i < n && sText[i] == '0' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sText[i + 1]))) {
        ++i;
        ++lDigits;
    }
    while (i < n && std::isdigit(static_cast<unsigned char>(sText[i]))) {
        if (!put(sText[i++])) return false;
        ++lDigits;
    }
    // Only the current separator counts: when it is a comma, "1.5" stops at the point and is
    // refused by the test for leftover text below.
    if (i < n && sText[i] == cSep) {
        ++i;
        if (!put('.')) return false;
        while (i < n && std::isdigit(static_cast<unsigned char>(sText[i]))) {
            if (!put(sText[i++])) return false;
            ++lDigits;
        }
    }
    if (lDigits == 0) return false;
    if (i < n && (sText[i] == 'E' || sText[i] == 'e')) {
        ++i;
        if (!put('e')) return false;
        if (i < n && (sText[i] == '+' || sText[i] == '-'))
            if (!put(sText[i++])) return false;
        std::size_t lExp = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(sText[i]))) {
            if (!put(sText[i++])) return false;
            ++lExp;
        }
        if (lExp == 0) return false;
    }
    if (i != n) return false;
    if (k == 0 || buf[0] == '.') {
        // "0" dropped entirely or ".5": from_chars wants a digit first.
        if (k + 1 > sizeof buf) return false;
        std::memmove(buf + 1, buf, k);
        buf[0] = '0';
        ++k;
    }
    double d = 0;
    auto r = std::from_chars(buf, buf + k, d);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small reads as zero, too large is beyond the double range: tell them
        // apart by the magnitude of the part before the exponent and the exponent.
        const std::string_view sNumber(buf, k);
        std::size_t lE = sNumber.find('e');
        if (lE == std::string_view::npos) {
            // No exponent: a long run of digits is too large when one of them before
            // the point is not a zero, and too small otherwise ("0.000...1").
            if (sNumber.substr(0, sNumber.find('.')).find_first_not_of('0') != std::string_view::npos) return false;
            dOut = 0;
            return true;
        }
        double dMant = 0;
        std::from_chars(buf, buf + lE, dMant);
        long lExp = 0;
        // Steps over a plus, which from_chars rejects, but keeps a minus. The syntax check above
        // made sure that something follows the 'e'.
        std::size_t lFrom = lE + 1 + (buf[lE + 1] == '+');
        auto re = std::from_chars(buf + lFrom, buf + k, lExp);
        // An exponent too long even for a long is replaced by one that outweighs whatever the
        // digits in a 512-character buffer can contribute.
        if (re.ec == std::errc::result_out_of_range) lExp = buf[lE + 1] == '-' ? -100000 : 100000;
        // The sum is the decimal magnitude: "1e400" gives 0 + 400 and is refused, "1e-400" gives
        // -400 and reads as zero.
        if (dMant != 0 && std::log10(std::abs(dMant)) + static_cast<double>(lExp) > 0) return false;
        d = 0;
    } else if (r.ec != std::errc() || r.ptr != buf + k) {
        return false;
    }
    if (!std::isfinite(d)) return false;
    dOut = bNeg ? -d : d;
    return true;
}

char Value::DecimalSeparator() noexcept {
    int c = gSeparator.load(std::memory_order_relaxed);
    if (c < 0) {
        char cSep = '.';
        // Looking up the locale builds strings and may throw, which would end the program in a
        // noexcept function; the point is used instead.
        try {
            cSep = SeparatorFromEnvironment();
        } catch (...) {
        }
        int expected = -1;
        // Stores the result only if the separator is still unknown, so a value set meanwhile by
        // another thread is not overwritten; the load after it picks up whichever was stored.
        gSeparator.compare_exchange_strong(expected, static_cast<unsigned char>(cSep));
        c = gSeparator.load(std::memory_order_relaxed);
    }
    return static_cast<char>(c);
}

void Value::SetDecimalSeparator(char cSep) noexcept {
    // The cast keeps character codes above 127 from becoming negative and being taken for
    // "unknown".
    gSeparator.store(static_cast<unsigned char>(cSep), std::memory_order_relaxed);
}

// The next call of DecimalSeparator reads the environment again.
void Value::ResetDecimalSeparator() noexcept { gSeparator.store(-1, std::memory_order_relaxed); }

std::size_t Value::MaxStringLength() noexcept { return gMaxStringLength.load(std::memory_order_relaxed); }

void Value::SetMaxStringLength(std::size_t lLength) noexcept {
    gMaxStringLength.store(lLength, std::memory_order_relaxed);
}

char Value::SeparatorForLocale(std::string_view sLocale) {
    std::string sName(sLocale);
    if (sName.empty() || sName == "C" || sName == "POSIX" || sName.rfind("C.", 0) == 0) return '.';
    try {
        // The constructor throws for a name the system does not know, which leads to the tables
        // below.
        std::locale loc(sName);
        char c = std::use_facet<std::numpunct<char>>(loc).decimal_point();
        if (c) return c;
    } catch (const std::exception&) {
        // Not installed here: fall back to what the language usually writes.
    }
    // Cuts off encoding and modifier: "de_CH.UTF-8" becomes "de_CH". Territories are tested before
    // languages, because "de" alone would give a comma.
    std::string_view sTerritory = std::string_view(sName).substr(0, sName.find_first_of(".@"));
    for (std::string_view s : kPointTerritories)
        if (sTerritory == s) return '.';
    std::string_view sLang = sTerritory.substr(0, sTerritory.find('_'));
    for (std::string_view s : kCommaLanguages)
        if (sLang == s) return ',';
    return '.';
}

}  // namespace nbx
