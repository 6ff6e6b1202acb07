#pragma once
// The grammar explorer and the parse walk of the page: a JSON face over the
// dialect's grammar as cGrammarExplorer builds it from data/nbx.grm (built once,
// shared by every walk) and over a cParseStepper walking the recorded steps of
// one text. The page only lays out what these answers say.
//
//   Grammar()       {ok, messages, states, conflictStates, start, sets: {nullable,
//                   first: [[symbol, [terminals]]...], follow: ...}}
//   Table()         {columns: [symbol...], terminalColumns, rows: [[cell text...]...],
//                   conflicts: [[state, column, [action text...]]...]}
//   State(n, la)    a state's view (StateJson below); la a look-ahead symbol, -1 none
//   Dot(...)        the automaton in DOT: a neighbourhood or the whole of it
//   Open(text)      records the parse of text and stands before its first step
//   Command(what)   step, reduction, statement, continue, back, restart
//   Moment(fold, whole)   where the walk stands:
//       {open, total, done, current, halt, atEnd, canStepBack, stepBackUnit,
//        step, lookaheadSpan, place: {state, lookahead, column},
//        view (the state view at the place, its items the look-ahead selects marked),
//        forest: [[depth, text, span, current, folded]...] (the pending stack),
//        radius, dot (the current state's neighbourhood lit, or the whole automaton)}
//   SetRadius(n)    the neighbourhood drawn: the states within n edges (1 to 4)
//   Command and Open answer the moment (Moment's fold and whole as last asked).

#include <string>

#include "inspect/cParseStepper.h"

namespace nbx {

class ParseWalk {
public:
    std::string Grammar() const;
    std::string Table() const;
    std::string State(int lState, int lLookahead) const;
    // lCentre -1: every state; lCurrent the state lit (-1 none); bAllItems: the
    // closure items too, else the kernel.
    std::string Dot(int lCentre, int lRadius, int lCurrent, bool bAllItems) const;

    std::string Open(const std::string& sText);
    std::string Command(const std::string& sWhat);
    std::string Moment(bool bFold, bool bWhole);
    void SetRadius(int lRadius);

private:
    std::string MomentJson() const;

    cParseStepper moWalk;
    bool mbOpen = false;
    bool mbFold = false;
    bool mbWhole = false;
    int mlRadius = 1;
    std::string msHalt;
};

}  // namespace nbx
