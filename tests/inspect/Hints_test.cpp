// Facts and advice for the classic mistakes, from real compile errors.

#include <gtest/gtest.h>

#include "InspectFixture.h"
#include "inspect/Hints.h"

using namespace nbx;
using namespace nbx::test;

namespace {

// Compiles small faulty programs and hands the single logged error, the source and the compiler's
// symbol table to ExplainCompileError, then checks the facts and the hint that come back. The
// table at the top checks number, line, names and fragments of the hint; the later tests compare
// whole hints or call NearestName and TypeMismatchHint without compiling. Compile has to run
// first, because the log line and the symbol table come from it. Each case gets its own compiler,
// while the grammar parser is shared.
struct tHintCase {
    const char* sName;
    const char* sSource;
    std::int32_t iNumber;
    std::int32_t lLine;
    const char* sAbout;    // the name the error is about
    const char* sNearest;  // for an undefined name
    // Each fragment must occur somewhere in the hint; an empty list demands an empty hint.
    std::vector<const char*> tHintHas;
};

class CompileHints : public ::testing::TestWithParam<tHintCase> {};

TEST_P(CompileHints, NameTheNameAndAdvise) {
    const tHintCase& c = GetParam();
    cProgram oCompiler(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
    LineList lst;
    ASSERT_FALSE(oCompiler.Compile(c.sSource, lst));
    // Exactly one logged line is required, and the test stops here otherwise, because the next
    // step indexes that line.
    ASSERT_EQ(lst.Lines().size(), 1u);
    const tCompileErrorFacts o = ExplainCompileError(lst.Lines()[0], c.sSource, oCompiler.GetSymbTable().get());
    EXPECT_EQ(o.iNumber, c.iNumber) << lst.Lines()[0];
    EXPECT_EQ(o.lLine, c.lLine);
    EXPECT_EQ(o.sName, c.sAbout);
    EXPECT_EQ(o.sNearest, c.sNearest);
    for (const char* s : c.tHintHas) EXPECT_NE(o.sHint.find(s), std::string::npos) << s << " in: " << o.sHint;
    // The loop above passes for whatever hint when the list is empty, so silence has to be checked
    // separately.
    if (c.tHintHas.empty()) {
        EXPECT_EQ(o.sHint, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CompileHints,
    ::testing::Values(
        tHintCase{"TypoInAssignment", "Dim total\ntotl = 1\n", 6, 2, "totl", "total", {"'totl'", "'total'"}},
        tHintCase{"TypoInExpression", "Dim count = 1\nprint(cout + 1)\n", 6, 2, "cout", "count", {"'count'"}},
        tHintCase{"TypoOfAParameter", "Sub Show(ByVal label)\n    print(lable)\nEnd Sub\n", 6, 2, "lable", "label",
                  {"'label'"}},
        tHintCase{"NothingNear", "Dim apple\nprint(zebra)\n", 6, 2, "zebra", "", {"Dim zebra"}},
        tHintCase{"FunctionCallsItself",
                  "Function Fact(ByVal n)\n"
                  "    If n <= 1 Then\n"
                  "        Fact = 1\n"
                  "    Else\n"
                  "        Fact = n * Fact(n - 1)\n"
                  "    End If\n"
                  "End Function\n"
                  "print(Fact(5))\n",
                  7, 5, "Fact", "", {"result variable", "Sub FactStep(ByVal n)", "FactStep(n - 1)", "Fact = result"}},
        // Error 7 for another reason gets no advice about recursion.
        tHintCase{"OtherError", "Dim a\nDim b\nb = a(1)\n", 7, 3, "", "", {}},
        tHintCase{"AssignToConstant", "Const k = 1\nk = 2\n", 1, 2, "", "", {}}),
    [](const auto& i) { return std::string(i.param.sName); });

// The whole hint, word for word, where the hint is easy to get wrong: two declared
// names equally near (the one declared first is named), characters beyond ASCII
// before the name on its line (columns count UTF-16 units, a character of four
// bytes two), and a Function that calls itself declared Public or Private.
std::string RecursionHint(const std::string& f) {
    // Only the function's name varies: for Fact the helper becomes FactStep. The parameter n is
    // fixed text, which fits because the recursive programs here all call theirs n. Spaces and
    // line breaks count, as the comparison is exact.
    return "Inside Function " + f + ", the name " + f + " is its result variable (" + f +
           " = ... sets the result), so " + f +
           "(...) cannot call it again. Let a Sub call itself and keep the result in a global:\n"
           "    Dim result\n"
           "    Sub " + f + "Step(ByVal n)\n"
           "        If n > 1 Then\n"
           "            " + f + "Step(n - 1)\n"
           "        End If\n"
           "    End Sub\n"
           "and end the Function with " + f + " = result.";
}

// Starts directly with the word Function, so a case can put Public or Private in front and still
// have a valid declaration.
const std::string kFactorial =
    "Function Fact(ByVal n)\n"
    "    If n <= 1 Then\n"
    "        Fact = 1\n"
    "    Else\n"
    "        Fact = n * Fact(n - 1)\n"
    "    End If\n"
    "End Function\n"
    "print(Fact(5))\n";

TEST(HintsTest, TheWholeHintForTiesWideCharactersAndAccessWords) {
    const struct {
        const char* sWhat;
        std::string sSource;
        // For caz, both cat and car are one letter away, so declaration order decides; cart and
        // cast need two edits and lose to cat even though it comes last. In the case with é€, totl
        // starts at column 14 in UTF-16 units but at byte 17, so taking the column as a byte
        // offset would cut out the wrong text.
        std::string sHint;
    } tCases[] = {
        {"a tie: the first declared", "Dim cat, car\nprint(caz)\n",
         "The name 'caz' is not declared here. Did you mean 'cat'?"},
        {"a tie the other way round", "Dim car\nDim cat\nprint(caz)\n",
         "The name 'caz' is not declared here. Did you mean 'car'?"},
        {"a tie lost to a nearer name declared later", "Dim cart, cast, cat\nprint(caz)\n",
         "The name 'caz' is not declared here. Did you mean 'cat'?"},
        {"a tie of a global and a parameter", "Dim cat\nSub S(ByVal car)\n  print(caz)\nEnd Sub\n",
         "The name 'caz' is not declared here. Did you mean 'cat'?"},
        {"two-byte and three-byte characters before the name", "Dim total\nprint(\"é€\" & totl)\n",
         "The name 'totl' is not declared here. Did you mean 'total'?"},
        {"a four-byte character before the name", "Dim total\nDim s\ns = \"😀\" & totl\n",
         "The name 'totl' is not declared here. Did you mean 'total'?"},
        {"many of them, and nothing near", "Dim total\nprint(\"Grüße 😀😀 €\" & \"ö\" & zebra + 1)\n",
         "The name 'zebra' is not declared here. Declare it first, for example: Dim zebra"},
        {"recursion inside a plain Function", kFactorial, RecursionHint("Fact")},
        {"recursion inside a Public Function", "Public " + kFactorial, RecursionHint("Fact")},
        {"recursion inside a Private Function", "Private " + kFactorial, RecursionHint("Fact")},
        {"recursion inside a Public Function after a Public Sub",
         "Public Sub Show(ByVal n)\n    print(n)\nEnd Sub\n"
         "Public Function Sum(ByVal n)\n    Sum = 0\n    While n > 0\n        Sum = Sum(n - 1) + n\n"
         "        n = 0\n    Wend\nEnd Function\n",
         RecursionHint("Sum")},
    };
    for (const auto& c : tCases) {
        // A new compiler and log per case keep earlier declarations out of the suggestions and
        // make the count of one line belong to this compile.
        cProgram oCompiler(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
        LineList lst;
        ASSERT_FALSE(oCompiler.Compile(c.sSource, lst)) << c.sWhat;
        ASSERT_EQ(lst.Lines().size(), 1u) << c.sWhat;
        EXPECT_EQ(ExplainCompileError(lst.Lines()[0], c.sSource, oCompiler.GetSymbTable().get()).sHint, c.sHint)
            << c.sWhat << "\n" << lst.Lines()[0];
    }
}

TEST(HintsTest, TypeMismatchNamesBothTypesAndTheConversions) {
    const std::string s = TypeMismatchHint("integer", "string");
    // The types appear in the order they were passed, left operand first.
    EXPECT_NE(s.find("(integer & string)"), std::string::npos) << s;
    EXPECT_NE(s.find("cstr("), std::string::npos) << s;
    EXPECT_NE(s.find("clng("), std::string::npos) << s;
    EXPECT_NE(TypeMismatchHint("string", "boolean").find("condition"), std::string::npos);
}

TEST(HintsTest, NearestNameIgnoresCaseAndFarNames) {
    const std::vector<std::string> t{"Total", "product", "n"};
    // Swapped letters and different case still match, and the result keeps the spelling of the
    // list.
    EXPECT_EQ(NearestName("totla", t), "Total");
    EXPECT_EQ(NearestName("TOTAL", t), "");  // the same name is no suggestion
    // x is a single change away from n, yet for so short a name that is already too far.
    EXPECT_EQ(NearestName("x", t), "");
    EXPECT_EQ(NearestName("prodcut", t), "product");
    // Equally near: the first in the list.
    EXPECT_EQ(NearestName("caz", {"cap", "car", "cat"}), "cap");
    // The same names in reverse order give cat, so position in the list breaks the tie, not the
    // alphabet.
    EXPECT_EQ(NearestName("caz", {"cat", "car", "cap"}), "cat");
    // This message carries a line and a column but no error number, which is reported as 0; the
    // symbol table may be null here.
    EXPECT_EQ(ExplainCompileError("SYNTAX ERROR. Line:2, Column:3.", "a\nb\n", nullptr).iNumber, 0);
}

}  // namespace
