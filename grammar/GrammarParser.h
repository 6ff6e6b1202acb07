#pragma once
// The grammar engine: loads a compiled grammar table file, attaches a source text,
// and parses it incrementally. Each Parse() call runs until something worth
// reporting happens and returns a message number; between calls the caller reads
// CurrentToken, CurrentReduction (and may replace it with its own node, which then
// becomes the child its parent reduction holds), the expected tokens after a syntax
// error and the current comment.
//
// Texts come in and go out as UTF-8; inside, characters are UTF-16 code units.
// Tokens, symbols, rules and reductions are shared references that stay valid as
// long as the caller holds them.
//
// The optional Host shows the engine's message boxes and pumps the user interface's
// events after each record loaded, each entry read and each DFA step; the host must
// not start another parse on the same engine from an event handled meanwhile.
//
// A table without an end-of-file or an error symbol loads, but every Parse() with it
// answers MessageInternalError: the tokenizer could not label the end of the input or
// a character it cannot accept.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/FAState.h"
#include "grammar/LRActionTable.h"
#include "grammar/NumberSet.h"
#include "grammar/ObjectArray.h"
#include "grammar/ParseObject.h"
#include "grammar/Reduction.h"
#include "grammar/Rule.h"
#include "grammar/Stream.h"
#include "grammar/Symbol.h"
#include "grammar/Token.h"
#include "grammar/TokenStack.h"

namespace nbx {

class Host;
struct GrammarTables;
struct TableRecord;

// For a caller that turns a whole text into a tree of its own objects and needs
// nothing between the reductions: GrammarParser::BuildTree hands it each shifted
// token and each reduction, and makes no Token or Reduction objects.
class TreeBuilder {
public:
    // One entry of the parse stack: the caller's object for a shifted token or a
    // reduction (or, after a trimmed reduction, its one child's), and whether it
    // came from Leaf().
    struct Entry {
        void* pObject = nullptr;
        std::int16_t iState = 0;
        std::int16_t iSymbol = 0;  // table index of the symbol it stands for
        bool bLeaf = false;
    };
    virtual ~TreeBuilder() = default;
    // A token being shifted: its text (UTF-16 units), where it starts and where the
    // scan stood just past it. Must not be nullptr.
    virtual void* Leaf(std::u16string_view sText, std::int32_t lLine, std::int32_t lColumn, std::int32_t lEndLine,
                       std::int32_t lEndColumn) = 0;
    // A reduction by rule iRule of the n entries from aChildren on, in right-hand-side
    // order; the current position (CurrentLineNumber and CurrentColumnNumber) is that
    // of the look-ahead token. Must not be nullptr.
    virtual void* Node(std::int16_t iRule, const Entry* aChildren, std::int16_t n) = 0;
};

class GrammarParser {
public:
    static constexpr std::int32_t MessageTokenRead = 1;
    static constexpr std::int32_t MessageReduction = 2;
    static constexpr std::int32_t MessageAccept = 3;
    static constexpr std::int32_t MessageNotLoadedError = 4;
    static constexpr std::int32_t MessageLexicalError = 5;
    static constexpr std::int32_t MessageSyntaxError = 6;
    static constexpr std::int32_t MessageCommentError = 7;
    static constexpr std::int32_t MessageInternalError = 8;
    static constexpr std::int32_t MessageCommentBlockRead = 9;
    static constexpr std::int32_t MessageCommentLineRead = 10;

    explicit GrammarParser(Host* pHost = nullptr);
    GrammarParser(const GrammarParser&) = delete;
    GrammarParser& operator=(const GrammarParser&) = delete;

    void SetHost(Host* pHost);

    // Loading and sources.
    bool LoadCompiledGrammar(const std::string& FileName);
    // Why the last LoadCompiledGrammar failed, in words that name the file: it could
    // not be read, or it is not a table, or it is damaged (a count that its records
    // do not match, a record cut short). "" after a load that succeeded. A damaged
    // table is not kept: the tables are emptied, so every parse then answers that no
    // grammar is loaded.
    const std::string& LoadError() const { return msLoadError; }
    // What a parse that ended in MessageInternalError met: a state, rule, symbol or
    // goto the table does not hold, an action code that is none, reductions that go
    // round without end. "" until then; each parse's start clears it.
    const std::string& InternalErrorReason() const { return msInternalError; }
    // Tables held in memory, such as the table builder makes: loaded as a file of
    // them would be.
    bool LoadGrammarTables(const GrammarTables& Tables);
    bool OpenTextString(std::string_view Text);  // UTF-8; always true
    bool OpenTextStringUtf16(std::u16string Text);
    bool OpenFile(const std::string& FileName, bool DetectEncodingFromByteOrderMarks);
    void CloseFile();
    void Reset();
    void Clear();

    // The grammar.
    std::string Parameter(std::string_view Name) const;  // "" for an unknown name
    std::int16_t SymbolTableCount() const;
    std::shared_ptr<Symbol> SymbolTableEntry(std::int32_t Index) const;
    std::int16_t RuleTableCount() const;
    std::shared_ptr<Rule> RuleTableEntry(std::int32_t Index) const;
    // The about box shows the text the program gives (its name for the engine and its
    // version); the engine knows no version of its own. No text given, no box.
    void SetAboutText(std::string Text) { msAboutText = std::move(Text); }
    void ShowAboutWindow();

    // Parsing.
    std::int32_t Parse();
    std::shared_ptr<Token> CurrentToken() const;
    void PushInputToken(std::shared_ptr<Token> TheToken);
    std::shared_ptr<Token> PopInputToken();
    std::shared_ptr<ParseObject> CurrentReduction() const;
    void SetCurrentReduction(std::shared_ptr<ParseObject> Value);
    std::int16_t TokenCount() const;                             // expected tokens after a syntax error
    std::shared_ptr<Token> Tokens(std::int32_t Index) const;  // expected token Index
    bool TrimReductions() const { return mbTrimReductions; }
    void SetTrimReductions(bool bTrim) {
        if (bTrim != mbTrimReductions) ForgetTrimmedRuns();
        mbTrimReductions = bTrim;
    }
    // Rules (by table index) that are trimmed even while TrimReductions is off, when
    // their one child already carries an object: the child's token becomes the head,
    // keeping that object, and the reduction is not reported. For a caller that would
    // replace such a reduction by its operand anyway; an empty list turns this off.
    void SetPassThroughRules(const std::vector<bool>& tByRule) {
        mtPassThroughRules.assign(tByRule.begin(), tByRule.end());
        ForgetTrimmedRuns();
    }
    // Parses the whole text at once for oBuilder, with the same tokens, reductions
    // (trimmed ones and pass-through rules included) and positions as a run of Parse()
    // calls, and sets pRoot to the object of the accepting reduction. False, with the
    // source partly read, when the run would have ended in anything but acceptance
    // (an error of any kind, or a table the fast way does not read): the caller
    // opens the text again and takes the Parse() way, which reports it. Keeps no
    // comment text and records no actions.
    bool BuildTree(TreeBuilder& oBuilder, void*& pRoot);
    // The rule of the latest reduction since the latest MessageTokenRead, trimmed or
    // reported; nullptr when there has been none.
    const Rule* LastReducedRule() const { return mpLastReducedRule; }

    // For tracing: a read-only view of the parse driver. The state stack's entry 0 is
    // the bottom (the start state, whose token stands for no input); every other
    // entry is a token the driver shifted or a reduction's head, with the state the
    // driver entered when it pushed it.
    std::int32_t StackDepth() const { return mtLALRStack.Count(); }
    const Token* StackToken(std::int32_t Index) const { return mtLALRStack.Member(Index).get(); }
    // The latest action of the driver. Serial counts the actions since the source was
    // opened, so a caller sees whether a Parse() call took one (with TrimReductions
    // off and no pass-through rules, each call takes at most one).
    struct Action {
        enum Kind : std::int32_t { None = 0, Shift, Reduce, Accept, SyntaxError };
        Kind What = None;
        std::int16_t Lookahead = -1;  // table index of the look-ahead symbol
        std::int16_t Value = -1;      // Shift: the state entered; Reduce: the rule
        std::int16_t Goto = -1;       // Reduce: the state the goto entered
        std::uint64_t Serial = 0;
    };
    const Action& LastAction() const { return mLastAction; }
    std::string CurrentComment() const;  // UTF-8
    // For showing the token stream: every token the tokenizer cuts from the rest of
    // the source, without parsing. White space is kept, and a comment is one token
    // holding all its text: a line comment to its line end, a block comment to its
    // matching end (nested ones included) or to the end of the text. A character no
    // terminal reads is an error token and the scan goes on behind it. The last token
    // is the end of the text; the list stops early only where the table lacks a
    // state or symbol. Each token carries its start position.
    std::vector<std::shared_ptr<Token>> ScanAllTokens();
    std::int32_t CurrentLineNumber() const { return mlCurrentLineNumber; }
    std::int32_t CurrentColumnNumber() const { return mlCurrentColumnNumber; }

private:
    // Loading (GrammarParserLoad.cpp).
    bool LoadTables(const std::string& FileName);
    void ApplyTableRecord(TableRecord& Record);
    // The start symbol's name, once every record is in; false when it names none.
    bool FinishLoad();

    // Tokenizer (GrammarParserScan.cpp).
    // The next token, or nullptr when the table lacks a state or symbol it needs.
    // With bDropWhitespace, white space is taken from the text without making a
    // token (bDropped tells).
    std::shared_ptr<Token> ScanToken(bool bDropWhitespace, bool& bDropped);
    // The symbol of the token at the front of the look-ahead buffer and its length
    // (the end-of-file symbol and 0 at the end of the text), leaving the buffer and
    // the positions as they are; nullptr when the DFA reaches a state the table lacks.
    // The symbol reference is empty when the table lacks the accepted symbol.
    const std::shared_ptr<Symbol>* ScanSymbol(std::int32_t& lLength);
    void DropBuffer(std::int32_t Count);
    // Sets the current position to the scan position and moves the scan position
    // over the text of a token.
    void AdvancePosition(const char16_t* pText, std::size_t lLength);
    void AdvanceScanPosition(const char16_t* pText, std::size_t lLength);
    bool FillLookahead(std::int32_t CharIndex);
    std::int32_t PeekCharacter(std::int32_t CharIndex);  // UTF-16 unit, or -1 past the end
    std::u16string ConsumeBuffer(std::int32_t Count);
    std::u16string ReadCommentLine();
    std::int32_t LookaheadLength() const;
    // The DFA's move from lState on character c: the target of the first edge whose
    // set holds c, or -1.
    std::int32_t EdgeTarget(const FAState& oState, std::int32_t c) const;
    std::int32_t NextDFAState(std::int32_t lState, const FAState& oState, std::int32_t c);
    void PrepareDFACache();

    // Parse driver (GrammarParserParse.cpp).
    void PushStartToken();
    std::int32_t ParseStep(const std::shared_ptr<Token>& NextToken);
    bool ReductionRunTooLong();
    // Says why a run of reductions was stopped; MessageInternalError.
    std::int32_t ReductionsWithoutEnd();
    std::int64_t ReductionLimit() const;
    // The same for a stack that was lDepthAtShift deep at the latest shift.
    std::int64_t ReductionLimit(std::int64_t lDepthAtShift) const;
    bool TakeTrimmedRun(Token& oHead, std::int16_t iBelowState, std::int16_t iLookahead);
    bool PassesThrough(std::int16_t iRule, std::int16_t iSymbols) const;
    // The action of state lState on the symbol with table index iSymbol, from the
    // flat copy of the LALR tables; false when the copy does not hold it (no action,
    // a state or symbol outside the tables, an action code it cannot pack), and the
    // tables themselves must be asked.
    bool CachedAction(std::int32_t lState, std::int16_t iSymbol, std::int32_t& lAction, std::int16_t& iValue) {
        if (mtActionCache.empty()) BuildActionCache();
        if (iSymbol < 0 || iSymbol >= mlActionCacheSymbols || lState < 0 || lState >= mlActionCacheStates) return false;
        const std::int32_t lEntry =
            mtActionCache[static_cast<std::size_t>(lState) * static_cast<std::size_t>(mlActionCacheSymbols) +
                          static_cast<std::size_t>(iSymbol)];
        if (lEntry < 0) return false;
        lAction = lEntry >> 16;
        iValue = static_cast<std::int16_t>(static_cast<std::uint16_t>(lEntry & 0xFFFF));
        return true;
    }
    void BuildActionCache();
    void RecordAction(Action::Kind What, std::int16_t iLookahead, std::int16_t iValue, std::int16_t iGoto) {
        mLastAction.What = What;
        mLastAction.Lookahead = iLookahead;
        mLastAction.Value = iValue;
        mLastAction.Goto = iGoto;
        ++mLastAction.Serial;
    }

    Host* mpHost;

    // Grammar tables and parameters.
    ObjectArray<Symbol> mtSymbolTable;
    ObjectArray<NumberSet> mtCharacterSetTable;
    ObjectArray<Rule> mtRuleTable;
    ObjectArray<FAState> mtDFATable;
    ObjectArray<LRActionTable> mtLALRTable;
    std::int16_t miInitialDFAState = 0;
    std::int16_t miInitialLALRState = 0;
    std::int32_t mlStartSymbolIndex = 0;
    std::string msName, msVersion, msAuthor, msAbout, msCaseSensitive, msStartSymbol;
    std::string msLoadError;
    std::string msInternalError;
    // Sets msInternalError; only on the way to MessageInternalError.
    void SetInternalError(std::string sReason);
    std::string msAboutText;  // the program's, not the grammar's "About" parameter

    // Source. OpenTextString starts a fresh string stream, so a text can follow a
    // file on the same engine.
    std::unique_ptr<Stream> mpSource;

    // Tokenizer state. The look-ahead buffer is msLookahead from miLookaheadStart on;
    // cutting a token off its front only moves the start, and the consumed prefix is
    // dropped once it outweighs the rest, so appends and cuts are amortised O(1).
    std::u16string msLookahead;
    std::size_t miLookaheadStart = 0;
    // One past the last buffered character the scanner has looked at; what lies
    // beyond was read ahead only, and goes back to the source on Reset.
    std::size_t miLookaheadSeen = 0;
    // NextDFAState's answers for characters below kDFACacheChars, per state;
    // kDFAUnknown until asked. Emptied whenever the tables may change.
    static constexpr std::int32_t kLookaheadBlock = 4096;
    static constexpr std::int32_t kDFACacheChars = 128;
    static constexpr std::int16_t kDFAUnknown = -2;
    std::vector<std::int16_t> mtDFACache;
    // Built with it: each state's accepted symbol (-1 for none), or kDFANoState for
    // a state the table does not hold, so a scan step reads no state object.
    static constexpr std::int32_t kDFANoState = INT32_MIN;
    std::vector<std::int32_t> mtDFAAccept;
    std::int32_t mlScanLineNumber = 1;
    std::int32_t mlScanColumnNumber = 1;
    std::int32_t mlCurrentLineNumber = 1;
    std::int32_t mlCurrentColumnNumber = 1;
    std::shared_ptr<Symbol> mpErrorSymbol;
    std::shared_ptr<Symbol> mpEndSymbol;

    // Parse state.
    TokenStack mtInputStack;
    TokenStack mtLALRStack;
    std::int32_t mlCurrentLALRState = 0;
    TokenStack mtExpectedTokens;
    std::int16_t miCommentLevel = 0;
    std::u16string msCurrentComment;
    bool mbHaveReduction = false;
    bool mbTrimReductions = true;
    // The LALR tables as one flat array, state by symbol: (action code << 16) | value,
    // or -1 where the tables must be asked. The lookups of every step then touch one
    // entry instead of a chain of objects. Emptied whenever the tables change.
    std::vector<std::int32_t> mtActionCache;
    std::int32_t mlActionCacheStates = 0;
    std::int32_t mlActionCacheSymbols = 0;
    std::vector<std::uint8_t> mtPassThroughRules;  // 1 for a rule that passes through
    // Built with the flat action table, by rule: for a rule of one symbol the table
    // index of its head (below the flat table's symbol count), with kUnitRuleNonterminal when
    // that symbol is a nonterminal; -1 for any other rule.
    static constexpr std::int32_t kUnitRuleNonterminal = 0x10000;
    std::vector<std::int32_t> mtUnitRuleHeads;
    // The outcomes of recent trimmed runs (TakeTrimmedRun), by start; valid while the
    // tables, TrimReductions and the pass-through rules stay as they were.
    struct tTrimmedRun {
        std::uint64_t lKey = 0;  // 0: empty; else kRunKnown with the run's start
        std::uint64_t lTaken = 0;
        std::int32_t lState = 0;
        std::int16_t iLastRule = -1;
    };
    static constexpr std::uint64_t kRunKnown = std::uint64_t{1} << 63;
    static constexpr std::size_t kTrimmedRunSlots = 256;
    std::unique_ptr<tTrimmedRun[]> maTrimmedRuns = std::make_unique<tTrimmedRun[]>(kTrimmedRunSlots);
    void ForgetTrimmedRuns() { std::fill_n(maTrimmedRuns.get(), kTrimmedRunSlots, tTrimmedRun{}); }
    const Rule* mpLastReducedRule = nullptr;
    Action mLastAction;
    std::int64_t mlReductionsSinceShift = 0;
    std::int32_t mlStackDepthAtShift = 0;
};

}  // namespace nbx
