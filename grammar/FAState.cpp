/*
 * Appends outgoing edges to a tokenizer DFA state and reports their number, capped at 32767 so
 * that it fits the 16-bit index Edge takes.
 */
#include "grammar/FAState.h"

#include <algorithm>

namespace nbx {

void FAState::AddEdge(std::shared_ptr<NumberSet> Characters, std::int16_t TheTarget, std::int16_t SetIndex) {
    auto pEdge = std::make_shared<FAEdge>();
    pEdge->Characters = std::move(Characters);
    pEdge->Target = TheTarget;
    pEdge->SetIndex = SetIndex;
    mtEdges.Add(std::move(pEdge));
}

std::int16_t FAState::EdgeCount() const {
    return static_cast<std::int16_t>(std::min<std::int32_t>(mtEdges.Count(), INT16_MAX));
}

}  // namespace nbx
