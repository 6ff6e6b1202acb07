#pragma once
// The parse front: runs the grammar engine over one source text and turns each
// reduction into a compiler node (cReduction), so the accepted root is a tree of
// compiler nodes. Parser errors go into the log as one to three lines and give no
// tree; nothing is raised for them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/Host.h"
#include "compiler/cReduction.h"
#include "grammar/GrammarParser.h"

namespace nbx::modNBXParser {

// Gets each top-level item of the text (a line, a declaration, a procedure) as
// soon as it has been parsed whole.
using ItemHandler = std::function<void(const cReduction& oItem)>;

// The root node of the text, or nullptr after an error (already logged). The
// engine is reset afterwards, so it keeps no part of the tree alive.
// With fnItem, every top-level item goes to fnItem the moment it is complete and
// then leaves the tree: the list of top-level items in the root is empty, and a
// program of any length never has more than one item's tree in memory. fnItem
// must not throw.
std::shared_ptr<cReduction> ParseText(GrammarParser& oParser, std::string_view sText, ListBox& lstLog,
                                      const ItemHandler& fnItem = {});
// As ParseText on the file's text; a file that cannot be read raises its error.
std::shared_ptr<cReduction> ParseFile(GrammarParser& oParser, const std::string& sPath, ListBox& lstLog,
                                      const ItemHandler& fnItem = {});
// How the texts parsed on this thread went, for the tests and the benchmarks: the
// number built straight from the engine (BuildTree, the fast way), the number
// parsed again message by message (a text that does not parse, or one the fast way
// gave up on), and the bytes the node arena of the last fast parse held at its
// most (its blocks are kept until the root goes, so this is what the arena took).
struct tParseTally {
    std::int64_t lBuilt = 0;
    std::int64_t lReparsed = 0;
    std::size_t lArenaBytes = 0;
};
const tParseTally& ParseTally();

// A node for the engine's new reduction, at the engine's current position.
std::shared_ptr<cReduction> NewReduction(const GrammarParser& oParser, std::shared_ptr<Reduction> oReduction);
// The expression rules that only hand their one operand on to the next precedence
// level (<Add Exp> ::= <Mod Exp> and the like). Code generation steps through them;
// the parse front leaves them out of the tree it keeps.
bool IsPassRule(std::int32_t lRule);
// The rules the parse front hands on to the engine as pass-through: the pass rules
// and the other links of one nonterminal whose node code generation reads in its
// operand's place (<Value> ::= <Literal>, <Top Line> ::= <Line> and the like). Such
// a link is reduced on the same look-ahead as its operand, so the operand's node
// stands at the same position the link's would.
bool IsHandedOnRule(std::int32_t lRule);

}  // namespace nbx::modNBXParser
