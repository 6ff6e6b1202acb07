#pragma once

#include <cstdint>
#include <memory>

#include "grammar/NumberSet.h"

namespace nbx {

// One edge of a tokenizer DFA state: on a character of the set, go to Target.
struct FAEdge {
    std::shared_ptr<NumberSet> Characters;  // the character-set table entry; may be empty
    std::int16_t Target = 0;                // DFA state index
    std::int16_t SetIndex = 0;              // character-set table index
};

}  // namespace nbx
