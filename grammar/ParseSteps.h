#pragma once
// The parse driver's steps as records a viewer can show: the state stack before the
// step, the look-ahead token and the action (shift, reduce then goto, accept, or an
// error with the expected tokens). A ParseStepRecorder watches an engine between
// Parse() calls through its read-only accessors; RecordParse runs a whole parse.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nbx {

class GrammarParser;

// Lines and columns count from 1 as the engine counts them; the end is just past the
// last character, so an empty span starts and ends at the same place.
struct SourceSpan {
    std::int32_t StartLine = 0;
    std::int32_t StartColumn = 0;
    std::int32_t EndLine = 0;
    std::int32_t EndColumn = 0;
    bool operator==(const SourceSpan&) const = default;
};

// The span of a token whose text starts at line, column: the tokenizer's own rule, a
// CR starts a line and an LF takes no column.
SourceSpan SpanOfText(std::int32_t lLine, std::int32_t lColumn, std::u16string_view sText);
// "3:5-3:9".
std::string SpanText(const SourceSpan& oSpan);
// The text in double quotes, with \" \\ \r \n \t and \xHH for other control characters.
std::string QuotedText(std::string_view sText);

struct ParseStep {
    enum class Kind { Shift, Reduce, Accept, SyntaxError, LexicalError, CommentError, InternalError };
    Kind What = Kind::InternalError;
    // The state stack before the step, bottom first: each state with the symbol (as
    // a rule writes it) of the token the driver pushed with it; "" at the bottom.
    std::vector<std::pair<std::int16_t, std::string>> Stack;
    std::int16_t LookaheadSymbol = -1;  // table index; -1 when there is none
    std::string Lookahead;              // the symbol as a rule writes it: '+', (EOF)
    std::string LookaheadText;          // the token's text, UTF-8
    SourceSpan LookaheadSpan;
    std::int32_t State = -1;      // Shift: the state entered
    std::int32_t Rule = -1;       // Reduce: the rule's table index
    std::string RuleText;         // Reduce: "<A> ::= x <B>"
    std::int32_t RuleLength = 0;  // Reduce: right-hand-side symbols
    std::int32_t Goto = -1;       // Reduce: the state the goto entered
    std::vector<std::string> Expected;  // SyntaxError: the terminals the state accepts
    std::string Reason;  // InternalError: what the engine met (GrammarParser::InternalErrorReason), if it said
};

class ParseStepRecorder {
public:
    // Without stacks the steps leave Stack empty, which is all a tree needs.
    explicit ParseStepRecorder(bool bWithStacks = true) : mbWithStacks(bWithStacks) {}
    // Call before each Parse().
    void Before(const GrammarParser& oParser);
    // Call after it with its message; true when a step happened, then set in oStep.
    // One call to Parse() takes at most one step only with TrimReductions off and
    // no pass-through rules; with them the driver's other steps go unseen.
    bool After(const GrammarParser& oParser, std::int32_t lMessage, ParseStep& oStep);

private:
    bool mbWithStacks;
    std::uint64_t mlSerial = 0;
    std::vector<std::pair<std::int16_t, std::string>> mtStack;
    std::int16_t miLookaheadSymbol = -1;
    std::string msLookahead;
    std::string msLookaheadText;
    SourceSpan mLookaheadSpan;
};

// Parses the engine's open source to the end, appending every step, and returns the
// last message (MessageAccept when the text is accepted). Turns TrimReductions off
// and clears the pass-through rules, so that every step is seen.
std::int32_t RecordParse(GrammarParser& oParser, std::vector<ParseStep>& tSteps, bool bWithStacks = true);

// "0 Identifier 3 '=' 5".
std::string StackText(const ParseStep& oStep);
// One line, without a line end:
//   stack 0 <E> 2 | lookahead '+' "+" | shift to state 4
//   ... | reduce by rule 1 <E> ::= <E> '+' <T>, goto state 2
//   ... | accept
//   ... | syntax error, expected: '(' Number
std::string StepText(const ParseStep& oStep);
// Every step on a line of its own, numbered from 1.
std::string StepsText(const std::vector<ParseStep>& tSteps);

}  // namespace nbx
