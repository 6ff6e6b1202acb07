/*
 * Turns a parse into a list of printable steps. RecordParse calls the engine's Parse() in a loop;
 * Before takes a snapshot ahead of each call, and After compares the engine with it to decide
 * whether a step happened. The look-ahead stays in the recorder between calls, because a token is
 * read in one call and acted on in later ones, so one recorder must serve the whole parse. The
 * text functions work from finished ParseStep records and need no engine.
 */
#include "grammar/ParseSteps.h"

#include "grammar/GrammarParser.h"
#include "grammar/TextConvert.h"

namespace nbx {

// Columns count UTF-16 units, so a surrogate pair takes two. From 3:5 the text "ab\r\nc" ends at
// 4:2: a and b lead to column 7, the CR to 4:1, the LF changes nothing and c adds one.
SourceSpan SpanOfText(std::int32_t lLine, std::int32_t lColumn, std::u16string_view sText) {
    SourceSpan oSpan{lLine, lColumn, lLine, lColumn};
    for (const char16_t c : sText) {
        if (c == u'\r') {
            ++oSpan.EndLine;
            oSpan.EndColumn = 1;
        } else if (c != u'\n') {
            ++oSpan.EndColumn;
        }
    }
    return oSpan;
}

std::string SpanText(const SourceSpan& oSpan) {
    return std::to_string(oSpan.StartLine) + ":" + std::to_string(oSpan.StartColumn) + "-" +
           std::to_string(oSpan.EndLine) + ":" + std::to_string(oSpan.EndColumn);
}

std::string QuotedText(std::string_view sText) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s = "\"";
    for (const char c : sText) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters; the unsigned value lets UTF-8 through unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': s += "\\\""; break;
        case '\\': s += "\\\\"; break;
        case '\r': s += "\\r"; break;
        case '\n': s += "\\n"; break;
        case '\t': s += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                s += "\\x";
                s += kHex[u >> 4];
                s += kHex[u & 15];
            } else {
                s += c;
            }
        }
    }
    return s + "\"";
}

void ParseStepRecorder::Before(const GrammarParser& oParser) {
    // After detects a new action by a change of this number, so it must be taken before Parse()
    // runs.
    mlSerial = oParser.LastAction().Serial;
    mtStack.clear();
    if (!mbWithStacks) return;
    // Copied now, since a reduction in the coming Parse() pops tokens that the step has to show.
    for (std::int32_t i = 0; i < oParser.StackDepth(); ++i) {
        const Token* pToken = oParser.StackToken(i);
        if (pToken == nullptr) continue;
        // The bottom token stands for no input, whatever symbol it carries.
        mtStack.emplace_back(pToken->State(), i == 0 ? std::string() : pToken->Text());
    }
}

bool ParseStepRecorder::After(const GrammarParser& oParser, std::int32_t lMessage, ParseStep& oStep) {
    oStep = ParseStep();
    oStep.Stack = mtStack;
    // These are copied before the end of this function can replace them, so the step shows the
    // token that was current when Parse() was called.
    oStep.LookaheadSymbol = miLookaheadSymbol;
    oStep.Lookahead = msLookahead;
    oStep.LookaheadText = msLookaheadText;
    oStep.LookaheadSpan = mLookaheadSpan;

    bool bStep = true;
    const GrammarParser::Action& oAction = oParser.LastAction();
    // A changed serial wins over the message, because the action record also names the state or
    // rule involved. The message decides only when no new action was recorded.
    if (oAction.Serial != mlSerial) {
        switch (oAction.What) {
        case GrammarParser::Action::Shift:
            oStep.What = ParseStep::Kind::Shift;
            oStep.State = oAction.Value;
            break;
        case GrammarParser::Action::Reduce: {
            oStep.What = ParseStep::Kind::Reduce;
            oStep.Rule = oAction.Value;
            oStep.Goto = oAction.Goto;
            const std::shared_ptr<Rule> pRule = oParser.RuleTableEntry(oAction.Value);
            oStep.RuleText = pRule ? pRule->Text() : std::string("?");
            oStep.RuleLength = pRule ? pRule->SymbolCount() : 0;
            break;
        }
        case GrammarParser::Action::Accept: oStep.What = ParseStep::Kind::Accept; break;
        case GrammarParser::Action::SyntaxError:
            oStep.What = ParseStep::Kind::SyntaxError;
            for (std::int32_t i = 0; i < oParser.TokenCount(); ++i) {
                const std::shared_ptr<Token> pExpected = oParser.Tokens(i);
                if (pExpected) oStep.Expected.push_back(pExpected->Text());
            }
            break;
        default:
            oStep.What = ParseStep::Kind::InternalError;
            oStep.Reason = oParser.InternalErrorReason();
            break;
        }
    } else if (lMessage == GrammarParser::MessageLexicalError) {
        oStep.What = ParseStep::Kind::LexicalError;
    } else if (lMessage == GrammarParser::MessageCommentError) {
        oStep.What = ParseStep::Kind::CommentError;
    } else if (lMessage == GrammarParser::MessageInternalError || lMessage == GrammarParser::MessageNotLoadedError) {
        oStep.What = ParseStep::Kind::InternalError;
        oStep.Reason = lMessage == GrammarParser::MessageNotLoadedError ? std::string("no grammar table is loaded")
                                                                         : oParser.InternalErrorReason();
    } else {
        // Nothing to report, as when a token was read and no action taken. oStep then still has
        // the default kind InternalError, so the caller must go by the return value.
        bStep = false;
    }

    // The token just read is the look-ahead of the steps to come.
    if (lMessage == GrammarParser::MessageTokenRead) {
        const std::shared_ptr<Token> pToken = oParser.CurrentToken();
        if (pToken) {
            miLookaheadSymbol = pToken->TableIndex();
            msLookahead = pToken->Text();
            msLookaheadText = pToken->DataText();
            // Measured on the UTF-16 text, since in the UTF-8 copy a non-ASCII character would
            // count as several columns.
            mLookaheadSpan =
                SpanOfText(oParser.CurrentLineNumber(), oParser.CurrentColumnNumber(), pToken->DataUtf16());
        }
    }
    return bStep;
}

// The two settings are not restored on return, and tSteps is added to, not cleared.
std::int32_t RecordParse(GrammarParser& oParser, std::vector<ParseStep>& tSteps, bool bWithStacks) {
    oParser.SetTrimReductions(false);
    oParser.SetPassThroughRules({});
    ParseStepRecorder oRecorder(bWithStacks);
    for (;;) {
        oRecorder.Before(oParser);
        const std::int32_t lMessage = oParser.Parse();
        ParseStep oStep;
        // Stored before the message is examined, so the accept or error that ends the loop is in
        // the list too.
        if (oRecorder.After(oParser, lMessage, oStep)) tSteps.push_back(std::move(oStep));
        switch (lMessage) {
        case GrammarParser::MessageTokenRead:
        case GrammarParser::MessageReduction:
        case GrammarParser::MessageCommentBlockRead:
        case GrammarParser::MessageCommentLineRead: break;
        default: return lMessage;
        }
    }
}

std::string StackText(const ParseStep& oStep) {
    std::string s;
    for (const auto& [iState, sSymbol] : oStep.Stack) {
        // The bottom entry (0, "") gives just "0"; (3, "Identifier") then adds " Identifier" and "
        // 3". Testing s for emptiness keeps a blank from leading the line.
        if (!sSymbol.empty()) s += (s.empty() ? "" : " ") + sSymbol;
        s += (s.empty() ? "" : " ") + std::to_string(iState);
    }
    return s;
}

std::string StepText(const ParseStep& oStep) {
    std::string s = "stack " + StackText(oStep) + " | lookahead " + oStep.Lookahead;
    if (!oStep.LookaheadText.empty()) s += " " + QuotedText(oStep.LookaheadText);
    s += " | ";
    switch (oStep.What) {
    case ParseStep::Kind::Shift: s += "shift to state " + std::to_string(oStep.State); break;
    case ParseStep::Kind::Reduce:
        s += "reduce by rule " + std::to_string(oStep.Rule) + " " + oStep.RuleText + ", goto state " +
             std::to_string(oStep.Goto);
        break;
    case ParseStep::Kind::Accept: s += "accept"; break;
    case ParseStep::Kind::SyntaxError:
        s += "syntax error, expected:";
        for (const std::string& sExpected : oStep.Expected) s += " " + sExpected;
        break;
    case ParseStep::Kind::LexicalError: s += "lexical error: no terminal reads this text"; break;
    case ParseStep::Kind::CommentError: s += "error: the text ends inside a block comment"; break;
    case ParseStep::Kind::InternalError:
        s += "internal error: " + (oStep.Reason.empty() ? std::string("the table does not hold this step") : oStep.Reason);
        break;
    }
    return s;
}

std::string StepsText(const std::vector<ParseStep>& tSteps) {
    std::string s;
    for (std::size_t i = 0; i < tSteps.size(); ++i) s += std::to_string(i + 1) + "  " + StepText(tSteps[i]) + "\n";
    return s;
}

}  // namespace nbx
