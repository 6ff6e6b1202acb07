// The tokenizer and the parse driver on tables built from grammar source: message
// order, whitespace and comments, error tokens, longest match, positions, trimming,
// expected tokens and the caller's hooks into the tree.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "ParseTrace.h"
#include "RecordingHost.h"
#include "TempFile.h"
#include "grammar/GrammarTables.h"
#include "grammar/TableFile.h"
#include "tools/GrammarBuilder.h"

namespace nbx {
namespace {

using test::kCalc;
using test::Trace;
using test::TreeText;
using ::testing::StartsWith;


class ParseDriver : public ::testing::Test {
protected:
    void SetUp() override { test::LoadGrammar(p, kCalc); }
    std::string Run(const std::string& sText) {
        p.OpenTextString(sText);
        return Trace(p);
    }
    GrammarParser p;
};

TEST_F(ParseDriver, EveryTokenIsReportedBeforeItIsParsed) {
    EXPECT_EQ(Run("a = 1\r\n"),
              "read Identifier 'a' 1:1 | read = '=' 1:3 | read Number '1' 1:5 | read NewLine '\\r\\n' 1:6 | "
              "reduce <Value> ::= Number 1:6 | read EOF '' 2:1 | "
              "reduce <Line> ::= Identifier = <Expr> NewLine 2:1 | reduce <Lines> ::=  2:1 | "
              "reduce <Lines> ::= <Line> <Lines> 2:1 | accept");
}

TEST_F(ParseDriver, TrimReductionsOffReportsEverySingleNonterminalRule) {
    p.SetTrimReductions(false);
    EXPECT_FALSE(p.TrimReductions());
    EXPECT_EQ(Run("a = 1\r\n"),
              "read Identifier 'a' 1:1 | read = '=' 1:3 | read Number '1' 1:5 | read NewLine '\\r\\n' 1:6 | "
              "reduce <Value> ::= Number 1:6 | reduce <Term> ::= <Value> 1:6 | reduce <Expr> ::= <Term> 1:6 | "
              "read EOF '' 2:1 | reduce <Line> ::= Identifier = <Expr> NewLine 2:1 | reduce <Lines> ::=  2:1 | "
              "reduce <Lines> ::= <Line> <Lines> 2:1 | reduce <Program> ::= <Lines> 2:1 | accept");
    EXPECT_FALSE(p.TrimReductions());  // a new text keeps the setting
}

TEST_F(ParseDriver, TreesWithAndWithoutTrimming) {
    p.OpenTextString("x = 1 + y\r\n");
    ASSERT_THAT(Trace(p), ::testing::EndsWith("accept"));
    EXPECT_EQ(TreeText(p.CurrentReduction()),
              "{<Lines> ::= <Line> <Lines>}[{<Line> ::= Identifier = <Expr> NewLine}['x', '=', "
              "{<Expr> ::= <Expr> '+' <Term>}[{<Value> ::= Number}['1'], '+', {<Value> ::= Identifier}['y']], "
              "'\\r\\n'], {<Lines> ::= }[]]");

    p.SetTrimReductions(false);
    p.OpenTextString("x = 1 + y\r\n");
    Trace(p);
    EXPECT_EQ(TreeText(p.CurrentReduction()),
              "{<Program> ::= <Lines>}[{<Lines> ::= <Line> <Lines>}[{<Line> ::= Identifier = <Expr> NewLine}['x', "
              "'=', {<Expr> ::= <Expr> '+' <Term>}[{<Expr> ::= <Term>}[{<Term> ::= <Value>}[{<Value> ::= Number}"
              "['1']]], '+', {<Term> ::= <Value>}[{<Value> ::= Identifier}['y']]], '\\r\\n'], {<Lines> ::= }[]]]");
    // The root's single child holds the child's reduction.
    const auto pRoot = std::dynamic_pointer_cast<Reduction>(p.CurrentReduction());
    ASSERT_EQ(pRoot->TokenCount(), 1);
    EXPECT_NE(std::dynamic_pointer_cast<Reduction>(pRoot->Tokens(0)->DataObject()), nullptr);
    EXPECT_EQ(pRoot->Tokens(0)->Name(), "Lines");
}

TEST_F(ParseDriver, PassThroughRulesHandTheirChildOnUnreported) {
    // <Expr> ::= <Term> and <Term> ::= <Value> pass their child's object on; the
    // single-symbol <Value> ::= Number has a text child and is still reduced.
    p.SetTrimReductions(false);
    std::vector<bool> tPass(11, false);
    tPass[6] = tPass[7] = tPass[8] = tPass[9] = true;
    p.SetPassThroughRules(tPass);
    EXPECT_EQ(Run("a = 1\r\n"),
              "read Identifier 'a' 1:1 | read = '=' 1:3 | read Number '1' 1:5 | read NewLine '\\r\\n' 1:6 | "
              "reduce <Value> ::= Number 1:6 | read EOF '' 2:1 | reduce <Line> ::= Identifier = <Expr> NewLine 2:1 | "
              "reduce <Lines> ::=  2:1 | reduce <Lines> ::= <Line> <Lines> 2:1 | reduce <Program> ::= <Lines> 2:1 | "
              "accept");
    p.OpenTextString("x = 1 + y\r\n");
    Trace(p);
    // The passed levels are gone; their operands stand where they stood.
    EXPECT_EQ(TreeText(p.CurrentReduction()),
              "{<Program> ::= <Lines>}[{<Lines> ::= <Line> <Lines>}[{<Line> ::= Identifier = <Expr> NewLine}['x', "
              "'=', {<Expr> ::= <Expr> '+' <Term>}[{<Value> ::= Number}['1'], '+', {<Value> ::= Identifier}['y']], "
              "'\\r\\n'], {<Lines> ::= }[]]]");

    // The latest reduction on the look-ahead is known even when it passed through,
    // and forgotten once a token is read.
    p.OpenTextString("a = 1 )");
    ASSERT_THAT(Trace(p), ::testing::EndsWith("reduce <Value> ::= Number 1:7 | syntax ')' 1:7 expects NewLine '+'"));
    ASSERT_NE(p.LastReducedRule(), nullptr);
    EXPECT_EQ(p.LastReducedRule()->Text(), "<Expr> ::= <Term>");
    p.OpenTextString("a = = 1");
    Trace(p);
    EXPECT_EQ(p.LastReducedRule(), nullptr);

    // An empty list turns passing through off again.
    p.SetPassThroughRules({});
    EXPECT_THAT(Run("a = 1\r\n"), ::testing::HasSubstr("reduce <Term> ::= <Value> 1:6 | reduce <Expr> ::= <Term> 1:6"));
}

// The driver remembers where runs of trimmed reductions ended; whatever settings
// came before, a parse must go exactly as on an engine that never parsed before.
TEST_F(ParseDriver, ChangedSettingsParseAsOnAFreshEngine) {
    struct tSettings {
        const char* sName;
        bool bTrim;
        std::vector<int> tPassRules;
    };
    const tSettings aSettings[] = {
        {"trimmed", true, {}},
        {"untrimmed, all links passed", false, {6, 7, 8, 9}},
        {"untrimmed, one link passed", false, {7}},
        {"trimmed, one link passed", true, {7}},
        {"trimmed again", true, {}},
        {"untrimmed", false, {}},
    };
    const std::string sText = "x = 1 + y + (2 + z)\r\ny = x\r\n";
    auto fnRun = [&sText](GrammarParser& oEngine, const tSettings& o) {
        oEngine.SetTrimReductions(o.bTrim);
        std::vector<bool> tPass(11, false);
        for (const int r : o.tPassRules) tPass[static_cast<std::size_t>(r)] = true;
        oEngine.SetPassThroughRules(o.tPassRules.empty() ? std::vector<bool>{} : tPass);
        oEngine.OpenTextString(sText);
        std::string sTrace = Trace(oEngine);
        return sTrace + " | actions " + std::to_string(oEngine.LastAction().Serial) + " | " +
               TreeText(oEngine.CurrentReduction());
    };
    for (const tSettings& o : aSettings) {
        SCOPED_TRACE(o.sName);
        GrammarParser oFresh;
        test::LoadGrammar(oFresh, kCalc);
        EXPECT_EQ(fnRun(p, o), fnRun(oFresh, o));
    }
}

TEST_F(ParseDriver, AcceptAndErrorsRepeatOnTheNextCall) {
    p.OpenTextString("a = 1\r\n");
    Trace(p);
    EXPECT_EQ(p.Parse(), GrammarParser::MessageAccept);
    EXPECT_EQ(p.Parse(), GrammarParser::MessageAccept);

    p.OpenTextString("a = = 1\r\n");
    EXPECT_THAT(Trace(p), StartsWith("read Identifier 'a' 1:1 | read = '=' 1:3 | read = '=' 1:5 | syntax '=' 1:5"));
    EXPECT_EQ(p.Parse(), GrammarParser::MessageSyntaxError);
    EXPECT_EQ(p.CurrentToken()->DataText(), "=");

    p.OpenTextString("a = 1 # 2");
    EXPECT_EQ(Trace(p), "read Identifier 'a' 1:1 | read = '=' 1:3 | read Number '1' 1:5 | read Error '#' 1:7 | "
                        "lexical '#' 1:7");
    EXPECT_EQ(p.Parse(), GrammarParser::MessageLexicalError);
}

TEST_F(ParseDriver, ExpectedTokensAfterASyntaxError) {
    EXPECT_THAT(Run("a = = 1\r\n"), StartsWith("read Identifier 'a' 1:1 | read = '=' 1:3 | read = '=' 1:5 | "
                                                "syntax '=' 1:5 expects"));
    std::multiset<std::string> tExpected;
    for (std::int16_t i = 0; i < p.TokenCount(); ++i) {
        EXPECT_EQ(p.Tokens(i)->DataText(), "");
        EXPECT_FALSE(p.Tokens(i)->DataIsEmpty());  // the empty string, not nothing
        tExpected.insert(p.Tokens(i)->Text());
    }
    EXPECT_EQ(tExpected, (std::multiset<std::string>{"'('", "Identifier", "Number"}));
    EXPECT_EQ(p.Tokens(p.TokenCount()), nullptr);
    EXPECT_EQ(p.Tokens(-1), nullptr);

    // The end of the text where a line end is missing. The state after a number
    // serves every context a number appears in, so ')' is expected too.
    EXPECT_THAT(Run("a = 1"), StartsWith("read Identifier 'a' 1:1 | read = '=' 1:3 | read Number '1' 1:5 | "
                                         "read EOF '' 1:6 | syntax '' 1:6 expects"));
    tExpected.clear();
    for (std::int16_t i = 0; i < p.TokenCount(); ++i) tExpected.insert(p.Tokens(i)->Text());
    EXPECT_EQ(tExpected, (std::multiset<std::string>{"'+'", "')'", "NewLine"}));

    // A token that parses clears the list.
    EXPECT_EQ(p.Parse(), GrammarParser::MessageSyntaxError);
    std::shared_ptr<Symbol> pNewLine;
    for (std::int16_t i = 0; i < p.SymbolTableCount(); ++i) {
        if (p.SymbolTableEntry(i)->Name() == "NewLine") pNewLine = p.SymbolTableEntry(i);
    }
    p.PushInputToken(std::make_shared<Token>(pNewLine, Token::DataValue(std::u16string(u"\r"))));
    EXPECT_EQ(p.CurrentToken()->Name(), "NewLine");
    EXPECT_EQ(Trace(p), "reduce <Value> ::= Number 1:6 | reduce <Line> ::= Identifier = <Expr> NewLine 1:6 | "
                        "reduce <Lines> ::=  1:6 | reduce <Lines> ::= <Line> <Lines> 1:6 | accept");
    EXPECT_EQ(p.TokenCount(), 0);
}

TEST_F(ParseDriver, WhitespaceAndCommentLines) {
    EXPECT_EQ(Run(" \t' note\r\n  a=b\r\n"),
              "line '' note' | read NewLine '\\r\\n' 1:9 | read Identifier 'a' 2:3 | reduce <Line> ::= NewLine 2:3 | "
              "read = '=' 2:4 | read Identifier 'b' 2:5 | read NewLine '\\r\\n' 2:6 | "
              "reduce <Value> ::= Identifier 2:6 | read EOF '' 3:1 | "
              "reduce <Line> ::= Identifier = <Expr> NewLine 3:1 | reduce <Lines> ::=  3:1 | "
              "reduce <Lines> ::= <Line> <Lines> 3:1 | reduce <Lines> ::= <Line> <Lines> 3:1 | accept");
}

// A lone line feed ends a comment line as a carriage return does; the line feed
// stays for the next token.
TEST_F(ParseDriver, CommentLineEndsAtALoneLineFeed) {
    EXPECT_THAT(Run("' note\na=b\n"),
                StartsWith("line '' note' | read NewLine '\\n' 1:7 | read Identifier 'a' 1:7 | "));
}

TEST_F(ParseDriver, CommentLineAtTheEndOfTheTextKeepsItsLastCharacters) {
    // The tokenizer has already looked one character past the quote when the source
    // runs dry; that character still belongs to the comment.
    EXPECT_EQ(Run("a = 1\r\n'x"),
              "read Identifier 'a' 1:1 | read = '=' 1:3 | read Number '1' 1:5 | read NewLine '\\r\\n' 1:6 | "
              "reduce <Value> ::= Number 1:6 | line ''x' | read EOF '' 2:3 | "
              "reduce <Line> ::= Identifier = <Expr> NewLine 2:3 | reduce <Lines> ::=  2:3 | "
              "reduce <Lines> ::= <Line> <Lines> 2:3 | accept");
    EXPECT_EQ(Run("'"), "line ''' | read EOF '' 1:2 | reduce <Lines> ::=  1:2 | accept");
}

// The token stream alone, as the views show it: white space kept, each comment one
// token with all its text, error tokens passed, the end of the text last. The
// positions are those the parse reports for the same tokens.
TEST_F(ParseDriver, ScanAllTokensCutsTheTextAsTheParseDoes) {
    auto scan = [&](const std::string& sText) {
        p.OpenTextString(sText);
        std::string s;
        for (const std::shared_ptr<Token>& t : p.ScanAllTokens())
            s += t->Name() + " '" + test::Visible(t->DataText()) + "' " + std::to_string(t->Line()) + ":" +
                 std::to_string(t->Column()) + " | ";
        return s;
    };
    EXPECT_EQ(scan("a=1 ' note\r\n/* x /* y */ z */b#\r\n"),
              "Identifier 'a' 1:1 | = '=' 1:2 | Number '1' 1:3 | Blank ' ' 1:4 | Quote '' note' 1:5 | "
              "NewLine '\\r\\n' 1:11 | Open '/* x /* y */ z */' 2:1 | Identifier 'b' 2:18 | Error '#' 2:19 | "
              "NewLine '\\r\\n' 2:20 | EOF '' 3:1 | ");
    // A block comment the text never closes runs to its end; the end still follows.
    EXPECT_EQ(scan("a /* b\r\nc"), "Identifier 'a' 1:1 | Blank ' ' 1:2 | Open '/* b\\r\\nc' 1:3 | EOF '' 2:2 | ");
    EXPECT_EQ(scan(""), "EOF '' 1:1 | ");
}

// Tables built in memory load as the file of them does: the same symbols, rules and
// parses; a start symbol outside the symbols fails the load.
TEST(ParseDriverTables, TablesInMemoryLoadAsTheirFile) {
    GrammarTables t;
    std::string sErrors;
    ASSERT_TRUE(BuildGrammarTables(kCalc, t, sErrors)) << sErrors;
    test::TempFile f;
    ASSERT_TRUE(WriteTableFile(t, f.Path(), sErrors)) << sErrors;
    GrammarParser oFromFile, oFromMemory;
    ASSERT_TRUE(oFromFile.LoadCompiledGrammar(f.Path()));
    ASSERT_TRUE(oFromMemory.LoadGrammarTables(t));
    EXPECT_EQ(oFromMemory.Parameter("Name"), "Calc");
    ASSERT_EQ(oFromMemory.SymbolTableCount(), oFromFile.SymbolTableCount());
    for (std::int32_t i = 0; i < oFromFile.SymbolTableCount(); ++i)
        EXPECT_EQ(oFromMemory.SymbolTableEntry(i)->Text(), oFromFile.SymbolTableEntry(i)->Text());
    ASSERT_EQ(oFromMemory.RuleTableCount(), oFromFile.RuleTableCount());
    for (std::int32_t i = 0; i < oFromFile.RuleTableCount(); ++i)
        EXPECT_EQ(oFromMemory.RuleTableEntry(i)->Text(), oFromFile.RuleTableEntry(i)->Text());
    for (const char* sText : {"a = (1 + b)\r\n", "a = 1 +\r\n", "/* x */ a = #"}) {
        oFromFile.OpenTextString(sText);
        oFromMemory.OpenTextString(sText);
        const std::string sTrace = Trace(oFromFile);
        EXPECT_THAT(sTrace, ::testing::HasSubstr("read Identifier 'a' "));
        EXPECT_EQ(Trace(oFromMemory), sTrace) << sText;
    }

    t.startSymbol = static_cast<int>(t.symbols.size());
    EXPECT_FALSE(oFromMemory.LoadGrammarTables(t));
}

TEST_F(ParseDriver, NestedBlockCommentsNeedEveryEnd) {
    EXPECT_THAT(Run("/* a . /* b */ c */x = 1\r\n"),
                StartsWith("block '/* a . /* b */ c */' | read Identifier 'x' 1:20 | read = '=' 1:22 | "));
    EXPECT_EQ(p.CurrentComment(), "/* a . /* b */ c */");
    // A comment over several lines moves the position like any other text.
    EXPECT_THAT(Run("/* a\r\n*/\r\n"), StartsWith("block '/* a\\r\\n*/' | read NewLine '\\r\\n' 2:3 | "));
}

TEST_F(ParseDriver, EndOfInputInsideABlockComment) {
    EXPECT_EQ(Run("a = 1\r\n/* open /* inner */ x"),
              "read Identifier 'a' 1:1 | read = '=' 1:3 | read Number '1' 1:5 | read NewLine '\\r\\n' 1:6 | "
              "reduce <Value> ::= Number 1:6 | comment-error '/* open /* inner */ x'");
    EXPECT_EQ(p.Parse(), GrammarParser::MessageCommentError);
    EXPECT_EQ(p.Parse(), GrammarParser::MessageCommentError);
}

TEST_F(ParseDriver, LongestMatchAndOneCharacterErrorTokens) {
    EXPECT_THAT(Run("a = 1.5\r\n"), StartsWith("read Identifier 'a' 1:1 | read = '=' 1:3 | read Number '1.5' 1:5 | "
                                              "read NewLine '\\r\\n' 1:8 |"));
    // 1.x: no number ends in "1.", so 1 is taken and .x is scanned again.
    EXPECT_EQ(Run("a = 1.x\r\n"),
              "read Identifier 'a' 1:1 | read = '=' 1:3 | read Number '1' 1:5 | read Error '.' 1:6 | "
              "lexical '.' 1:6");
    ASSERT_EQ(p.PopInputToken()->DataText(), ".");
    EXPECT_EQ(Trace(p, 1), "read Identifier 'x' 1:7");
    EXPECT_EQ(Trace(p, 1), "syntax 'x' 1:7 expects NewLine '+' ')'");
    // A character that starts nothing is an error token of exactly that character.
    EXPECT_EQ(Run("##"), "read Error '#' 1:1 | lexical '#' 1:1");
    p.PopInputToken();
    EXPECT_EQ(Trace(p), "read Error '#' 1:2 | lexical '#' 1:2");
}

TEST_F(ParseDriver, LinesAdvanceOnCarriageReturnsOnly) {
    p.OpenTextString("a = 1\n\tb = 2\r\nc = 3\rd=4\r");
    std::string sReads;
    for (int i = 0; i < 100; ++i) {
        const std::int32_t m = p.Parse();
        if (m == GrammarParser::MessageTokenRead) {
            sReads += test::Visible(p.CurrentToken()->DataText()) + "@" + std::to_string(p.CurrentLineNumber()) +
                      ":" + std::to_string(p.CurrentColumnNumber()) + " ";
        }
        if (m != GrammarParser::MessageTokenRead && m != GrammarParser::MessageReduction) break;
    }
    // A lone line feed counts for nothing; a tab is one column.
    EXPECT_EQ(sReads,
              "a@1:1 =@1:3 1@1:5 \\n@1:6 b@1:7 =@1:9 2@1:11 \\r\\n@1:12 c@2:1 =@2:3 3@2:5 \\r@2:6 "
              "d@3:1 =@3:2 4@3:3 \\r@3:4 @4:1 ");
}

TEST_F(ParseDriver, EmptyTextGivesEndOfFileAtTheStart) {
    p.OpenTextString("");
    EXPECT_EQ(p.Parse(), GrammarParser::MessageTokenRead);
    EXPECT_EQ(p.CurrentToken()->Kind(), kSymbolEnd);
    EXPECT_EQ(p.CurrentToken()->DataText(), "");
    EXPECT_FALSE(p.CurrentToken()->DataIsEmpty());
    EXPECT_EQ(p.CurrentLineNumber(), 1);
    EXPECT_EQ(p.CurrentColumnNumber(), 1);
    EXPECT_EQ(Trace(p), "reduce <Lines> ::=  1:1 | accept");
    // The root is the empty rule's reduction.
    const auto pRoot = std::dynamic_pointer_cast<Reduction>(p.CurrentReduction());
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->TokenCount(), 0);
    EXPECT_EQ(pRoot->Tokens(0), nullptr);
}

TEST_F(ParseDriver, TokensLongerThanSixteenBitsAreTakenWhole) {
    const std::string sName(40000, 'x');
    p.OpenTextString("a = " + sName + "\r\n");
    EXPECT_EQ(Trace(p, 3), "read Identifier 'a' 1:1 | read = '=' 1:3 | read Identifier '" + sName + "' 1:5");
    EXPECT_EQ(Trace(p, 1), "read NewLine '\\r\\n' 1:40005");
}

struct Node : ParseObject {
    explicit Node(std::int16_t iRule) : iRule(iRule) {}
    std::int16_t iRule;
};

TEST_F(ParseDriver, CallerNodesReplaceReductionsInTheTree) {
    p.OpenTextString("a = 1 + 2\r\n");
    int iReductions = 0;
    std::int32_t m = 0;
    while ((m = p.Parse()) == GrammarParser::MessageTokenRead || m == GrammarParser::MessageReduction) {
        if (m == GrammarParser::MessageTokenRead) {
            // Nothing was reduced by the step before: reading and writing do nothing.
            EXPECT_EQ(p.CurrentReduction(), nullptr);
            p.SetCurrentReduction(std::make_shared<Node>(-1));
            continue;
        }
        const auto pReduction = std::dynamic_pointer_cast<Reduction>(p.CurrentReduction());
        ASSERT_NE(pReduction, nullptr);
        for (std::int16_t i = 0; i < pReduction->TokenCount(); ++i) {
            const std::shared_ptr<Token>& t = pReduction->Tokens(i);
            if (t->Kind() == kSymbolNonterminal) {
                // Children made earlier carry the caller's node, not the engine's reduction.
                EXPECT_NE(std::dynamic_pointer_cast<Node>(t->DataObject()), nullptr) << pReduction->ParentRule()->Text();
            } else {
                EXPECT_FALSE(t->DataText().empty() && t->Kind() != kSymbolEnd);  // terminals keep their text
            }
        }
        p.SetCurrentReduction(std::make_shared<Node>(pReduction->ParentRule()->TableIndex()));
        ++iReductions;
    }
    EXPECT_EQ(m, GrammarParser::MessageAccept);
    EXPECT_EQ(iReductions, 6);
    const auto pRoot = std::dynamic_pointer_cast<Node>(p.CurrentReduction());
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->iRule, 1);  // <Lines> ::= <Line> <Lines>, relabelled <Program> by trimming
}

TEST_F(ParseDriver, TextSourceAfterAFileSource) {
    test::TempFile f(".txt");
    f.Write({'a', '=', '1', '\r', '\n'});
    EXPECT_TRUE(p.OpenFile(f.Path(), true));
    EXPECT_THAT(Trace(p), StartsWith("read Identifier 'a' 1:1 | read = '=' 1:2 | read Number '1' 1:3 |"));
    EXPECT_EQ(p.Parse(), GrammarParser::MessageAccept);
    p.OpenTextString("b=2\r\n");
    EXPECT_THAT(Trace(p), StartsWith("read Identifier 'b' 1:1 | read = '=' 1:2 | read Number '2' 1:3 |"));
    EXPECT_EQ(p.Parse(), GrammarParser::MessageAccept);
    EXPECT_FALSE(p.OpenFile(::testing::TempDir() + "nbx_missing_dir/x.vb", false));
}

TEST_F(ParseDriver, TokensAcrossTheBlocksTheTextIsTakenIn) {
    // The text comes into the scanner in blocks of some thousands of characters;
    // tokens that straddle them, or are longer than one, come out whole.
    const std::string sLong(10000, 'q');
    std::string sText = sLong + " = 1\r\n";
    for (int i = 0; i < 1500; ++i) sText += "b = " + std::to_string(i) + "\r\n";
    p.OpenTextString(sText);
    std::int32_t lIdentifiers = 0, lNumbers = 0;
    std::string sFirst, sLast;
    for (bool bDone = false; !bDone;) {
        switch (p.Parse()) {
            case GrammarParser::MessageTokenRead: {
                const auto t = p.CurrentToken();
                if (t->Name() == "Identifier") {
                    if (++lIdentifiers == 1) sFirst = t->DataText();
                } else if (t->Name() == "Number") {
                    ++lNumbers;
                    sLast = t->DataText() + " " + std::to_string(p.CurrentLineNumber()) + ":" +
                            std::to_string(p.CurrentColumnNumber());
                }
                break;
            }
            case GrammarParser::MessageReduction: break;
            case GrammarParser::MessageAccept: bDone = true; break;
            default: FAIL() << "unexpected message"; return;
        }
    }
    EXPECT_EQ(sFirst, sLong);
    EXPECT_EQ(lIdentifiers, 1501);
    EXPECT_EQ(lNumbers, 1501);
    EXPECT_EQ(sLast, "1499 1501:5");
}

TEST_F(ParseDriver, ResetStartsOverButDoesNotRewindTheText) {
    p.OpenTextString("a = 1\r\nb = 2\r\n");
    EXPECT_EQ(Trace(p, 2), "read Identifier 'a' 1:1 | read = '=' 1:3");
    p.Reset();
    // The stacks are empty now, without even the start token, and the text goes on
    // after what was already taken: nothing it reads can parse, but nothing breaks.
    EXPECT_EQ(p.CurrentToken(), nullptr);
    EXPECT_EQ(p.CurrentLineNumber(), 1);
    EXPECT_EQ(p.CurrentColumnNumber(), 1);
    EXPECT_THAT(Trace(p), StartsWith("read Number '1' 1:1 | syntax '1' 1:1 expects"));
}

TEST_F(ParseDriver, DeepTreesAreReleasedWithoutRecursion) {
    // <Lines> ::= <Line> <Lines> nests one level per line; tearing such a tree down
    // recursively would overflow the stack.
    std::string sText;
    for (int i = 0; i < 100000; ++i) sText += "a=1\r\n";
    p.SetTrimReductions(false);
    p.OpenTextString(sText);
    std::int32_t m = 0;
    long lReductions = 0;
    while ((m = p.Parse()) == GrammarParser::MessageTokenRead || m == GrammarParser::MessageReduction) {
        lReductions += m == GrammarParser::MessageReduction;
    }
    ASSERT_EQ(m, GrammarParser::MessageAccept);
    EXPECT_EQ(lReductions, 100000 * 5 + 2);
    std::shared_ptr<ParseObject> pRoot = p.CurrentReduction();
    p.OpenTextString("");  // the engine lets go of the tree; the test holds the root
    EXPECT_EQ(pRoot.use_count(), 1);
    pRoot.reset();
    EXPECT_EQ(Trace(p), "read EOF '' 1:1 | reduce <Lines> ::=  1:1 | reduce <Program> ::= <Lines> 1:1 | accept");
}

TEST_F(ParseDriver, EventsArePumpedDuringScanning) {
    test::RecordingHost host;
    p.SetHost(&host);
    p.OpenTextString("abcdefgh = 1\r\n");
    EXPECT_EQ(p.Parse(), GrammarParser::MessageTokenRead);
    EXPECT_GE(host.mlPumps, 8);  // one per DFA step at least
    EXPECT_TRUE(host.mtBoxes.empty());
}


TEST_F(ParseDriver, ALoadedTableReplacesTheScannersRememberedMoves) {
    // Calc reads "a1" as one Identifier; in this grammar letters and digits are
    // separate tokens. The same engine must scan by the table loaded last, for
    // characters it has met before as well as for new ones.
    const char* const kSplit = R"(
%name "Split"; %start <Program>;
token Word = {letter}+;
token Digits = {digit}+;
token NewLine = {cr} {lf};
whitespace Blank = ' '+;
<Program> ::= <Items>;
<Items> ::= <Item> <Items> | ;
<Item> ::= Word | Digits | NewLine;
)";
    // The parse actions too follow the table loaded last: each text is accepted.
    EXPECT_THAT(Run("a1 = 2\r\n"), StartsWith("read Identifier 'a1' 1:1 | read = '=' 1:4 |"));
    EXPECT_THAT(Run("a1 = 2\r\n"), ::testing::EndsWith("| accept"));
    test::LoadGrammar(p, kSplit);
    EXPECT_THAT(Run("a1\r\n"), StartsWith("read Word 'a' 1:1 | read Digits '1' 1:2 |"));
    EXPECT_THAT(Run("a1\r\n"), ::testing::EndsWith("| accept"));
    test::LoadGrammar(p, kCalc);
    EXPECT_THAT(Run("a1 = 2\r\n"), StartsWith("read Identifier 'a1' 1:1 | read = '=' 1:4 |"));
    EXPECT_THAT(Run("a1 = 2\r\n"), ::testing::EndsWith("| accept"));
}

TEST_F(ParseDriver, CharactersBeyondAsciiFollowTheSameEdges) {
    // Moves on ASCII characters are remembered; others take the edge search every
    // time. A set that mixes both must give the same tokens either way round.
    test::LoadGrammar(p, R"(
%name "Mixed"; %start <Program>;
token Word = [e\u00e9]+;
token Other = [x\u00e8];
token NewLine = {cr} {lf};
<Program> ::= <Items>;
<Items> ::= <Item> <Items> | ;
<Item> ::= Word | Other | NewLine;
)");
    const std::string sE = "\xc3\xa9", sG = "\xc3\xa8";  // e with acute and grave accents, in UTF-8
    EXPECT_THAT(Run("e" + sE + "e" + sE + "x" + sG + "\r\n" + sE + "ee"),
                StartsWith("read Word 'e" + sE + "e" + sE + "' 1:1 | read Other 'x' 1:5 | reduce <Item> ::= Word 1:5 | "
                           "read Other '" + sG + "' 1:6 |"));
    EXPECT_THAT(Run(sE + "ee" + sE + "\r\n"), StartsWith("read Word '" + sE + "ee" + sE + "' 1:1 | read NewLine"));
}

}  // namespace
}  // namespace nbx
