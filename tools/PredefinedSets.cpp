/*
 * Looks up character sets by name in a fixed table. Find folds the name to lower case and returns
 * a pointer into the map that Table owns, which callers must not free.
 */
#include "tools/PredefinedSets.h"

#include <map>
#include <string>

namespace nbx {

namespace {

CharClass Ranges(std::initializer_list<CharClass::Range> ranges) {
    CharClass s;
    for (const auto& r : ranges) s.AddRange(r.first, r.second);
    return s;
}

const std::map<std::string, CharClass>& Table() {
    // Built on the first call and kept until the program ends, so the pointers Find returns stay
    // valid.
    static const std::map<std::string, CharClass> table = {
        {"letter", Ranges({{'A', 'Z'}, {'a', 'z'}})},
        {"upper", Ranges({{'A', 'Z'}})},
        {"lower", Ranges({{'a', 'z'}})},
        {"digit", Ranges({{'0', '9'}})},
        {"hexdigit", Ranges({{'0', '9'}, {'A', 'F'}, {'a', 'f'}})},
        {"alnum", Ranges({{'0', '9'}, {'A', 'Z'}, {'a', 'z'}})},
        {"whitespace", Ranges({{0x09, 0x0D}, {0x20, 0x20}, {0xA0, 0xA0}})},
        {"printable", Ranges({{0x20, 0x7E}, {0xA0, 0xFF}})},
        {"any", Ranges({{0x01, 0xFFFF}})},
        {"cr", Ranges({{0x0D, 0x0D}})},
        {"lf", Ranges({{0x0A, 0x0A}})},
        {"tab", Ranges({{0x09, 0x09}})},
        {"space", Ranges({{0x20, 0x20}})},
    };
    return table;
}

}  // namespace

const CharClass* PredefinedSets::Find(std::string_view name) {
    std::string key(name);
    // Folds ASCII letters only: 'L' (76) becomes 'l' (108). Keys in the table must therefore be
    // lower case to be found.
    for (char& c : key) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    const auto& table = Table();
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace nbx
