/*
 * Runs the shared grammar engine over a text and turns its reductions into a tree that tests can
 * print and search. ParseText drives the engine message by message and puts a Node in the place of
 * each reduction, so that a parent reduced later holds Nodes in its tokens; Child depends on that.
 * The other helpers read the finished tree without touching the engine. Since one engine object
 * serves all calls, each parse has to start by opening its own text.
 */
#include "DialectParse.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace nbx::dialect_test {

namespace {

// Expression levels that only hand their operand on, and the value pass (107).
const std::set<int> kPassRules = {kRuleExpr,       kRuleImpExpr,     kRuleEqvExpr,    kRuleXorExpr,
                                  kRuleOrExpr,     kRuleAndExpr,     kRuleNotExpr,    kRuleCompareExpr,
                                  kRuleConcatExpr, kRuleAddExpr,     kRuleModExpr,    kRuleIntDivExpr,
                                  kRuleMultExpr,   kRuleSignExpr,    kRulePowerExpr};

// Terminals whose text the compiler reads.
const std::set<std::string> kTextTerminals = {"Identifier", "Integer", "HexInteger",
                                              "OctInteger", "Real",    "String"};

}  // namespace

std::string DataPath(const std::string& sFile) { return std::string(NBX_DATA_DIR) + "/" + sFile; }

// The static is set up on the first call and reused afterwards. If loading throws, it counts as
// not initialised, and the next call tries again.
GrammarParser& Engine() {
    static GrammarParser* pEngine = [] {
        auto* p = new GrammarParser();
        if (!p->LoadCompiledGrammar(DataPath("nbx.cgt")))
            throw std::runtime_error("cannot load " + DataPath("nbx.cgt"));
        return p;
    }();
    return *pEngine;
}

ParseResult ParseText(std::string_view sText) {
    GrammarParser& oEngine = Engine();
    std::string sSource(sText);
    // Line rules end in a line break, so without this the last statement of a text could be left
    // incomplete.
    sSource += "\r\n";
    oEngine.OpenTextString(sSource);
    // Trimming would drop reductions that merely pass one nonterminal on, and rule numbers the
    // tests expect would be gone from the tree.
    oEngine.SetTrimReductions(false);

    ParseResult tResult;
    int iOrder = 0;
    for (;;) {
        const std::int32_t iMessage = oEngine.Parse();
        if (iMessage == GrammarParser::MessageReduction) {
            auto oNode = std::make_shared<Node>();
            oNode->oData = std::dynamic_pointer_cast<Reduction>(oEngine.CurrentReduction());
            oNode->lRow = oEngine.CurrentLineNumber();
            oNode->lCol = oEngine.CurrentColumnNumber();
            oNode->iOrder = iOrder++;
            // The swap has to happen before the next Parse call: the parent's reduction picks up
            // what is current here as the data of its token.
            oEngine.SetCurrentReduction(oNode);
            continue;
        }
        if (iMessage == GrammarParser::MessageTokenRead ||
            iMessage == GrammarParser::MessageCommentLineRead ||
            iMessage == GrammarParser::MessageCommentBlockRead)
            continue;
        tResult.iMessage = iMessage;
        tResult.lLine = oEngine.CurrentLineNumber();
        tResult.lCol = oEngine.CurrentColumnNumber();
        if (iMessage == GrammarParser::MessageAccept) {
            tResult.oRoot = std::dynamic_pointer_cast<Node>(oEngine.CurrentReduction());
        } else {
            if (auto oToken = oEngine.CurrentToken()) tResult.sBadToken = oToken->DataText();
            std::vector<std::string> tNames;
            // Sorting makes the result independent of the engine's order; it goes by character
            // code, so signs come before words, as in "( + - Empty False".
            for (int i = 0; i < oEngine.TokenCount(); ++i) tNames.push_back(oEngine.Tokens(i)->Name());
            std::sort(tNames.begin(), tNames.end());
            for (const auto& sName : tNames) {
                if (!tResult.sExpected.empty()) tResult.sExpected += ' ';
                tResult.sExpected += sName;
            }
        }
        return tResult;
    }
}

std::shared_ptr<Node> Child(const std::shared_ptr<Node>& oNode, int i) {
    const auto& oToken = oNode->oData->Tokens(i);
    if (!oToken) return nullptr;
    return std::dynamic_pointer_cast<Node>(oToken->DataObject());
}

std::string ChildText(const std::shared_ptr<Node>& oNode, int i) {
    const auto& oToken = oNode->oData->Tokens(i);
    return oToken ? oToken->DataText() : std::string();
}

int RuleOf(const std::shared_ptr<Node>& oNode) { return oNode->oData->ParentRule()->TableIndex(); }

// Works bottom up: "x = 1" gives the parts 63.'x' and 108.23.29.'1', which rule 57 joins as
// 57(63.'x' 108.23.29.'1').
std::string Flatten(const std::shared_ptr<Node>& oNode, bool bElidePasses) {
    if (!oNode) return "?";
    std::vector<std::string> tParts;
    for (int i = 0; i < oNode->oData->TokenCount(); ++i) {
        const auto& oToken = oNode->oData->Tokens(i);
        if (oToken->Kind() == kSymbolNonterminal) {
            tParts.push_back(Flatten(Child(oNode, i), bElidePasses));
        } else if (kTextTerminals.count(oToken->Name()) != 0) {
            tParts.push_back("'" + oToken->DataText() + "'");
        }
    }
    const int iRule = RuleOf(oNode);
    // Parentheses (110) are not a pass rule, so they stay visible when levels are elided.
    if (bElidePasses && kPassRules.count(iRule) != 0 && tParts.size() == 1) return tParts[0];

    std::string sOut = std::to_string(iRule);
    if (tParts.size() == 1) return sOut + "." + tParts[0];
    if (tParts.empty()) return sOut;
    sOut += '(';
    for (std::size_t i = 0; i < tParts.size(); ++i) {
        if (i != 0) sOut += ' ';
        sOut += tParts[i];
    }
    return sOut + ')';
}

std::vector<std::shared_ptr<Node>> AllNodes(const std::shared_ptr<Node>& oRoot) {
    std::vector<std::shared_ptr<Node>> tOut;
    std::vector<std::shared_ptr<Node>> tStack{oRoot};
    while (!tStack.empty()) {
        auto oNode = tStack.back();
        tStack.pop_back();
        if (!oNode) continue;
        tOut.push_back(oNode);
        // Pushed last to first, so child 0 is popped first; terminals go in as null and are
        // skipped above.
        for (int i = oNode->oData->TokenCount() - 1; i >= 0; --i) tStack.push_back(Child(oNode, i));
    }
    return tOut;
}

std::string RowsOf(const std::shared_ptr<Node>& oRoot, const std::vector<int>& tRules) {
    auto tNodes = AllNodes(oRoot);
    // AllNodes puts parents first, while parsing reduces children first; sorting by iOrder
    // restores that sequence.
    std::sort(tNodes.begin(), tNodes.end(),
              [](const auto& a, const auto& b) { return a->iOrder < b->iOrder; });
    std::string sOut;
    for (const auto& oNode : tNodes) {
        if (std::find(tRules.begin(), tRules.end(), RuleOf(oNode)) == tRules.end()) continue;
        if (!sOut.empty()) sOut += ' ';
        sOut += std::to_string(RuleOf(oNode)) + ":" + std::to_string(oNode->lRow);
    }
    return sOut;
}

}  // namespace nbx::dialect_test
