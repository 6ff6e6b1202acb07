// Typical mistakes stop the engine with a lexical or syntax error at the right place,
// offering the words that would have been accepted there.

#include <gtest/gtest.h>

#include <ostream>

#include "DialectParse.h"

namespace nbx::dialect_test {
namespace {

// One faulty text and the stop it must cause. Lines and columns count from 1 and name the start of
// the token the engine could not use: in "x = 1 +" the line break after the plus sign stands at
// column 8.
struct ErrorCase {
    const char* sName;
    const char* sText;
    std::int32_t iMessage;
    std::int32_t lLine;
    std::int32_t lCol;
    const char* sBadToken;
    // Sorted names of the expected tokens; nullptr where the engine reports an error in a
    // state shared by many contexts and the long list says little.
    const char* sExpected;
};

// GoogleTest finds this through the argument's namespace and prints the case name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ErrorCase& tCase, std::ostream* pOut) { *pOut << tCase.sName; }

class Mistake : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Mistake, StopsWhereTheMistakeIs) {
    const ErrorCase& tCase = GetParam();
    ParseResult tResult = ParseText(tCase.sText);
    EXPECT_EQ(tResult.iMessage, tCase.iMessage);
    EXPECT_EQ(tResult.lLine, tCase.lLine);
    EXPECT_EQ(tResult.lCol, tCase.lCol);
    EXPECT_EQ(tResult.sBadToken, tCase.sBadToken);
    // An empty string is still compared, so the lexical cases demand that no expected tokens are
    // offered; nullptr skips the check.
    if (tCase.sExpected != nullptr) {
        EXPECT_EQ(tResult.sExpected, tCase.sExpected);
    }
}

// GoogleTest accepts just letters, digits and underscores here, and the names must differ within
// the suite.
std::string MistakeName(const ::testing::TestParamInfo<ErrorCase>& tInfo) { return tInfo.param.sName; }

constexpr std::int32_t kLexical = GrammarParser::MessageLexicalError;
constexpr std::int32_t kSyntax = GrammarParser::MessageSyntaxError;

const ErrorCase kMistakes[] = {
    {"MissingEndIf", "If x Then\r\n  y = 1\r\n", kSyntax, 4, 1, "",
     "Const Dim Else ElseIf End Identifier If Private Public Reserved Var While"},
    {"MissingWend", "While x\r\n  y = 1", kSyntax, 3, 1, "",
     "Const Dim End Identifier If Private Public Reserved Var Wend While"},
    {"MissingThen", "If a\r\n  b = 1\r\nEnd If", kSyntax, 1, 5, "\r\n", "Then"},
    {"OperandMissing", "x = 1 +\r\n", kSyntax, 1, 8, "\r\n",
     "( + - Empty False HexInteger Identifier Integer OctInteger Real String True"},
    {"ExpressionAsInitialValue", "Dim x = 1 + 1", kSyntax, 1, 11, "+", ", NewLine"},
    {"ProcedureInsideProcedure", "Sub A()\r\n  Sub B()\r\n  End Sub\r\nEnd Sub", kSyntax, 2, 3, "Sub",
     "Const Dim End Identifier If NewLine Private Public Reserved Var While"},
    {"StrayWend", "x = 1\r\nWend", kSyntax, 2, 1, "Wend",
     "Const Dim EOF End Function Identifier If Private Public Reserved Sub Var While"},
    {"CallWithoutParentheses", "print \"x\"", kSyntax, 1, 7, "\"x\"", nullptr},
    {"TwoStatementsOnALine", "x = 1 y = 2", kSyntax, 1, 7, "y", nullptr},
    {"HexLiteralTooLong", "x = &H123456789", kSyntax, 1, 15, "9", nullptr},
    {"SingleLineIfWithBlock", "If a Then While b", kSyntax, 1, 11, "While", "End Identifier NewLine"},
    {"UnknownCharacter", "x = 5 $ 3", kLexical, 1, 7, "$", ""},
    {"UnclosedString", "\r\nx = \"abc", kLexical, 2, 5, "\"", ""},
    {"UnderscoreNotAtLineEnd", "x = 1 _ + 2", kLexical, 1, 7, "_", ""},
};

INSTANTIATE_TEST_SUITE_P(Dialect, Mistake, ::testing::ValuesIn(kMistakes), MistakeName);

}  // namespace
}  // namespace nbx::dialect_test
