#pragma once
// The character sets every grammar may use by name ({letter}, {digit}, ...).

#include <string_view>

#include "tools/CharClass.h"

namespace nbx {

class PredefinedSets {
public:
    // The set of that name (compared without regard to letter case), or nullptr.
    static const CharClass* Find(std::string_view name);
};

}  // namespace nbx
