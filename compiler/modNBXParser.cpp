#include "compiler/modNBXParser.h"

#include <algorithm>
#include <vector>

#include "common/TextFile.h"
#include "compiler/NbxRules.h"
#include "compiler/cNodeArena.h"
#include "grammar/TextConvert.h"
#include "grammar/ParsePool.h"

namespace nbx::modNBXParser {
namespace {

// pLastRule: the rule of the reduction the engine made last, when no token has
// been shifted since (the engine then still reports that reduction).
void LogSyntaxError(const GrammarParser& oParser, const Rule* pLastRule, ListBox& lstLog) {
    lstLog.AddItem("SYNTAX ERROR. Line:" + std::to_string(oParser.CurrentLineNumber()) +
                   ", Column:" + std::to_string(oParser.CurrentColumnNumber()) + ".");

    if (pLastRule) lstLog.AddItem("Expecting expression like: " + pLastRule->Text());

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

// The engine's pass-through list for the loaded grammar: the rules whose node is
// their operand's. Code generation would step through them anyway, and most
// reductions of a line are such links, so the engine hands their operand on
// without making, reporting and dropping a reduction for each.
std::vector<bool> PassThroughRules(const GrammarParser& oParser) {
    std::vector<bool> tRules(static_cast<std::size_t>(std::max<std::int32_t>(oParser.RuleTableCount(), 0)));
    for (std::size_t i = 0; i < tRules.size(); ++i) tRules[i] = IsHandedOnRule(static_cast<std::int32_t>(i));
    return tRules;
}

// Leaves the engine as the caller gave it: the pass-through list is this parse's.
struct cPassThroughScope {
    GrammarParser& oParser;
    ~cPassThroughScope() { oParser.SetPassThroughRules({}); }
};

// The engine counts lines by carriage returns; a text from an editor or a pipe
// often ends its lines with line feeds alone. A text read from a file has its
// line ends in order already and goes to the engine without a copy.
void OpenSource(GrammarParser& oParser, std::string_view sText) {
    if (HasCrLfLineEnds(sText)) {
        std::u16string sSource;
        sSource.reserve(sText.size() + 2);
        AppendUtf8AsUtf16(sText, sSource);
        sSource += u"\r\n";
        oParser.OpenTextStringUtf16(std::move(sSource));
    } else {
        std::string sSource = ToCrLf(sText);
        sSource += "\r\n";
        oParser.OpenTextString(sSource);
    }
}

// Builds the compiler's nodes straight from the engine's tokens and reductions,
// in one arena, and hands each top-level item to fnItem as the message loop below
// does; once an item is compiled, its memory is taken back for the next.
class cNodeBuilder final : public TreeBuilder {
public:
    cNodeBuilder(const GrammarParser& oParser, cNodeArena& oArena, const ItemHandler& fnItem)
        : moParser(oParser), moArena(oArena), mfnItem(fnItem) {}

    std::int32_t ItemsGiven() const { return mlItemsGiven; }

    void* Leaf(std::u16string_view sText, std::int32_t lLine, std::int32_t lColumn, std::int32_t lEndLine,
               std::int32_t lEndColumn) override {
        auto* pLeaf = moArena.New<cReduction::tLeaf>();
        pLeaf->sText = Utf8Copy(sText);
        pLeaf->lLine = lLine;
        pLeaf->lCol = lColumn;
        pLeaf->lEndLine = lEndLine;
        pLeaf->lEndCol = lEndColumn;
        return pLeaf;
    }

    void* Node(std::int16_t iRule, const Entry* aChildren, std::int16_t n) override {
        // The node and its children in one piece.
        static_assert(sizeof(cReduction) % alignof(cReduction::tChild) == 0);
        void* pMemory = moArena.Allocate(sizeof(cReduction) + static_cast<std::size_t>(n) * sizeof(cReduction::tChild));
        auto* aKids = reinterpret_cast<cReduction::tChild*>(static_cast<std::byte*>(pMemory) + sizeof(cReduction));
        for (std::int16_t i = 0; i < n; ++i) {
            new (aKids + i) cReduction::tChild{
                aChildren[i].bLeaf ? nullptr : static_cast<const cReduction*>(aChildren[i].pObject),
                aChildren[i].bLeaf ? static_cast<const cReduction::tLeaf*>(aChildren[i].pObject) : nullptr};
        }
        cReduction* pNode = new (pMemory)
            cReduction(moParser.CurrentLineNumber(), moParser.CurrentColumnNumber(), iRule, aKids, n);
        if (!mfnItem) return pNode;
        if (iRule == kRuleTopLinesEmpty) {
            mpNoItems = pNode;
            moItemsFrom = moArena.Mark();
        } else if (iRule == kRuleTopLinesAppend && mpNoItems) {
            if (const cReduction* pItem = pNode->ChildNode(1)) {
                ++mlItemsGiven;
                mfnItem(*pItem);
            }
            // Nothing made since the empty list is still on the parse stack: the
            // look-ahead token that ended the item is not shifted yet.
            moArena.Release(moItemsFrom);
            return mpNoItems;
        }
        return pNode;
    }

private:
    // Tokens are nearly always ASCII, copied a unit to a byte; any other text takes
    // the general conversion.
    std::string_view Utf8Copy(std::u16string_view sText) {
        if (sText.empty()) return {};
        const cNodeArena::tMark oBefore = moArena.Mark();
        auto* p = static_cast<char*>(moArena.Allocate(sText.size()));
        for (std::size_t i = 0; i < sText.size(); ++i) {
            if (sText[i] >= 0x80) {
                moArena.Release(oBefore);
                const std::string s = Utf16ToUtf8(sText);
                return moArena.Copy(s.data(), s.size());
            }
            p[i] = static_cast<char>(sText[i]);
        }
        return {p, sText.size()};
    }

    const GrammarParser& moParser;
    cNodeArena& moArena;
    const ItemHandler& mfnItem;
    cReduction* mpNoItems = nullptr;
    cNodeArena::tMark moItemsFrom;
    std::int32_t mlItemsGiven = 0;
};

thread_local tParseTally toTally;

}  // namespace

const tParseTally& ParseTally() { return toTally; }

bool IsPassRule(std::int32_t lRule) {
    switch (lRule) {
        case kRuleExpr:
        case kRuleImpExpr:
        case kRuleEqvExpr:
        case kRuleXorExpr:
        case kRuleOrExpr:
        case kRuleAndExpr:
        case kRuleNotExpr:
        case kRuleCompareExpr:
        case kRuleConcatExpr:
        case kRuleAddExpr:
        case kRuleModExpr:
        case kRuleIntDivExpr:
        case kRuleMultExpr:
        case kRuleSignExpr:
            return true;
        default:
            return false;
    }
}

bool IsHandedOnRule(std::int32_t lRule) {
    switch (lRule) {
        case kRuleTopLineLine:
        case kRuleTopLineProcedure:
        case kRuleSimpleStatementAssignment:
        case kRuleSimpleStatementCall:
        case kRuleNameExpr:
        case kRulePowerExpr:
        case kRuleValueLiteral:
        case kRuleValueName:
        case kRuleLiteralBoolean:
        case kRuleLiteralInteger:
            return true;
        default:
            return IsPassRule(lRule);
    }
}

std::shared_ptr<cReduction> NewReduction(const GrammarParser& oParser, std::shared_ptr<Reduction> oReduction) {
    return MakePooled<cReduction>(oParser.CurrentLineNumber(), oParser.CurrentColumnNumber(), std::move(oReduction));
}

std::shared_ptr<cReduction> ParseFile(GrammarParser& oParser, const std::string& sPath, ListBox& lstLog,
                                      const ItemHandler& fnItem) {
    return ParseText(oParser, ReadTextFile(sPath), lstLog, fnItem);
}

std::shared_ptr<cReduction> ParseText(GrammarParser& oParser, std::string_view sText, ListBox& lstLog,
                                      const ItemHandler& fnItem) {
    // Every reduction but a handed-on rule's must become a node, also A ::= B: code
    // generation dispatches on the rule of each level.
    oParser.SetTrimReductions(false);
    oParser.SetPassThroughRules(PassThroughRules(oParser));
    const cPassThroughScope oScope{oParser};

    // The tree is built straight from the engine's reductions. A text that does not
    // parse, or a table that way does not read, is parsed again reduction by
    // reduction below, which reports it; the items given to fnItem already are not
    // given again.
    std::int32_t lItemsToSkip = 0;
    {
        OpenSource(oParser, sText);
        // The root keeps the arena, and with it the whole tree, alive.
        auto oArena = std::make_shared<cNodeArena>();
        cNodeBuilder oBuilder(oParser, *oArena, fnItem);
        void* pRoot = nullptr;
        const bool bBuilt = oParser.BuildTree(oBuilder, pRoot);
        oParser.Reset();
        if (bBuilt) {
            ++toTally.lBuilt;
            toTally.lArenaBytes = oArena->BytesHeld();
            return std::shared_ptr<cReduction>(std::move(oArena), static_cast<cReduction*>(pRoot));
        }
        lItemsToSkip = oBuilder.ItemsGiven();
    }
    ++toTally.lReparsed;
    OpenSource(oParser, sText);

    std::shared_ptr<cReduction> oRoot;
    // The empty list of top-level items, which stands in for every longer list once
    // its last item has gone to fnItem.
    std::shared_ptr<cReduction> oNoItems;
    for (bool bDone = false; !bDone;) {
        switch (oParser.Parse()) {
            case GrammarParser::MessageReduction: {
                // The engine's reduction changes hands without another reference.
                std::shared_ptr<ParseObject> oObject = oParser.CurrentReduction();
                Reduction* pReduction = ParseObjectCast<Reduction>(oObject.get());
                std::shared_ptr<cReduction> oNode = NewReduction(
                    oParser, pReduction ? std::shared_ptr<Reduction>(std::move(oObject), pReduction) : nullptr);
                if (fnItem) {
                    const std::int32_t lRule = oNode->RuleIndex();
                    if (lRule == kRuleTopLinesEmpty) {
                        oNoItems = oNode;
                    } else if (lRule == kRuleTopLinesAppend && oNoItems) {
                        if (const cReduction* pItem = oNode->ChildNode(1)) {
                            if (lItemsToSkip > 0) {
                                --lItemsToSkip;
                            } else {
                                fnItem(*pItem);
                            }
                        }
                        oNode = oNoItems;
                    }
                }
                oParser.SetCurrentReduction(std::move(oNode));
                break;
            }
            case GrammarParser::MessageAccept:
                oRoot = ParseObjectCast<cReduction>(oParser.CurrentReduction());
                if (!oRoot) lstLog.AddItem("INTERNAL ERROR! Something is horribly wrong");
                bDone = true;
                break;
            case GrammarParser::MessageNotLoadedError:
                lstLog.AddItem("NOT LOADED ERROR! Compiled Grammar Table not loaded");
                // Why the last load failed (the file and what is wrong), when one was tried.
                if (!oParser.LoadError().empty()) lstLog.AddItem("Cannot load the grammar table " + oParser.LoadError());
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
                // The rule of the latest reduction on this look-ahead, if any, is named.
                LogSyntaxError(oParser, oParser.LastReducedRule(), lstLog);
                bDone = true;
                break;
            case GrammarParser::MessageCommentError:
                lstLog.AddItem("COMMENT ERROR! Unexpected end of file");
                bDone = true;
                break;
            case GrammarParser::MessageInternalError:
                lstLog.AddItem("INTERNAL ERROR! Something is horribly wrong");
                // What the engine met, which is damage to the grammar table, not to the program.
                if (!oParser.InternalErrorReason().empty())
                    lstLog.AddItem("The grammar table is damaged: " + oParser.InternalErrorReason());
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
