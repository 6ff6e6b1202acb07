#pragma once
// Extra facts and advice for the classic mistakes, shown by the front ends as a
// line of their own under the unchanged error text:
//  - a Function that calls itself in an expression (compile error 7): inside a
//    Function its name is the result variable; the hint shows the Sub form;
//  - an undefined name (compile error 6): the name, and the nearest declared one;
//  - a type mismatch at run time: both type names, and cstr / clng.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

class cSymbTable;

struct tCompileErrorFacts {
    std::int32_t iNumber = 0;  // 0: the line is no compile error with a position
    std::int32_t lLine = 0;
    std::int32_t lCol = 0;
    std::string sName;     // the name the error is about, when one is known
    std::string sNearest;  // for an undefined name: the nearest declared name
    std::string sHint;     // "" when there is no advice
};

// Reads a compile error line ("Compiler Error: (6) Variable/Function Not Defined
// Line: 3 Col: 9", with or without the prefix) against the program text and the
// names the compilation had declared (pSymbols may be null).
tCompileErrorFacts ExplainCompileError(std::string_view sError, std::string_view sSource, const cSymbTable* pSymbols);

// The advice for a type mismatch between the two types (names as TypeName gives).
std::string TypeMismatchHint(const std::string& sLeft, const std::string& sRight);

// Of tNames, the one nearest to sName by edit distance, letter case aside (of
// names equally near, the first in tNames: the one declared first); "" when none
// is near enough to be a likely typing mistake.
std::string NearestName(std::string_view sName, const std::vector<std::string>& tNames);

// Every name declared in pSymbols and in each procedure's own scope.
std::vector<std::string> DeclaredNames(const cSymbTable& oSymbols);

}  // namespace nbx
