// The editor's facts of a program, read from the engine's tokens: which
// declaration each name means, scopes, completion, hover, colours, the places
// diagnostics are marked, and a procedure's listing; checked against the
// compiler's own symbol tables on the examples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "common/Host.h"
#include "common/TextFile.h"
#include "compiler/cProgram.h"
#include "compiler/cSymbTable.h"
#include "grammar/GrammarParser.h"
#include "grammar/Symbol.h"
#include "grammar/TableFile.h"
#include "inspect/Diagnostics.h"
#include "inspect/Hints.h"
#include "inspect/LanguageFacts.h"

using namespace nbx;

namespace {

// Builds a cLanguageFacts from the tokens of a source text through Facts and asks it about
// positions in that text: the declaration a name means, completions, hover, colours and marks for
// errors. Most cases share kProgram, so its line and column positions are part of the
// expectations, and a line put into it moves them. Where the compiler can decide, a cProgram
// compiles the same or a like text, and its log, symbol table or byte code is held against the
// facts. The parser is made at the first call of Parser and serves both the facts and the compiler
// from then on.
GrammarParser& Parser() {
    static GrammarParser* p = [] {
        // The parser is held by a pointer and not deleted, so no destructor runs for it at the end
        // of the process. A failed load is recorded with ADD_FAILURE, since an ASSERT returns
        // without a value and cannot stand in a function that returns one; the failure shows in
        // the test that asks first.
        auto* o = new GrammarParser();
        if (!o->LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt")) ADD_FAILURE() << "no table";
        return o;
    }();
    return *p;
}

// The facts come from the tokens alone and need no successful compile, which is why text with
// errors in it can still be asked about.
cLanguageFacts Facts(std::string_view sText) { return cLanguageFacts(TokenizeForView(Parser(), sText)); }

// Names, scopes and hiding, all in one program.
const char* const kProgram =
    "Dim total = 1, count\n"             // 1
    "Const Limit = 10\n"                 // 2
    "Sub Show(ByVal label, value)\n"     // 3
    "    Dim total\n"                    // 4
    "    total = label\n"                // 5
    "    print(value & Limit)\n"         // 6
    "End Sub\n"                          // 7
    "Function Twice(n)\n"                // 8
    "    Twice = n * 2\n"                // 9
    "End Function\n"                     // 10
    "Show(later, Twice(count))\n"        // 11
    "Dim later\n"                        // 12
    "label = TOTAL\n";                   // 13

// A position in kProgram and the declaration expected there. Lines and columns count from 1: in
// "Dim total" the name starts at column 5. When sName is empty, the fields after it are not looked
// at.
struct tResolveCase {
    std::int32_t lLine, lCol;
    const char* sName;  // the declaration meant; "" for none in scope
    eNameKind eKind;
    std::int32_t lDeclLine;  // 0 for a built-in
    bool bLocal;
};

class Resolve : public ::testing::TestWithParam<tResolveCase> {};

TEST_P(Resolve, EachNameMeansTheDeclarationTheCompilerWouldTake) {
    const tResolveCase& c = GetParam();
    const cLanguageFacts o = Facts(kProgram);
    const tNameUse* pUse = o.UseAt(c.lLine, c.lCol);
    // A name without a declaration still has a use, so null is wrong even for the cases that
    // expect no declaration; those are told by the index -1.
    ASSERT_NE(pUse, nullptr);
    if (*c.sName == 0) {
        EXPECT_EQ(pUse->lDeclaration, -1);
        return;
    }
    // This must come before the index below: -1 cast to size_t would be a huge number.
    ASSERT_GE(pUse->lDeclaration, 0);
    const tNameDeclaration& d = o.Declarations()[static_cast<std::size_t>(pUse->lDeclaration)];
    EXPECT_EQ(d.sName, c.sName);
    EXPECT_EQ(d.eKind, c.eKind);
    EXPECT_EQ(d.oSpan.StartLine, c.lDeclLine);
    // A declaration is local when it belongs to a procedure. Procedures themselves and built-ins
    // have no procedure around them and count as global.
    EXPECT_EQ(d.lProcedure >= 0, c.bLocal);
}

INSTANTIATE_TEST_SUITE_P(
    Program, Resolve,
    ::testing::Values(tResolveCase{1, 5, "total", eNameKind::Variable, 1, false},    // its declaration
                      tResolveCase{5, 5, "total", eNameKind::Variable, 4, true},     // the local hides it
                      tResolveCase{5, 13, "label", eNameKind::Parameter, 3, true},   // a parameter
                      tResolveCase{6, 5, "print", eNameKind::BuiltinSub, 0, false},  // a built-in
                      tResolveCase{6, 20, "Limit", eNameKind::Constant, 2, false},   // a global constant inside
                      tResolveCase{9, 5, "Twice", eNameKind::Function, 8, false},    // its own name: the Function
                      tResolveCase{11, 6, "", eNameKind::Variable, 0, false},        // used above its declaration
                      tResolveCase{11, 13, "Twice", eNameKind::Function, 8, false},  // a call
                      tResolveCase{11, 19, "count", eNameKind::Variable, 1, false},  // the second of a line
                      tResolveCase{13, 1, "", eNameKind::Variable, 0, false},        // a parameter outside
                      tResolveCase{13, 9, "total", eNameKind::Variable, 1, false},   // letter case aside
                      tResolveCase{13, 14, "total", eNameKind::Variable, 1, false})); // just behind the name

// A call statement reaches the global procedure even where a local has its name,
// as the compiler resolves it; in an expression the local wins.
TEST(LanguageFacts, ACallStatementReachesTheGlobalProcedure) {
    const cLanguageFacts o = Facts("Sub P()\n  Dim print\n  print(1)\n  If True Then print(2) Else print(3)\n"
                                   "  print = cstr(print)\nEnd Sub\n");
    // A position without a use or without a declaration gives "none", so a miss shows up as a
    // readable difference instead of a bad index.
    auto kind = [&](std::int32_t lLine, std::int32_t lCol) {
        const tNameUse* p = o.UseAt(lLine, lCol);
        if (!p || p->lDeclaration < 0) return std::string("none");
        return NameKindText(o.Declarations()[static_cast<std::size_t>(p->lDeclaration)].eKind);
    };
    EXPECT_EQ(kind(3, 3), "built-in Sub");
    EXPECT_EQ(kind(4, 16), "built-in Sub");
    EXPECT_EQ(kind(4, 30), "built-in Sub");
    EXPECT_EQ(kind(5, 3), "variable");   // assigned: the local
    // The name starts at column 16, so column 19 is inside it. It stands in the argument of cstr,
    // and being followed by a parenthesis does not make it a call.
    EXPECT_EQ(kind(5, 19), "variable");  // in an expression: the local
    // The compiler agrees: the call statements compile, the local is assigned.
    cProgram oCompiler(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
    LineList lst;
    // The text differs from the one above: it assigns a plain number and calls P at the end. On
    // failure the first line of the log is shown, if there is one.
    EXPECT_TRUE(oCompiler.Compile("Sub P()\n  Dim print\n  print(1)\n  print = 2\nEnd Sub\nP()\n", lst))
        << (lst.Lines().empty() ? "" : lst.Lines()[0]);
}

TEST(LanguageFacts, ReferencesAreTheUsesOfOneDeclarationOnly) {
    const cLanguageFacts o = Facts(kProgram);
    const tNameUse* pGlobal = o.UseAt(1, 5);
    ASSERT_NE(pGlobal, nullptr);
    std::vector<std::int32_t> tLines;
    for (const SourceSpan& s : o.References(pGlobal->lDeclaration, true)) tLines.push_back(s.StartLine);
    EXPECT_EQ(tLines, (std::vector<std::int32_t>{1, 13}));  // not the local total of lines 4 and 5
    EXPECT_EQ(o.References(pGlobal->lDeclaration, false).size(), 1u);
    const tNameUse* pTwice = o.UseAt(8, 10);
    ASSERT_NE(pTwice, nullptr);
    tLines.clear();
    for (const SourceSpan& s : o.References(pTwice->lDeclaration, false)) tLines.push_back(s.StartLine);
    EXPECT_EQ(tLines, (std::vector<std::int32_t>{9, 11}));
}

TEST(LanguageFacts, ProceduresSpanFromHeaderToTheirEndLine) {
    const cLanguageFacts o = Facts(kProgram);
    ASSERT_EQ(o.Procedures().size(), 2u);
    const tProcedureFacts& p = o.Procedures()[0];
    EXPECT_EQ(o.Declarations()[static_cast<std::size_t>(p.lDeclaration)].sName, "Show");
    // The end column is the one behind the last character: "End Sub" has 7 characters, so the span
    // ends at column 8.
    EXPECT_EQ(p.oWhole, (SourceSpan{3, 1, 7, 8}));
    EXPECT_EQ(o.Declarations()[static_cast<std::size_t>(p.lDeclaration)].sDeclaration, "Sub Show(ByVal label, value)");
    // The result is an index into Procedures, 1 for the second one, found without regard to letter
    // case. The built-in print has a declaration but no body in the program, so it gives -1 like
    // an unknown name.
    EXPECT_EQ(o.ProcedureNamed("TWICE"), 1);
    EXPECT_EQ(o.ProcedureNamed("print"), -1);
}

TEST(LanguageFacts, CompletionOffersWhatIsInScopeThere) {
    const cLanguageFacts o = Facts(kProgram);
    // Gathers the offers by label. Should a label be offered twice, the later detail would replace
    // the earlier one, so a global total given after the local one would show up in the comparison
    // below.
    auto labels = [&](std::int32_t lLine, std::int32_t lCol) {
        std::map<std::string, std::string> t;
        for (const tCompletion& c : o.CompletionsAt(lLine, lCol)) t[c.sLabel] = c.sDetail;
        return t;
    };
    const auto tInShow = labels(5, 5);
    EXPECT_EQ(tInShow.at("total"), "Dim total");  // the local, not the global
    EXPECT_TRUE(tInShow.count("label") && tInShow.count("Show") && tInShow.count("Limit") && tInShow.count("cstr"));
    EXPECT_FALSE(tInShow.count("Twice"));  // declared below
    EXPECT_FALSE(tInShow.count("later"));
    EXPECT_EQ(tInShow.at("While"), "keyword");
    const auto tAtEnd = labels(13, 1);
    // The detail is the whole declaring statement, with the other names it declares. At this place
    // the global total is meant again, as the local one ends with Show.
    EXPECT_EQ(tAtEnd.at("total"), "Dim total = 1, count");
    EXPECT_TRUE(tAtEnd.count("later") && tAtEnd.count("Twice"));
    EXPECT_FALSE(tAtEnd.count("label"));  // Show's parameter
}

// A position and the pieces its hover text must contain. Their order and the text between them are
// not tested, so the layout of a hover can change without touching the table.
struct tHoverCase {
    std::int32_t lLine, lCol;
    std::vector<const char*> tHas;  // empty: no hover
};

class Hover : public ::testing::TestWithParam<tHoverCase> {};

TEST_P(Hover, ShowsDeclarationKindOrMeaning) {
    const tHoverCase& c = GetParam();
    const std::string s = Facts(kProgram).HoverAt(c.lLine, c.lCol);
    // An empty list asks for an empty hover; without this branch such a case would test nothing,
    // because the loop below has no pieces to look for.
    if (c.tHas.empty()) {
        EXPECT_EQ(s, "");
    }
    for (const char* sPart : c.tHas) EXPECT_NE(s.find(sPart), std::string::npos) << sPart << " in: " << s;
}

INSTANTIATE_TEST_SUITE_P(
    Program, Hover,
    ::testing::Values(tHoverCase{5, 5, {"Dim total", "variable `total`, local to Sub Show", "line 4"}},
                      tHoverCase{5, 13, {"parameter `label` of Sub Show"}},
                      tHoverCase{11, 20, {"Dim total = 1, count", "variable `count`, global", "line 1"}},
                      tHoverCase{6, 6, {"Sub print(value)", "built-in Sub", "output"}},
                      tHoverCase{9, 6, {"Function Twice(n)", "its result"}},
                      tHoverCase{11, 7, {"`later`: no declaration"}},
                      tHoverCase{1, 2, {"**Dim** (keyword)", "Declares variables"}},
                      tHoverCase{7, 6, {"**Sub** (keyword)"}},
                      tHoverCase{1, 12, {}}));  // a literal

TEST(LanguageFacts, EveryKeywordOfTheGrammarHasAMeaning) {
    GrammarTables oTables;
    std::string sError;
    ASSERT_TRUE(ReadTableFile(NBX_TEST_DATA_DIR "/nbx.cgt", oTables, sError)) << sError;
    std::set<std::string> tWords;
    for (const auto& o : oTables.symbols) {
        // Keeps the terminals whose name starts with a letter, which leaves out operators and
        // punctuation.
        if (o.kind != kSymbolTerminal || o.name.empty() || !std::isalpha(static_cast<unsigned char>(o.name[0])))
            continue;
        // These names start with a letter too, but they stand for kinds of tokens, not for words
        // of the language. A new terminal of that sort has to be added here, or the test asks for
        // its meaning.
        if (o.name == "Identifier" || o.name == "String" || o.name == "NewLine" || o.name == "Integer" ||
            o.name == "HexInteger" || o.name == "OctInteger" || o.name == "Real")
            continue;
        tWords.insert(o.name);
        EXPECT_NE(KeywordMeaning(o.name), "") << o.name;
    }
    // A lower bound, so that the test cannot pass because the filters above let almost nothing
    // through.
    EXPECT_GE(tWords.size(), 25u);
    // The other direction: a keyword offered by the facts must be a word of the grammar. Rem is
    // let through without being one, as it starts a comment that is coloured as a whole.
    for (std::string_view s : LanguageKeywords())
        EXPECT_TRUE(tWords.count(std::string(s)) || s == "Rem") << s << " is no word of the grammar";
}

TEST(LanguageFacts, RoleTokensColourByTheEnginesCut) {
    const cLanguageFacts o = Facts("Dim s = \"a\" ' note\nIf s <> 1.5 Then print(s)\nRem end\n");
    using R = eTokenRole;
    const std::vector<tRoleToken> tWant = {
        {1, 1, 3, R::Keyword},  {1, 5, 1, R::Variable},  {1, 7, 1, R::Operator}, {1, 9, 3, R::String},
        {1, 13, 6, R::Comment}, {2, 1, 2, R::Keyword},   {2, 4, 1, R::Variable}, {2, 6, 2, R::Operator},
        {2, 9, 3, R::Number},   {2, 13, 4, R::Keyword},  {2, 18, 5, R::Function}, {2, 24, 1, R::Variable},
        {3, 1, 7, R::Comment},
    };
    EXPECT_EQ(o.RoleTokens(), tWant);
    // A name declared nowhere that is called still colours as a procedure.
    const std::vector<tRoleToken> tCall = Facts("nothing(1)\n").RoleTokens();
    ASSERT_FALSE(tCall.empty());
    EXPECT_EQ(tCall[0].eRole, R::Function);
}

TEST(LanguageFacts, NamesAboveASyntaxErrorAreStillKnown) {
    const cLanguageFacts o = Facts("Dim a\nSub P(x)\n  a = x +\nEnd Sub\nP(a)\n");
    const tNameUse* pUse = o.UseAt(5, 3);
    ASSERT_NE(pUse, nullptr);
    ASSERT_GE(pUse->lDeclaration, 0);
    EXPECT_EQ(o.Declarations()[static_cast<std::size_t>(pUse->lDeclaration)].oSpan.StartLine, 1);
    ASSERT_EQ(o.Procedures().size(), 1u);
    EXPECT_EQ(o.Procedures()[0].oWhole.EndLine, 4);
}

// A source that does not compile and the span to mark, as start line, start column, end line and
// end column, the last one behind the marked text: yy covers columns 7 and 8 and gives 7 to 9.
struct tMarkCase {
    const char* sName;
    const char* sSource;
    SourceSpan oWant;
};

class DiagnosticMark : public ::testing::TestWithParam<tMarkCase> {};

TEST_P(DiagnosticMark, MarksTheWordTheErrorIsAbout) {
    const tMarkCase& c = GetParam();
    cProgram oCompiler(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
    LineList lst;
    // The log and the symbol table read below are those of this failed compile, so it has to run
    // first, and a source that compiles would leave nothing to mark.
    ASSERT_FALSE(oCompiler.Compile(c.sSource, lst));
    const auto tDiagnostics = DiagnosticsOf(lst.Lines(), c.sSource, oCompiler.GetSymbTable().get());
    ASSERT_FALSE(tDiagnostics.empty());
    // Just the first diagnostic is tested. Its text is added to the message, because a wrong mark
    // often goes with a message other than the one expected.
    EXPECT_EQ(Facts(c.sSource).DiagnosticSpan(tDiagnostics[0], c.sSource), c.oWant) << tDiagnostics[0].sText;
}

// In the syntax case the mark is on the plus sign at column 11: the initial value of a Dim ends
// after the first 1, and the operator is the first token that does not fit.
INSTANTIATE_TEST_SUITE_P(
    Errors, DiagnosticMark,
    ::testing::Values(tMarkCase{"UndefinedName", "Dim x\nprint(yy)\n", {2, 7, 2, 9}},
                      tMarkCase{"Lexical", "Dim x\nx = 1 $ 2\n", {2, 7, 2, 8}},
                      tMarkCase{"Syntax", "Dim x = 1 + 1\n", {1, 11, 1, 12}}),
    [](const auto& i) { return std::string(i.param.sName); });

TEST(LanguageFacts, ProcedureListingRunsFromEntryToReturn) {
    const std::string sSource = ReadTextFile(NBX_TEST_EXAMPLES_DIR "/procedures.vb");
    cProgram oCompiler(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
    LineList lst;
    // The byte code, symbol table and source map are fetched below, after this compile has
    // succeeded.
    ASSERT_TRUE(oCompiler.Compile(sSource, lst));
    const std::string s = ProcedureListing(*oCompiler.GetByteCode(), *oCompiler.GetSymbTable(),
                                           oCompiler.GetSourceMap().get(), "addup");
    EXPECT_NE(s.find("INDATA"), std::string::npos) << s;
    EXPECT_NE(s.find("local"), std::string::npos) << s;
    // First and last place agree when the word occurs once, but also when it does not occur at
    // all; the next check rules that out.
    EXPECT_EQ(s.find("IRETURN"), s.rfind("IRETURN"));  // one procedure only
    EXPECT_NE(s.find("IRETURN    ' line 18\n"), std::string::npos) << s;
    EXPECT_NE(s.find("' line 14"), std::string::npos);
    // The newline in the searched text keeps a line such as 80 from matching.
    EXPECT_EQ(s.find("' line 8\n"), std::string::npos);  // Show's body is not in it
    // A name that is no procedure of the program, here total and the built-in print, gives an
    // empty listing. The source map is optional in the call and is left out as null.
    EXPECT_EQ(ProcedureListing(*oCompiler.GetByteCode(), *oCompiler.GetSymbTable(), nullptr, "total"), "");
    EXPECT_EQ(ProcedureListing(*oCompiler.GetByteCode(), *oCompiler.GetSymbTable(), nullptr, "print"), "");
}

// The facts declare exactly the names the compiler declares, on every example
// that compiles.
TEST(LanguageFacts, DeclareWhatTheCompilerDeclaresOnTheExamples) {
    int iChecked = 0;
    // The iterator does not go into subdirectories, so programs kept below the examples directory
    // are not part of this comparison.
    for (const auto& e : std::filesystem::directory_iterator(NBX_TEST_EXAMPLES_DIR)) {
        if (e.path().extension() != ".vb") continue;
        const std::string sSource = ReadTextFile(e.path().string());
        cProgram oCompiler(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
        LineList lst;
        // An example that does not compile has no complete set of names to compare with and is
        // passed over without being counted.
        if (!oCompiler.Compile(sSource, lst)) continue;
        std::multiset<std::string> tCompiler, tFacts;
        for (const std::string& s : DeclaredNames(*oCompiler.GetSymbTable())) tCompiler.insert(LowerName(s));
        const cLanguageFacts o = Facts(sSource);
        for (const tNameDeclaration& d : o.Declarations()) {
            tFacts.insert(LowerName(d.sName));
            // A Function's scope holds its result variable under its own name.
            if (d.eKind == eNameKind::Function) tFacts.insert(LowerName(d.sName));
            // A built-in's parameter lives in the library's scope of it: "Function clng(value)".
            if (d.eKind == eNameKind::BuiltinFunction || d.eKind == eNameKind::BuiltinSub) {
                // Takes what stands between the parentheses. In "Function clng(value)" the
                // parenthesis is at index 13 and the length is 20, so 20 - 13 - 2 = 5 characters
                // from index 14 give "value". The text is inserted as one name, which suits a
                // built-in of one parameter; with empty parentheses nothing is added.
                const auto lOpen = d.sDeclaration.find('(');
                const std::string sParam = d.sDeclaration.substr(lOpen + 1, d.sDeclaration.size() - lOpen - 2);
                if (!sParam.empty()) tFacts.insert(sParam);
            }
        }
        // Compared as sets, so it does not matter how often a name is declared: a global and a
        // local of the same name count as one on both sides. What is tested is that neither side
        // knows a name the other lacks.
        std::set<std::string> tA(tCompiler.begin(), tCompiler.end()), tB(tFacts.begin(), tFacts.end());
        EXPECT_EQ(tA, tB) << e.path();
        // The program compiles, so each use in it must have found a declaration; -1 would mean
        // that the facts and the compiler disagree on a scope.
        for (const tNameUse& u : o.Uses()) EXPECT_GE(u.lDeclaration, 0) << e.path() << " line " << u.oSpan.StartLine;
        ++iChecked;
    }
    // Makes sure the loop did compare something; with a wrong directory or failing compiles the
    // test would otherwise pass empty.
    EXPECT_GE(iChecked, 5);
}

}  // namespace

namespace {

// A program as it is typed, one character more each time: every prefix has facts
// that hold together (roles in text order without overlap, each name meaning a
// declaration in range or none, a mark inside the text for its first diagnostic),
// and a hover, completion and definition anywhere in it answer without fault.
TEST(LanguageFacts, EveryPrefixOfAProgramBeingTypedHoldsTogether) {
    const std::string sSource = ReadTextFile(NBX_TEST_EXAMPLES_DIR "/procedures.vb");
    // One compiler serves the whole loop, so a Compile must not be disturbed by what the prefix
    // before it left behind, failed or not.
    cProgram oCompiler(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
    std::size_t lWithErrors = 0;
    // Goes in steps of three characters and starts with the empty text, so the facts must cope
    // with no source at all.
    for (std::size_t n = 0; n <= sSource.size(); n += 3) {
        const std::string sText = sSource.substr(0, n);
        const cLanguageFacts o = Facts(sText);
        const std::vector<tRoleToken> tRoles = o.RoleTokens();
        // Starts at 1 because each token is compared with the one before it; lists of no or one
        // token pass through.
        for (std::size_t i = 1; i < tRoles.size(); ++i) {
            const tRoleToken& a = tRoles[i - 1];
            const tRoleToken& b = tRoles[i];
            // Two tokens of a line may touch but not overlap: one at column 1 of length 3 ends
            // before column 4, so the next may start at 4 or later.
            ASSERT_TRUE(a.lLine < b.lLine || (a.lLine == b.lLine && a.lCol + a.lLength <= b.lCol)) << "prefix " << n;
        }
        // The count is cast to a signed type so that -1, a name without a declaration, is less
        // than it and passes; in an unsigned comparison -1 would be the largest number.
        for (const tNameUse& u : o.Uses())
            ASSERT_LT(u.lDeclaration, static_cast<std::int32_t>(o.Declarations().size())) << "prefix " << n;
        for (const tProcedureFacts& p : o.Procedures()) {
            ASSERT_GE(p.lDeclaration, 0);
            // Also holds for a procedure whose End line has not been typed yet: it needs an end
            // that is not before its first token.
            ASSERT_LE(p.lFirstToken, p.lEndToken);
        }
        // Reads the last token without asking whether there is one, so the token list may not be
        // empty, not even for the empty prefix.
        const SourceSpan oEnd = o.Tokens().back().oSpan;
        (void)o.HoverAt(oEnd.StartLine, oEnd.StartColumn);
        // The keywords are offered at any position, so their count is the least that completion
        // may return, even where no name is in scope.
        ASSERT_GE(o.CompletionsAt(oEnd.StartLine, oEnd.StartColumn).size(), LanguageKeywords().size());
        // One column back is the character typed last. The name there may have no declaration, so
        // References is called with -1 as well and has to bear it.
        if (const tNameUse* pUse = o.UseAt(oEnd.StartLine, oEnd.StartColumn - 1)) (void)o.References(pUse->lDeclaration, true);
        LineList lst;
        // A prefix that ends at a complete statement can compile; it has no diagnostic, and the
        // checks below would not apply.
        if (oCompiler.Compile(sText, lst)) continue;
        ++lWithErrors;
        const auto tDiagnostics = DiagnosticsOf(lst.Lines(), sText, oCompiler.GetSymbTable().get());
        ASSERT_FALSE(tDiagnostics.empty());
        const SourceSpan s = o.DiagnosticSpan(tDiagnostics[0], sText);
        EXPECT_GE(s.StartLine, 1);
        // An error at the end of the text is marked on the last token's line at the latest, so an
        // editor is not sent to a line that does not exist.
        EXPECT_LE(s.StartLine, oEnd.EndLine) << "prefix " << n << ": " << tDiagnostics[0].sText;
    }
    // Guards the checks on diagnostics, which are skipped for a prefix that compiles.
    EXPECT_GT(lWithErrors, 50u);  // most prefixes end inside a construct
}

}  // namespace

namespace {

// The keywords whose meanings hover shows are the reference's reserved words.
TEST(LanguageFacts, KeywordsAreTheReferencesReservedWords) {
    const std::string sDoc = ReadTextFile(NBX_TEST_EXAMPLES_DIR "/../docs/language.md");
    const std::size_t lAt = sDoc.find("## Reserved words");
    ASSERT_NE(lAt, std::string::npos);
    // The list is the text from the heading up to the first "They cannot" after it. Should that
    // phrase be gone from the document, the count becomes huge and the text runs to the end, so
    // words in backticks from later sections would join the set.
    const std::string sList = sDoc.substr(lAt, sDoc.find("They cannot", lAt) - lAt);
    std::set<std::string> tReference, tOurs;
    // Reads the backticks in pairs: with `Dim` at the start of the text, i is 0 and j is 4, and
    // the 3 characters between them are the word. Setting i to j makes the search go on behind the
    // closing mark, which would otherwise be taken for an opening one.
    for (std::size_t i = sList.find('`'); i != std::string::npos; i = sList.find('`', i + 1)) {
        const std::size_t j = sList.find('`', i + 1);
        // An opening mark without its partner would give a word that runs to the end of the list,
        // so it stops the test here.
        ASSERT_NE(j, std::string::npos);
        tReference.insert(sList.substr(i + 1, j - i - 1));
        i = j;
    }
    for (std::string_view s : LanguageKeywords()) tOurs.insert(std::string(s));
    // Equality tests both directions and the letter case: a word added to the language has to be
    // added to the reference in the same spelling, and the other way round.
    EXPECT_EQ(tOurs, tReference);
}

}  // namespace
