#pragma once
// The words of the Legend, from the core's own tables, so the page's Legend can
// never call a thing otherwise than its panes do.

#include <string>

namespace nbx {

// {instructions: [[code, mnemonic, cells, operands]...], binaryOperators and
// unaryOperators: [[code, name]...], builtins: [[id, name]...], types: [[code,
// name]...], frames: {main, newFrame}}. The instructions come from kIstroTable
// (vm/IstroTable.h), operands as the listing labels them; the names from the
// decoder (inspect/Decode.h), which every pane uses.
std::string Vocabulary();

}  // namespace nbx
