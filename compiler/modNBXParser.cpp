#include "compiler/modNBXParser.h"

#include "common/TextFile.h"

namespace nbx::modNBXParser {
namespace {

void LogSyntaxError(const GrammarParser& oParser, ListBox& lstLog) {
    lstLog.AddItem("SYNTAX ERROR. Line:" + std::to_string(oParser.CurrentLineNumber()) +
                   ", Column:" + std::to_string(oParser.CurrentColumnNumber()) + ".");

    // The rule of the last reduction, when the engine still reports one.
    const auto oNode = std::dynamic_pointer_cast<cReduction>(oParser.CurrentReduction());
    if (oNode && oNode->oData && oNode->oData->ParentRule())
        lstLog.AddItem("Expecting expression like: " + oNode->oData->ParentRule()->Text());

    std::string sWords;
    for (std::int32_t i = 0; i < oParser.TokenCount(); ++i) {
        const auto oToken = oParser.Tokens(i);
        sWords += " ";
        if (oToken) sWords += oToken->Name();
    }
    const auto lFirst = sWords.find_first_not_of(' ');
    sWords.erase(0, lFirst == std::string::npos ? sWords.size() : lFirst);
    lstLog.AddItem("Expecting word like: " + sWords + ".");
}

// A child whose node only hands its operand on (a pass rule) is given that
// operand's node instead: code generation would step through it anyway, and most
// nodes of an expression are such links, so the tree kept stays about half as
// large. The node of the latest reduction itself stays as it is until its parent
// comes, as the syntax error report reads its rule.
void SkipPassNodes(const cReduction& oNode) {
    if (!oNode.oData) return;
    for (std::int32_t i = 0; i < oNode.oData->TokenCount(); ++i) {
        const std::shared_ptr<Token>& oToken = oNode.oData->Tokens(i);
        if (!oToken) continue;
        const auto* pChild = std::get_if<std::shared_ptr<ParseObject>>(&oToken->Data());
        if (!pChild) continue;
        const auto* pPass = dynamic_cast<const cReduction*>(pChild->get());
        if (!pPass || !IsPassRule(pPass->RuleIndex()) || !pPass->oData || pPass->oData->TokenCount() != 1) continue;
        const std::shared_ptr<Token>& oInner = pPass->oData->Tokens(0);
        if (!oInner) continue;
        const auto* pOperand = std::get_if<std::shared_ptr<ParseObject>>(&oInner->Data());
        if (!pOperand || !dynamic_cast<const cReduction*>(pOperand->get())) continue;
        oToken->SetData(*pOperand);
    }
}

}  // namespace

bool IsPassRule(std::int32_t lRule) {
    switch (lRule) {
        case 71: case 73: case 75: case 77: case 79: case 81: case 83:
        case 90: case 92: case 95: case 97: case 99: case 102: case 105:
            return true;
        default:
            return false;
    }
}

std::shared_ptr<cReduction> NewReduction(const GrammarParser& oParser, std::shared_ptr<Reduction> oReduction) {
    return std::make_shared<cReduction>(oParser.CurrentLineNumber(), oParser.CurrentColumnNumber(),
                                        std::move(oReduction));
}

std::shared_ptr<cReduction> ParseFile(GrammarParser& oParser, const std::string& sPath, ListBox& lstLog) {
    return ParseText(oParser, ReadTextFile(sPath), lstLog);
}

std::shared_ptr<cReduction> ParseText(GrammarParser& oParser, std::string_view sText, ListBox& lstLog) {
    // The engine counts lines by carriage returns; a text from an editor or a pipe
    // often ends its lines with line feeds alone.
    std::string sSource = ToCrLf(sText);
    sSource += "\r\n";
    oParser.OpenTextString(sSource);
    // Every reduction must become a node, also A ::= B: code generation dispatches
    // on the rule of each level.
    oParser.SetTrimReductions(false);

    std::shared_ptr<cReduction> oRoot;
    for (bool bDone = false; !bDone;) {
        switch (oParser.Parse()) {
            case GrammarParser::MessageReduction: {
                auto oReduction = std::dynamic_pointer_cast<Reduction>(oParser.CurrentReduction());
                std::shared_ptr<cReduction> oNode = NewReduction(oParser, std::move(oReduction));
                SkipPassNodes(*oNode);
                oParser.SetCurrentReduction(std::move(oNode));
                break;
            }
            case GrammarParser::MessageAccept:
                oRoot = std::dynamic_pointer_cast<cReduction>(oParser.CurrentReduction());
                if (!oRoot) lstLog.AddItem("INTERNAL ERROR! Something is horribly wrong");
                bDone = true;
                break;
            case GrammarParser::MessageNotLoadedError:
                lstLog.AddItem("NOT LOADED ERROR! Compiled Grammar Table not loaded");
                bDone = true;
                break;
            case GrammarParser::MessageLexicalError: {
                const auto oToken = oParser.CurrentToken();
                lstLog.AddItem("LEXICAL ERROR. Line " + std::to_string(oParser.CurrentLineNumber()) +
                               ". Cannot recognize token: " + (oToken ? oToken->DataText() : std::string()));
                bDone = true;
                break;
            }
            case GrammarParser::MessageSyntaxError:
                LogSyntaxError(oParser, lstLog);
                bDone = true;
                break;
            case GrammarParser::MessageCommentError:
                lstLog.AddItem("COMMENT ERROR! Unexpected end of file");
                bDone = true;
                break;
            case GrammarParser::MessageInternalError:
                lstLog.AddItem("INTERNAL ERROR! Something is horribly wrong");
                bDone = true;
                break;
            default:
                break;
        }
    }
    // The engine still holds the tree on its parse stack; let go of it so the tree
    // lives exactly as long as the caller keeps the root.
    oParser.Reset();
    return oRoot;
}

}  // namespace nbx::modNBXParser
