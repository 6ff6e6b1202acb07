#pragma once
// One state of the tokenizer's DFA: the symbol it accepts, if any, and its
// outgoing edges in file order (the first edge whose set holds a character wins).

#include <cstdint>
#include <memory>

#include "grammar/FAEdge.h"
#include "grammar/NumberSet.h"
#include "grammar/ObjectArray.h"

namespace nbx {

class FAState {
public:
    NumberSet AcceptList;

    // -1 when the state does not accept. Writing a negative value makes it not accept.
    std::int16_t AcceptSymbol() const { return AcceptList.Count() == 0 ? -1 : AcceptList.Member(0); }
    void SetAcceptSymbol(std::int16_t Value) {
        AcceptList.Clear();
        if (Value >= 0) AcceptList.Add(Value);
    }

    void AddEdge(std::shared_ptr<NumberSet> Characters, std::int16_t TheTarget, std::int16_t SetIndex);
    std::int16_t EdgeCount() const;
    const FAEdge* Edge(std::int16_t Index) const { return mtEdges.Get(Index); }

private:
    ObjectArray<FAEdge> mtEdges;
};

}  // namespace nbx
