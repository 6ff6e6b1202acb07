/*
 * Turns a source text into JSON for display by running it through the front end several times.
 * FrontEnd first tokenizes the text, then parses it into a list of steps; those steps give both
 * the step list and, when the parse is accepted, the tree. A separate compile on the shared parser
 * adds the instruction addresses to the tree nodes. A text that parses but does not compile still
 * gets its tree, with empty addresses.
 */
#include "web/wasm/FrontEndJson.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compiler/cProgram.h"
#include "grammar/GrammarParser.h"
#include "grammar/ParseSteps.h"
#include "grammar/ParseTree.h"
#include "inspect/Decode.h"
#include "inspect/FrontEndViews.h"
#include "inspect/cCodeMap.h"
#include "web/wasm/DataFiles.h"
#include "web/wasm/Json.h"

namespace nbx {

namespace {

std::string SpanJson(const SourceSpan& o) {
    return "[" + std::to_string(o.StartLine) + "," + std::to_string(o.StartColumn) + "," + std::to_string(o.EndLine) +
           "," + std::to_string(o.EndColumn) + "]";
}

}  // namespace

// Rebuilds the stack part from o.Stack and cuts the remainder out of StepText, so the parts join
// up to the step's text only while both use the same spacing. A stack of (0, "") and (3, "Expr")
// gives "stack ", "0", " Expr ", "3".
std::string StepPartsJson(const ParseStep& o) {
    JsonArray a;
    std::string sWords = "stack ";
    bool bFirst = true;
    for (const auto& [iState, sSymbol] : o.Stack) {
        if (!sSymbol.empty()) {
            sWords += (bFirst ? "" : " ") + sSymbol;
            bFirst = false;
        }
        // A symbol needs a blank before its state number. The first entry without a symbol gets
        // none, because "stack " already ends in one.
        if (!bFirst) sWords += " ";
        a.Raw(JsonArray().Text(sWords).Number(-1).Done());
        a.Raw(JsonArray().Text(std::to_string(iState)).Number(iState).Done());
        sWords.clear();
        bFirst = false;
    }
    if (o.Stack.empty()) a.Raw(JsonArray().Text(sWords).Number(-1).Done());
    const std::string sText = StepText(o);
    // 6 is the length of "stack ". With the stack "0 Expr 3" the rest starts at 6 + 8 = 14; the
    // min below keeps substr from throwing when the text is shorter.
    const std::size_t lStack = 6 + StackText(o).size();
    std::string sRest = sText.substr(std::min(lStack, sText.size()));
    const std::int32_t lTarget = o.What == ParseStep::Kind::Shift ? o.State
                                 : o.What == ParseStep::Kind::Reduce ? o.Goto
                                                                     : -1;
    const std::string sTarget = std::to_string(lTarget);
    // The target becomes a part of its own only where the text really ends in that number;
    // otherwise the rest stays one piece of words.
    if (lTarget >= 0 && sRest.size() >= sTarget.size() && sRest.ends_with(sTarget)) {
        a.Raw(JsonArray().Text(sRest.substr(0, sRest.size() - sTarget.size())).Number(-1).Done());
        a.Raw(JsonArray().Text(sTarget).Number(lTarget).Done());
    } else {
        a.Raw(JsonArray().Text(sRest).Number(-1).Done());
    }
    return a.Done();
}

// The front end's views of a text: {tokens: [[class, symbol, text, span]...],
// tree: [[depth, label, span, addresses]...], steps: [[text, span, parts]...],
// accepted} (parts: StepPartsJson).
// A span is [line, column, end line, end column] as the engine counts (from 1,
// UTF-16 columns); the tree's addresses are the instructions a node produced.
// The views parse on an engine of their own, loaded once: it reports every
// reduction, which the compiler's does not.
std::string FrontEnd(const std::string& sSource) {
    static GrammarParser oViewParser;
    static const bool bViewParser = oViewParser.LoadCompiledGrammar(DataFile("nbx.cgt"));
    if (!bViewParser) return JsonObject().Text("error", "The grammar table did not load").Done();

    // Indexed by the numeric value of eWhat, so the order here must follow that enumeration.
    static const char* const kClass[] = {"terminal", "whitespace", "comment", "end", "error"};
    std::string sTokens = "[";
    for (const tViewToken& o : TokenizeForView(oViewParser, sSource)) {
        // A length above 1 means that something follows the opening bracket, so a comma is due.
        // The steps and the tree use the same test.
        if (sTokens.size() > 1) sTokens += ',';
        sTokens += "[";
        AppendJsonString(sTokens, kClass[static_cast<int>(o.eWhat)]);
        sTokens += ',';
        AppendJsonString(sTokens, o.sSymbol);
        sTokens += ',';
        AppendJsonString(sTokens, o.sText);
        sTokens += "," + SpanJson(o.oSpan) + "]";
    }

    std::vector<ParseStep> tSteps;
    const bool bAccepted = ParseForView(oViewParser, sSource, tSteps);
    std::string sSteps = "[";
    for (const ParseStep& o : tSteps) {
        if (sSteps.size() > 1) sSteps += ',';
        sSteps += "[";
        AppendJsonString(sSteps, StepText(o));
        sSteps += "," + SpanJson(o.LookaheadSpan) + "," + StepPartsJson(o) + "]";
    }

    std::string sTree = "[";
    if (bAccepted) {
        ParseTree oTree;
        // The tree is built by replaying the steps in the order the parser reported them.
        for (const ParseStep& o : tSteps) oTree.Add(o);
        cProgram oProgram(Parser(), DataFile("nbxres.vb"));
        LineList lstLog;
        std::vector<std::vector<std::int32_t>> tAddresses;
        cCodeMap oMap;
        if (oProgram.Compile(sSource, lstLog)) {
            tAddresses = NodeAddresses(oTree, *oProgram.GetByteCode(), *oProgram.GetSourceMap(), false);
            oMap = cCodeMap(*oProgram.GetByteCode());
        }
        const std::vector<ParseTreeNode>& tNodes = oTree.Nodes();
        // An explicit stack of (node, depth) pairs walks the tree parent first without recursion.
        // The output is a flat list, in which the depth alone carries the nesting.
        std::vector<std::pair<std::int32_t, int>> tWork;
        if (oTree.Root() >= 0) tWork.emplace_back(oTree.Root(), 0);
        while (!tWork.empty()) {
            // Copied, not referenced, because pop_back and the later emplace_back would leave a
            // reference dangling.
            const auto [lNode, iDepth] = tWork.back();
            tWork.pop_back();
            const auto n = static_cast<std::size_t>(lNode);
            const ParseTreeNode& o = tNodes[n];
            if (sTree.size() > 1) sTree += ',';
            sTree += "[" + std::to_string(iDepth) + ",";
            AppendJsonString(sTree, o.Rule < 0 ? o.Text + " " + QuotedText(o.TokenText) : o.Text);
            sTree += "," + SpanJson(o.Span) + ",";
            // tAddresses stays empty when the compile failed, so the bounds test then gives every
            // node an empty text.
            AppendJsonString(sTree, n < tAddresses.size() ? AddressRunsText(tAddresses[n], oMap) : std::string());
            sTree += "]";
            // Pushed last to first so that they pop first to last: for children A and B, B goes on
            // first and A comes off next, followed by its whole subtree.
            for (auto it = o.Children.rbegin(); it != o.Children.rend(); ++it) tWork.emplace_back(*it, iDepth + 1);
        }
    }
    return JsonObject()
        .Raw("tokens", sTokens + "]")
        .Raw("tree", sTree + "]")
        .Raw("steps", sSteps + "]")
        .Bool("accepted", bAccepted)
        .Done();
}

}  // namespace nbx
