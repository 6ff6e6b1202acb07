#pragma once
// The front end made visible: the Tokens, Parse Tree and Parser panes of a text.

#include <string>

namespace nbx {

struct ParseStep;

// A step's text (StepText) in parts, [[text, state]...], state -1 for words: the
// states of the stack and the state a shift or goto enters, so that the page can
// make each state number a link without reading the text.
std::string StepPartsJson(const ParseStep& oStep);

// The front end's views of a text: {tokens: [[class, symbol, text, span]...],
// tree: [[depth, label, span, addresses]...], steps: [[text, span]...], accepted}.
// A span is [line, column, end line, end column] as the engine counts (from 1,
// UTF-16 columns); the tree's addresses are the instructions a node produced.
std::string FrontEnd(const std::string& sSource);

}  // namespace nbx
