// Built tables driving the real grammar engine: it loads them, agrees with the tables'
// reference interpretation, and sees the symbols and rules the grammar source names.

#include <gtest/gtest.h>

#include "Build.h"
#include "TableRunner.h"
#include "TempFiles.h"
#include "grammar/GrammarParser.h"
#include "grammar/TableFile.h"
#include "tools/TableText.h"

namespace nbx::test {
namespace {

// A small Basic that brings in line continuation, two kinds of line comment and a block comment.
// <Lines> is left-recursive with an empty alternative, so an empty text is a valid program.
// NewLine is a real token here because it ends statements, whereas a line end after an underscore
// belongs to Blank.
const char* const kBasic =
    "%name 'Basic'; %version '2'; %case-sensitive false; %start <Program>;\n"
    "set StrChar = {printable} - [\"];\n"
    "token Identifier = {letter} ({alnum} | '_')*;\n"
    "token Integer = {digit}+ | '&H' {hexdigit}+ | '&O' [0-7]+;\n"
    "token Real = {digit}+ '.' {digit}+ ([e] [+-]? {digit}+)? | {digit}+ [e] [+-]? {digit}+;\n"
    "token String = '\"' ({StrChar} | '\"\"')* '\"';\n"
    "token NewLine = {cr} {lf} | {cr} | {lf};\n"
    "whitespace Blank = [ \\t]+ | [ \\t]* '_' [ \\t]* ({cr} {lf} | {cr} | {lf});\n"
    "comment-line Quote = \"'\";\n"
    "comment-line Rem = 'Rem';\n"
    "comment-start Open = '/*';\n"
    "comment-end Close = '*/';\n"
    "<Program> ::= <Lines>;\n"
    "<Lines> ::= <Lines> <Line> | ;\n"
    "<Line> ::= <Stmt> NewLine | NewLine;\n"
    "<Stmt> ::= 'Dim' Identifier '=' <Expr> | Identifier '=' <Expr> | 'Print' <Expr>\n"
    "         | 'If' <Expr> 'Then' NewLine <Lines> 'End' 'If';\n"
    "<Expr> ::= <Expr> '+' <Term> | <Expr> '&' <Term> | <Term>;\n"
    "<Term> ::= Identifier | Integer | Real | String | '(' <Expr> ')';\n";

// Gives each test the same grammar twice: as tables in memory for the reference runner, and loaded
// from a file by the engine. A difference can therefore also come from writing or loading the
// table file.
class EngineOnBuiltTables : public ::testing::Test {
protected:
    // The file has to be written before the engine loads it. A failed ASSERT here also keeps the
    // test body from running.
    void SetUp() override {
        mTables = MustBuild(kBasic);
        const std::string path = ScratchPath("basic.cgt");
        std::string error;
        ASSERT_TRUE(WriteTableFile(mTables, path, error)) << error;
        ASSERT_TRUE(mEngine.LoadCompiledGrammar(path));
    }

    // The engine's tree in the reference runner's notation, or the first error it reports.
    std::string EngineTree(const std::string& text) {
        mEngine.OpenTextString(text);
        // Keeps levels with a single child, such as <Expr>(<Term>(1.5)), which the expected trees
        // contain.
        mEngine.SetTrimReductions(false);
        // Token and reduction messages fall to the default branch and continue the loop. The bound
        // turns a parse that does not finish into "no end" instead of a hang.
        for (int guard = 0; guard < 100000; ++guard) {
            switch (mEngine.Parse()) {
                case GrammarParser::MessageAccept: return Show(mEngine.CurrentReduction());
                case GrammarParser::MessageSyntaxError: return "syntax error at '" + mEngine.CurrentToken()->DataText() + "'";
                case GrammarParser::MessageLexicalError: return "lexical error at '" + mEngine.CurrentToken()->DataText() + "'";
                case GrammarParser::MessageCommentError: return "comment error";
                case GrammarParser::MessageNotLoadedError:
                case GrammarParser::MessageInternalError: return "internal error";
                default: break;
            }
        }
        return "no end";
    }

    static std::string Show(const std::shared_ptr<ParseObject>& object) {
        const auto r = std::dynamic_pointer_cast<Reduction>(object);
        // Covers a null object as well as one that is not a Reduction, since the cast gives null
        // for both.
        if (!r) return "?";
        std::string out = "<" + r->ParentRule()->RuleNonterminal()->Name() + ">(";
        for (std::int16_t i = 0; i < r->TokenCount(); ++i) {
            const auto& child = r->Tokens(i);
            // A child with a data object is a subtree and is shown recursively; one without is a
            // leaf and gives its text. A rule with no symbols therefore prints as <Lines>().
            out += (i == 0 ? "" : " ") + (child->DataObject() ? Show(child->DataObject()) : child->DataText());
        }
        return out + ")";
    }

    GrammarTables mTables;
    GrammarParser mEngine;
};

TEST_F(EngineOnBuiltTables, AgreesWithTheReferenceInterpretationOfTheTables) {
    const char* texts[] = {
        "Dim x = 1 + 2\r\nPrint x & \"a\"\"b\"\r\n",
        "DIM Total = &HFF + &o17 + 1.5E3 + 2e-4\r\n",
        "If (a) Then\r\n  b = 1\r\nEnd If\r\n",
        "\r\n\r\nprint 1\n",
        "Print 1 + _\r\n  2\r\n",                 // a continued line
        "x = 1 ' the rest is a comment\r\n",
        "Rem a remark line\r\nRemark = 2\r\n",       // Rem alone starts a comment; Remark is a name
        "x = /* a /* nested */ comment */ 3\r\n",
        "Print 1 +\r\n",
        "Print 1 ? 2\r\n",
        "x = 1 /* never closed\r\n",
        "Dim = 4\r\n",
        "",
    };
    // Failing texts are compared too, so both sides must stop at the same token with the same
    // wording. Print 1 ? 2 fails in the scanner, since no terminal starts with a question mark,
    // and Dim = 4 in the parser.
    for (const char* text : texts) {
        const std::string engine = EngineTree(text);
        EXPECT_EQ(engine, ParseTree(mTables, text)) << "text: " << text;
    }
    // A tree written out by hand, which would still catch a mistake that the engine and the
    // reference runner had in common.
    EXPECT_EQ(EngineTree("Print 1.5\r\n"),
              "<Program>(<Lines>(<Lines>() <Line>(<Stmt>(Print <Expr>(<Term>(1.5))) \r\n)))");
}

TEST_F(EngineOnBuiltTables, SeesTheParametersSymbolsAndRulesOfTheSource) {
    EXPECT_EQ(mEngine.Parameter("Name"), "Basic");
    EXPECT_EQ(mEngine.Parameter("Version"), "2");
    // The start symbol is stored without its angle brackets.
    EXPECT_EQ(mEngine.Parameter("Start Symbol"), "Program");
    // Symbols and rules are compared by index, so their order in the file counts as well as their
    // content.
    ASSERT_EQ(mEngine.SymbolTableCount(), static_cast<std::int16_t>(mTables.symbols.size()));
    for (std::int16_t i = 0; i < mEngine.SymbolTableCount(); ++i) {
        const auto s = mEngine.SymbolTableEntry(i);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Name(), mTables.symbols[static_cast<std::size_t>(i)].name);
        EXPECT_EQ(s->Kind(), mTables.symbols[static_cast<std::size_t>(i)].kind);
    }
    ASSERT_EQ(mEngine.RuleTableCount(), static_cast<std::int16_t>(mTables.rules.size()));
    for (std::int16_t i = 0; i < mEngine.RuleTableCount(); ++i)
        EXPECT_EQ(mEngine.RuleTableEntry(i)->Text(), TableText::RuleText(mTables, i));
    // Rules count from 0 in source order, one for each alternative: <Program> is 0, <Lines> has 1
    // and 2, <Line> has 3 and 4, and the first <Stmt> is 5.
    EXPECT_EQ(TableText::RuleText(mTables, 5), "<Stmt> ::= Dim Identifier = <Expr>");
    EXPECT_EQ(TableText::RuleText(mTables, 2), "<Lines> ::= ");
}

TEST_F(EngineOnBuiltTables, ExpectedTokensAfterASyntaxErrorAreTheStatesTerminals) {
    // The line end comes where an <Expr> has to begin.
    mEngine.OpenTextString("Dim x =\r\n");
    std::int32_t message = 0;
    // Accept or another error fails the test at once, so the loop cannot run on past the end of
    // the parse.
    while ((message = mEngine.Parse()) != GrammarParser::MessageSyntaxError)
        ASSERT_TRUE(message == GrammarParser::MessageTokenRead || message == GrammarParser::MessageReduction) << message;
    std::string expected;
    for (std::int16_t i = 0; i < mEngine.TokenCount(); ++i) expected += mEngine.Tokens(i)->Name() + " ";
    // These are the terminals that can start a <Term>. The trailing space comes from the loop,
    // which adds one after each name.
    EXPECT_EQ(expected, "Identifier Integer Real String ( ");
}

}  // namespace
}  // namespace nbx::test
