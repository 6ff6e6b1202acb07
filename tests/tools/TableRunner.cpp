/*
 * Runs built tables on a text. Scan walks the DFA and cuts the text into tokens, ScanNames turns
 * these into symbol names, and ParseTree filters them and feeds them to an LALR stack machine that
 * builds the tree as a string. Nothing is kept between calls, and the tables are only read. State,
 * symbol and rule numbers from the tables are mostly used as indexes without a check, so the
 * tables have to be consistent.
 */
#include "TableRunner.h"

#include "grammar/TextConvert.h"
#include "tools/GrammarDefinition.h"

namespace nbx::test {

namespace {

// Returns the position in the state's action list, not the action. -1 stands for a state out of
// range as well as for a symbol without an entry. Terminals and nonterminals share the list, so
// ParseTree uses this for gotos too.
int FindAction(const GrammarTables& t, int state, int symbol) {
    if (state < 0 || static_cast<std::size_t>(state) >= t.lalrStates.size()) return -1;
    const auto& actions = t.lalrStates[static_cast<std::size_t>(state)];
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i].symbol == symbol) return static_cast<int>(i);
    return -1;
}

// The first symbol of the kind wins. Callers put the result into a token and index with it later,
// so the tables need an Error and an End symbol.
int SymbolOfKind(const GrammarTables& t, int kind) {
    for (std::size_t i = 0; i < t.symbols.size(); ++i)
        if (t.symbols[i].kind == kind) return static_cast<int>(i);
    return -1;
}

}  // namespace

// An accepting state is noted only after a character was taken, and an error takes one character,
// so each turn moves on and no token is empty.
std::vector<ScannedToken> Scan(const GrammarTables& t, const std::u16string& text) {
    std::vector<ScannedToken> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        int state = t.initialDfaState;
        int acceptSymbol = -1;
        std::size_t acceptLength = 0;
        for (std::size_t k = pos; k < text.size(); ++k) {
            int next = -1;
            for (const auto& e : t.dfaStates[static_cast<std::size_t>(state)].edges)
                if (t.charSets[static_cast<std::size_t>(e.charSet)].find(text[k]) != std::u16string::npos) { next = e.target; break; }
            if (next < 0) break;
            state = next;
            // The last accepting state is kept while the walk goes on. With the tokens Integer and
            // Real of the mini dialect, "12.x" is accepted at length 2, goes on over the dot and
            // gets stuck at x; the token is then "12", and scanning resumes at the dot.
            if (t.dfaStates[static_cast<std::size_t>(state)].acceptSymbol >= 0) {
                acceptSymbol = t.dfaStates[static_cast<std::size_t>(state)].acceptSymbol;
                acceptLength = k - pos + 1;
            }
        }
        if (acceptSymbol < 0) {
            // One UTF-16 unit is taken, so a character outside the basic plane gives two error
            // tokens.
            out.push_back({SymbolOfKind(t, kSymbolError), text.substr(pos, 1)});
            ++pos;
        } else {
            out.push_back({acceptSymbol, text.substr(pos, acceptLength)});
            pos += acceptLength;
        }
    }
    return out;
}

// Whitespace and comment tokens are listed too; only ParseTree drops them.
std::string ScanNames(const GrammarTables& t, const std::string& utf8) {
    std::string out;
    for (const ScannedToken& tok : Scan(t, Utf8ToUtf16(utf8))) {
        if (!out.empty()) out += ' ';
        out += t.symbols[static_cast<std::size_t>(tok.symbol)].name;
    }
    return out;
}

std::string ParseTree(const GrammarTables& t, const std::string& utf8) {
    const std::u16string text = Utf8ToUtf16(utf8);
    std::vector<ScannedToken> input;
    // Drop whitespace and comments the way the engine's driver does.
    {
        const std::vector<ScannedToken> raw = Scan(t, text);
        int depth = 0;
        bool lineComment = false;
        for (const ScannedToken& tok : raw) {
            const int kind = t.symbols[static_cast<std::size_t>(tok.symbol)].kind;
            if (lineComment) {
                // The token holding the line break ends the comment and is then handled as usual,
                // so a NewLine terminal after a comment still reaches the parser.
                if (tok.text.find_first_of(u"\r\n") == std::u16string::npos) continue;
                lineComment = false;
            }
            if (depth > 0) {
                if (kind == kSymbolCommentStart) ++depth;
                if (kind == kSymbolCommentEnd) --depth;
                continue;
            }
            if (kind == kSymbolWhitespace) continue;
            if (kind == kSymbolCommentStart) { depth = 1; continue; }
            if (kind == kSymbolCommentLine) { lineComment = true; continue; }
            input.push_back(tok);
        }
        // A block comment left open is an error, while a line comment may run to the end of the
        // text.
        if (depth > 0) return "comment error";
    }
    input.push_back({SymbolOfKind(t, kSymbolEnd), u""});

    // There is always one state more than there are trees: the initial state has no tree of its
    // own.
    std::vector<int> states{t.initialLalrState};
    std::vector<std::string> trees;
    std::size_t pos = 0;
    // The bound turns tables that reduce forever into an error instead of a hanging test.
    for (int guard = 0; guard < 1000000; ++guard) {
        const ScannedToken& tok = input[pos];
        // Looked at only when the parser gets to the token, so an earlier syntax error is reported
        // first.
        if (t.symbols[static_cast<std::size_t>(tok.symbol)].kind == kSymbolError)
            return "lexical error at '" + Utf16ToUtf8(tok.text) + "'";
        const int a = FindAction(t, states.back(), tok.symbol);
        if (a < 0) return "syntax error at '" + Utf16ToUtf8(tok.text) + "'";
        const auto& action = t.lalrStates[static_cast<std::size_t>(states.back())][static_cast<std::size_t>(a)];
        switch (action.action) {
            case kActionShift:
                states.push_back(action.target);
                trees.push_back(Utf16ToUtf8(tok.text));
                ++pos;
                break;
            case kActionReduce: {
                const auto& rule = t.rules[static_cast<std::size_t>(action.target)];
                const std::size_t n = rule.symbols.size();
                std::string node = "<" + t.symbols[static_cast<std::size_t>(rule.nonterminal)].name + ">(";
                // The last n trees are the children in source order. For an empty rule n is 0,
                // nothing is popped and the node is "<S>()".
                for (std::size_t i = trees.size() - n; i < trees.size(); ++i)
                    node += (i == trees.size() - n ? "" : " ") + trees[i];
                node += ")";
                trees.resize(trees.size() - n);
                states.resize(states.size() - n);
                // The goto is looked up in the state uncovered by the pop, so the stack has to
                // shrink first.
                const int g = FindAction(t, states.back(), rule.nonterminal);
                if (g < 0) return "internal error";
                states.push_back(t.lalrStates[static_cast<std::size_t>(states.back())][static_cast<std::size_t>(g)].target);
                trees.push_back(node);
                break;
            }
            case kActionAccept:
                return trees.size() == 1 ? trees.front() : "internal error";
            default:
                return "internal error";
        }
    }
    return "internal error";
}

}  // namespace nbx::test
