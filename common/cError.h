#pragma once
// The one exception type of the workbench, compiler and machine. Like a COM-style
// error it carries a number, the source that raised it ("cByteCode.GetData") and a
// description; callers that report errors show the description only.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace nbx {

// Internal faults, compile errors and file failures.
inline constexpr std::uint32_t kErrGeneral = 0x80040001u;
// Run-time errors of the user's program.
inline constexpr std::uint32_t kErrRunTime = 0x80040002u;

class cError : public std::runtime_error {
public:
    cError(std::uint32_t lNumber, std::string sSource, std::string sDescription)
        : std::runtime_error(sDescription),
          mlNumber(lNumber),
          msSource(std::move(sSource)),
          msDescription(std::move(sDescription)) {}

    std::uint32_t Number() const noexcept { return mlNumber; }
    const std::string& Source() const noexcept { return msSource; }
    const std::string& Description() const noexcept { return msDescription; }

private:
    std::uint32_t mlNumber;
    std::string msSource;
    std::string msDescription;
};

}  // namespace nbx
