#pragma once
// Emscripten 3.1.6 ships libc++ 13, which lacks std::bit_cast and the floating-point
// std::to_chars/std::from_chars that the core uses. This header, put before every
// source of the browser build, supplies them with the behaviour the standard gives:
// to_chars with a precision prints as printf does in the "C" locale, and from_chars
// reads the decimal form only (no blanks, no "+", no hex), leaving the value alone on
// failure.

#include <bit>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

template <class To, class From>
constexpr To bit_cast(const From& v) noexcept {
    return __builtin_bit_cast(To, v);
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt, int precision) {
    const char* format = fmt == chars_format::fixed ? "%.*f" : fmt == chars_format::scientific ? "%.*e" : "%.*g";
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, format, precision, value);
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, errc()};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    // The longest prefix in the decimal form: -? digits [. digits] [e [+-] digits],
    // or inf / infinity / nan.
    const char* p = first;
    if (p < last && *p == '-') ++p;
    auto lower = [&](const char* q, const char* word) {
        const size_t n = std::strlen(word);
        if (static_cast<size_t>(last - q) < n) return false;
        for (size_t i = 0; i < n; ++i)
            if ((q[i] | 0x20) != word[i]) return false;
        return true;
    };
    const char* end = p;
    if (lower(p, "infinity")) end = p + 8;
    else if (lower(p, "inf") || lower(p, "nan")) end = p + 3;
    else {
        const char* q = p;
        while (q < last && *q >= '0' && *q <= '9') ++q;
        const bool bInt = q > p;
        bool bFrac = false;
        if (q < last && *q == '.') {
            const char* r = q + 1;
            while (r < last && *r >= '0' && *r <= '9') ++r;
            bFrac = r > q + 1;
            if (bInt || bFrac) q = r;
        }
        if (!bInt && !bFrac) return {first, errc::invalid_argument};
        if (q < last && (*q == 'e' || *q == 'E')) {
            const char* r = q + 1;
            if (r < last && (*r == '+' || *r == '-')) ++r;
            const char* s = r;
            while (r < last && *r >= '0' && *r <= '9') ++r;
            if (r > s) q = r;
        }
        end = q;
    }
    if (end == p) return {first, errc::invalid_argument};
    const std::string text(first, end);
    errno = 0;
    const double d = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE && (d == 0 || std::isinf(d))) return {end, errc::result_out_of_range};
    value = d;
    return {end, errc()};
}

}  // namespace std
#endif
