#pragma once
// The grammar explorer and the parse walk of the page: a JSON face over a
// grammar as cGrammarExplorer builds it (conflicts resolved in memory) and over
// a cParseStepper walking the recorded steps of one text. The grammar is the
// dialect's (data/nbx.grm, built once, shared by every walk) until the page opens
// another from its source; a text is then parsed by that grammar alone. The page
// only lays out what these answers say.
//
//   UseGrammar(source, name), UseDialect()   the grammar explored (and the
//                   walk closed); both answer Grammar()
//   Choose(c, a)    the walk takes action a of conflict c (both indices) there
//   Grammar()       {name, dialect, ok, built, canParse, summary, messages, choices,
//                   messageLines: [[kind, text]...], states, rules: [text...],
//                   terminals: [[name, kind]...], conflictStates,
//                   conflicts: [{state, lookahead, column, kind, actions: [{text,
//                   chosen, target}], resolution, example: {unifying, input,
//                   symbols, at, firstAction, secondAction, first, second, text}}],
//                   sets: {nullable, first: [[symbol, [terminals]]...], follow: ...}};
//                   a derivation is {rows: [[depth, text, kind, rule]...], dot}
//   Table()         {columns: [symbol...], terminalColumns, rows: [[cell text...]...],
//                   conflicts: [[state, column, [action text...], chosen, resolution]...],
//                   conflictNote}
//   Errors()        the error catalogue: {complete, note, entries: [{state, input,
//                   expected, unexpected}]} (made when first asked for)
//   Views()         for a grammar opened in the page, the walked text's {tokens,
//                   steps: [[text, span, parts, resolution]...], accepted}; else null
//   State(n, la)    a state's view (StateJson below); la a look-ahead symbol, -1 none
//   Dot(...)        the automaton in DOT: a neighbourhood or the whole of it
//   Open(text)      records the parse of text and stands before its first step
//   Command(what)   step, reduction, statement, continue, back, restart
//   Moment(fold, whole)   where the walk stands:
//       {open, total, done, current, halt, atEnd, canStepBack, stepBackUnit,
//        step, resolved (the last step's conflict as words, "" for none),
//        lookaheadSpan, place: {state, lookahead, column, resolution},
//        view (the state view at the place, its items the look-ahead selects marked),
//        forest: [[depth, text, span, current, folded]...] (the pending stack),
//        radius, dot (the current state's neighbourhood lit, or the whole automaton)}
//   SetRadius(n)    the neighbourhood drawn: the states within n edges (1 to 4)
//   Command and Open answer the moment (Moment's fold and whole as last asked).

#include <memory>
#include <string>
#include <vector>

#include "inspect/cParseStepper.h"

namespace nbx {

class cGrammarExplorer;
struct cViewGrammar;

class ParseWalk {
public:
    ParseWalk();
    ~ParseWalk();
    ParseWalk(const ParseWalk&) = delete;
    ParseWalk& operator=(const ParseWalk&) = delete;

    std::string UseGrammar(const std::string& sSource, const std::string& sName);
    std::string UseDialect();
    // The walk takes action lAction of conflict lConflict (indices into the
    // conflicts and their actions) wherever that cell is met; the explorer's
    // tables keep the conventional resolution. Closes the walk; answers Grammar().
    std::string Choose(int lConflict, int lAction);
    std::string Grammar() const;
    std::string Errors() const;
    std::string Views() const;
    std::string Table() const;
    std::string State(int lState, int lLookahead) const;
    // lCentre -1: every state; lCurrent the state lit (-1 none); bAllItems: the
    // closure items too, else the kernel.
    std::string Dot(int lCentre, int lRadius, int lCurrent, bool bAllItems) const;

    std::string Open(const std::string& sText);
    std::string Command(const std::string& sWhat);
    std::string Moment(bool bFold, bool bWhole);
    void SetRadius(int lRadius);

    struct tGrammar;

private:
    std::string MomentJson() const;
    const cGrammarExplorer& X() const;
    void Close();

    std::shared_ptr<const tGrammar> mpGrammar;
    std::string msViews = "null";
    std::vector<int> mtChoices;                   // per conflict: the action the walk takes
    std::unique_ptr<cViewGrammar> mpChoiceView;  // the walk's tables when a choice is not the conventional one
    std::vector<std::string> mtNotes;  // per step of the walk: its resolved conflict, or ""
    cParseStepper moWalk;
    bool mbOpen = false;
    bool mbFold = false;
    bool mbWhole = false;
    int mlRadius = 1;
    std::string msHalt;
};

}  // namespace nbx
