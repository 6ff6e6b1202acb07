// BuildTree hands a caller's builder the same tree, at the same positions, as the
// caller would make from the messages of a run of Parse() calls; it gives up on
// anything that run would not accept.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ParseTrace.h"
#include "grammar/TextConvert.h"

namespace nbx {
namespace {

using test::kCalc;
using test::Visible;

// A token as text: 'text'@line:column-endline:endcolumn.
std::string LeafText(const std::string& sText, std::int32_t l, std::int32_t c, std::int32_t el, std::int32_t ec) {
    // Both ways of making the tree format their tokens here, so a difference between the two texts
    // comes from the tokens and not from the wording.
    return "'" + Visible(sText) + "'@" + std::to_string(l) + ":" + std::to_string(c) + "-" + std::to_string(el) + ":" +
           std::to_string(ec);
}

// A reduction as text: {rule}@line:column[children].
struct TextNode : ParseObject {
    std::string s;
};

// Turns a leaf or a reduction into text the moment it is handed over. Node reads the text of its
// children, so they must have been built before their parent.
class TextBuilder : public TreeBuilder {
public:
    explicit TextBuilder(const GrammarParser& oParser) : p(oParser) {}
    void* Leaf(std::u16string_view sText, std::int32_t l, std::int32_t c, std::int32_t el, std::int32_t ec) override {
        return Keep(LeafText(Utf16ToUtf8(sText), l, c, el, ec));
    }
    void* Node(std::int16_t iRule, const Entry* aChildren, std::int16_t n) override {
        // The position is not an argument: it is read from the parser during the call, and has to
        // match what TreeByMessages reads after Parse() has returned for the same reduction.
        std::string s = "{" + p.RuleTableEntry(iRule)->Text() + "}@" + std::to_string(p.CurrentLineNumber()) + ":" +
                        std::to_string(p.CurrentColumnNumber()) + "[";
        for (std::int16_t i = 0; i < n; ++i) {
            if (i > 0) s += ", ";
            // Leaf text begins with a quote and reduction text with a brace. If the flag
            // disagrees, "!kind" goes into the text and the comparison with the message tree
            // fails.
            s += *static_cast<const std::string*>(aChildren[i].pObject);
            // A leaf is told apart from a reduction by its flag alone.
            if (aChildren[i].bLeaf != (static_cast<const std::string*>(aChildren[i].pObject)->front() == '\'')) s += "!kind";
        }
        return Keep(s + "]");
    }

private:
    void* Keep(std::string s) {
        // Each string has its own heap block, so the pointers handed out stay good while the
        // vector grows. They die with the builder, so the root must be read before that.
        mtKept.push_back(std::make_unique<std::string>(std::move(s)));
        return mtKept.back().get();
    }
    const GrammarParser& p;
    std::vector<std::unique_ptr<std::string>> mtKept;
};

// The same tree from Parse() messages: each reduction is replaced by its text.
std::string TreeByMessages(GrammarParser& p) {
    for (;;) {
        const std::int32_t m = p.Parse();
        if (m == GrammarParser::MessageAccept) {
            const auto pRoot = std::dynamic_pointer_cast<TextNode>(p.CurrentReduction());
            return pRoot ? pRoot->s : "no root";
        }
        if (m != GrammarParser::MessageReduction) {
            if (m == GrammarParser::MessageTokenRead || m == GrammarParser::MessageCommentLineRead ||
                m == GrammarParser::MessageCommentBlockRead)
                continue;
            return "message " + std::to_string(m);
        }
        const auto pReduction = std::dynamic_pointer_cast<Reduction>(p.CurrentReduction());
        auto pNode = std::make_shared<TextNode>();
        pNode->s = "{" + pReduction->ParentRule()->Text() + "}@" + std::to_string(p.CurrentLineNumber()) + ":" +
                   std::to_string(p.CurrentColumnNumber()) + "[";
        for (std::int16_t i = 0; i < pReduction->TokenCount(); ++i) {
            if (i > 0) pNode->s += ", ";
            const std::shared_ptr<Token>& t = pReduction->Tokens(i);
            // A child that was reduced earlier carries the TextNode set at the end of this loop.
            // For a plain token the cast gives null, and the text is made from the token itself.
            if (const auto pChild = std::dynamic_pointer_cast<TextNode>(t->DataObject())) {
                pNode->s += pChild->s;
                continue;
            }
            // The end is counted from the start: a carriage return goes to column 1 of the next
            // line, a line feed moves nothing, and any other UTF-16 unit adds one column. A token
            // "\r\n" at 1:10 thus ends at 2:1.
            std::int32_t el = t->Line();
            std::int32_t ec = t->Column();
            for (const char16_t c : t->DataUtf16()) {
                if (c == u'\r') {
                    ++el;
                    ec = 1;
                } else if (c != u'\n') {
                    ++ec;
                }
            }
            pNode->s += LeafText(t->DataText(), t->Line(), t->Column(), el, ec);
        }
        pNode->s += "]";
        // From here on the parser holds the text in place of the reduction, so the parent finds it
        // in its token and acceptance finds the text of the root.
        p.SetCurrentReduction(pNode);
    }
}

class BuildTree : public ::testing::Test {
protected:
    void SetUp() override { test::LoadGrammar(p, kCalc); }
    GrammarParser p;
};

TEST_F(BuildTree, GivesTheTreeOfTheMessagesUnderEverySetting) {
    std::string sLong;
    for (int i = 0; i < 900; ++i) sLong += "v" + std::to_string(i) + " = v + (1 + 2.5)\r\n";
    const std::string tTexts[] = {
        "x = 1 + y\r\n",
        "",
        "\r\n\r\n a = ((b)) + 3\r\n\r\n",
        "' a comment line\r\na = 1 ' and one after a line\r\nb = /* a /* nested */ block */ 2\r\n",
        "a = 1\nb = 2\rc = 3\r\n\tdd\t=\t4\r\n",
        "a=1+2+3+4+5+6+7+8+9\r\n/*\r\nspread\r\nover lines */x = 1\r\n",
        sLong,
    };
    std::vector<bool> tPass(11, false);
    tPass[6] = tPass[7] = tPass[8] = tPass[9] = true;
    const struct {
        const char* sName;
        bool bTrim;
        std::vector<bool> tPass;
    } tSettings[] = {{"trimmed", true, {}}, {"every reduction", false, {}}, {"passing through", false, tPass}};
    for (const auto& oSetting : tSettings) {
        // The parser is shared by the three rounds, so both settings are given again each time;
        // the empty lists replace whatever was set before.
        p.SetTrimReductions(oSetting.bTrim);
        p.SetPassThroughRules(oSetting.tPass);
        for (const std::string& sText : tTexts) {
            p.OpenTextString(sText);
            const std::string sExpected = TreeByMessages(p);
            // Only the start of the text is compared, so a source that contains the word "message"
            // further in is not taken for an error.
            ASSERT_EQ(sExpected.rfind("message", 0), std::string::npos) << sExpected;
            p.OpenTextString(sText);
            TextBuilder oBuilder(p);
            void* pRoot = nullptr;
            ASSERT_TRUE(p.BuildTree(oBuilder, pRoot)) << oSetting.sName << ": " << Visible(sText);
            ASSERT_NE(pRoot, nullptr);
            EXPECT_EQ(*static_cast<const std::string*>(pRoot), sExpected) << oSetting.sName << ": " << Visible(sText);
        }
    }
}

// Whatever the message loop would report as an error makes BuildTree give up, so
// that the caller can take that loop and report it.
TEST_F(BuildTree, GivesUpWhereTheMessagesWouldReportAnError) {
    const struct {
        const char* sWhat;
        const char* sText;
        std::int32_t lMessage;
    } tCases[] = {
        {"a syntax error", "a = 1\r\nb = = 2\r\n", GrammarParser::MessageSyntaxError},
        {"a character no token takes", "a = 1\r\nb = $\r\n", GrammarParser::MessageLexicalError},
        {"a block comment left open", "a = 1\r\n/* /* */\r\n", GrammarParser::MessageCommentError},
        {"a comment end without its start", "a = 1 */\r\n", GrammarParser::MessageSyntaxError},
        {"the text ending inside a line", "a = 1 +", GrammarParser::MessageSyntaxError},
    };
    p.SetTrimReductions(false);
    for (const auto& c : tCases) {
        p.OpenTextString(c.sText);
        std::int32_t m = 0;
        // Runs on until a message lies between MessageAccept and MessageInternalError, both
        // included. Acceptance ends the loop too, so a text that is wrongly accepted fails the
        // check below and does not loop on.
        while ((m = p.Parse()) < GrammarParser::MessageAccept || m > GrammarParser::MessageInternalError) {
        }
        EXPECT_EQ(m, c.lMessage) << c.sWhat;
        p.OpenTextString(c.sText);
        TextBuilder oBuilder(p);
        // Starts as a non-null value that is never dereferenced, so the null check below proves
        // that BuildTree itself resets the root when it gives up.
        void* pRoot = reinterpret_cast<void*>(1);
        EXPECT_FALSE(p.BuildTree(oBuilder, pRoot)) << c.sWhat;
        EXPECT_EQ(pRoot, nullptr) << c.sWhat;
    }
    // Unlike the fixture's parser, this one never goes through LoadGrammar.
    GrammarParser oEmpty;
    TextBuilder oBuilder(oEmpty);
    void* pRoot = nullptr;
    EXPECT_FALSE(oEmpty.BuildTree(oBuilder, pRoot)) << "no table loaded";
}

}  // namespace
}  // namespace nbx
