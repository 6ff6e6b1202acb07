/*
 * Parses the notation by recursive descent over the lexer's tokens, filling a GrammarDefinition
 * and a list of diagnostics. The case parameter is looked up first, then the statements are read
 * in order, and last the rules are resolved. Sets are computed while they are read and so must be
 * defined before use, whereas rules are only collected at first, because they may name terminals
 * declared further down. A syntax error is recorded and then thrown out of the nested readers to
 * the statement loop, which skips ahead and continues, so one run can report several mistakes.
 */
#include "tools/GrammarReader.h"

#include <map>
#include <optional>

#include "tools/GrammarLexer.h"
#include "tools/PredefinedSets.h"

namespace nbx {

namespace {

using T = GrammarToken::Type;

// Deep enough for any sensible grammar, shallow enough that recursion over the trees built
// from it cannot exhaust the stack.
constexpr int kMaxNesting = 100;

// Carries no data because the diagnostic is recorded before the throw. Parser::Run catches it, so
// it must only be thrown from code that runs inside a statement.
struct SyntaxFailure {};

// One symbol on the right side of a rule as written. Name and Literal stay text until Resolve,
// since their terminal may not be declared yet.
struct SymbolRef {
    enum class Type { Nonterminal, Name, Literal } type;
    std::string text;
    std::u16string units;
    int index = -1;  // nonterminal index, filled while reading
};

// One alternative of a rule: <A> ::= 'x' | 'y' ; makes two of these with the same lhs. An empty
// rhs is legal and means the alternative matches nothing.
struct PendingRule {
    int lhs = 0;
    std::vector<SymbolRef> rhs;
    int line = 0;
};

// Wording for the "but found" half of a message. The returned text brings its own quotes, so
// callers add none.
std::string Describe(const GrammarToken& t) {
    switch (t.type) {
        case T::Name: return "'" + t.text + "'";
        case T::Directive: return "'%" + t.text + "'";
        case T::Nonterminal: return "'<" + t.text + ">'";
        case T::Literal: return "the literal '" + t.text + "'";
        case T::Bracket: return "a character set";
        case T::SetRef: return "'{" + t.text + "}'";
        case T::Define: return "'::='";
        case T::Equals: return "'='";
        case T::Semicolon: return "';'";
        case T::Bar: return "'|'";
        case T::LParen: return "'('";
        case T::RParen: return "')'";
        case T::Question: return "'?'";
        case T::Star: return "'*'";
        case T::Plus: return "'+'";
        case T::Minus: return "'-'";
        case T::Error: return "an error";
        case T::End: return "the end of the file";
    }
    return "?";
}

// Returns -1 for a word that starts no terminal statement; Statement tests the result with >= 0
// before it chooses TerminalStatement.
int KindForKeyword(const std::string& word) {
    if (word == "token") return kSymbolTerminal;
    if (word == "whitespace") return kSymbolWhitespace;
    if (word == "comment-line") return kSymbolCommentLine;
    if (word == "comment-start") return kSymbolCommentStart;
    if (word == "comment-end") return kSymbolCommentEnd;
    return -1;
}

// The way back from KindForKeyword, for messages; a kind not listed is called a token.
const char* KindWord(int kind) {
    switch (kind) {
        case kSymbolWhitespace: return "whitespace";
        case kSymbolCommentLine: return "comment-line";
        case kSymbolCommentStart: return "comment-start";
        case kSymbolCommentEnd: return "comment-end";
        default: return "token";
    }
}

// Holds the state of one read. It keeps references to the caller's definition and diagnostics, so
// both must outlive it.
class Parser {
public:
    Parser(std::vector<GrammarToken> tokens, GrammarDefinition& def, std::vector<GrammarDiagnostic>& diags)
        : mTokens(std::move(tokens)), mDef(def), mDiags(diags), mFirstDiag(diags.size()) {}

    void Run() {
        // Has to come before any statement, since sets and literals are folded as soon as they are
        // read.
        PrescanCaseSensitivity();
        while (Cur().type != T::End) {
            try {
                Statement();
            } catch (const SyntaxFailure&) {
                SkipStatement();
            }
        }
        // Runs outside the try above, so nothing in it may throw SyntaxFailure; it records its
        // errors with Error and carries on.
        Resolve();
    }

private:
    // References into mTokens stay valid after Step, because the vector is not changed once the
    // parser is built. Many readers keep such a reference and use it after stepping on.
    const GrammarToken& Cur() const { return mTokens[mPos]; }
    // Clamped to the last token, which is End, so looking too far ahead sees End rather than
    // running off the vector.
    const GrammarToken& Ahead(std::size_t n) const {
        return mTokens[std::min(mPos + n, mTokens.size() - 1)];
    }
    // Never moves past End, so Cur is valid at all times and loops that wait for End do finish.
    void Step() { if (mTokens[mPos].type != T::End) ++mPos; }

    void Error(int line, std::string text) { mDiags.push_back({line, std::move(text), false}); }
    // Counts only what this parser added: diagnostics the caller already had and warnings do not
    // matter.
    bool HadError() const {
        for (std::size_t i = mFirstDiag; i < mDiags.size(); ++i)
            if (!mDiags[i].warning) return true;
        return false;
    }
    void Warning(int line, std::string text) { mDiags.push_back({line, std::move(text), true}); }

    // Reports at the current token. If the lexer left an Error token here, its own message is
    // used, as it says more than "found an error" would. The noreturn mark lets callers such as
    // SetTerm end a branch here without returning a value.
    [[noreturn]] void Fail(const std::string& expected) {
        const GrammarToken& t = Cur();
        if (t.type == T::Error) Error(t.line, t.text);
        else Error(t.line, "expected " + expected + " but found " + Describe(t));
        throw SyntaxFailure{};
    }

    [[noreturn]] void FailAt(int line, std::string text) {
        Error(line, std::move(text));
        throw SyntaxFailure{};
    }

    // Returns the token it matched, not the one that is current afterwards.
    const GrammarToken& Expect(T type, const std::string& what) {
        if (Cur().type != type) Fail(what);
        const GrammarToken& t = Cur();
        Step();
        return t;
    }

    void SkipStatement() {
        while (Cur().type != T::End && Cur().type != T::Semicolon) Step();
        Step();
    }

    // Case folding applies to sets and literals written anywhere in the file, so the
    // parameter is needed before the first statement is read.
    void PrescanCaseSensitivity() {
        // Looks at neighbouring pairs, so the bound leaves room for i + 1. A value that is neither
        // true nor false is passed over silently; Directive reports it when it gets there.
        for (std::size_t i = 0; i + 1 < mTokens.size(); ++i) {
            if (mTokens[i].type == T::Directive && mTokens[i].text == "case-sensitive" &&
                mTokens[i + 1].type == T::Name) {
                std::optional<bool> v = ParseBool(mTokens[i + 1].text);
                if (v) mFold = !*v;
            }
        }
    }

    // Ignores ASCII case, so True and TRUE count as true. An empty result means the word is
    // neither.
    static std::optional<bool> ParseBool(std::string word) {
        for (char& c : word) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (word == "true") return true;
        if (word == "false") return false;
        return std::nullopt;
    }

    // Applied where characters enter a set or a regular expression, so later steps need not know
    // about case.
    CharClass Folded(const CharClass& s) const { return mFold ? s.FoldCase() : s; }

    // Keywords are special only at the start of a statement. Elsewhere they are ordinary names, so
    // "token set = 'x';" declares a terminal called set.
    void Statement() {
        const GrammarToken& t = Cur();
        switch (t.type) {
            case T::Directive: Directive(); return;
            case T::Nonterminal: Rule(); return;
            case T::Name:
                if (t.text == "set") { SetStatement(); return; }
                if (KindForKeyword(t.text) >= 0) { TerminalStatement(); return; }
                Fail("a statement (set, token, whitespace, comment-line, comment-start, comment-end, a rule or a %parameter)");
            default:
                Fail("a statement");
        }
    }

    void Directive() {
        const GrammarToken& d = Cur();
        const std::string name = d.text;
        const int line = d.line;
        Step();
        if (mSeenDirectives.count(name)) FailAt(line, "parameter %" + name + " is given twice");
        if (name == "name" || name == "version" || name == "author" || name == "about") {
            // The value is stored at once, before the semicolon is checked, so a definition can
            // hold it even when the read fails.
            const std::string value = Expect(T::Literal, "a quoted text").text;
            if (name == "name") mDef.name = value;
            else if (name == "version") mDef.version = value;
            else if (name == "author") mDef.author = value;
            else mDef.about = value;
        } else if (name == "case-sensitive") {
            const GrammarToken& v = Expect(T::Name, "true or false");
            const std::optional<bool> b = ParseBool(v.text);
            if (!b) FailAt(v.line, "%case-sensitive takes true or false, not '" + v.text + "'");
            // Only records the choice for the users of the definition; the folding done here
            // follows mFold, set by the prescan.
            mDef.caseSensitive = *b;
        } else if (name == "start") {
            const GrammarToken& nt = Expect(T::Nonterminal, "a nonterminal like <Program>");
            // Kept as a name, because the rules for it may come later; Resolve turns it into an
            // index.
            mStartName = nt.text;
            mDef.startLine = nt.line;
        } else {
            FailAt(line, "unknown parameter %" + name +
                             " (known: %name, %version, %author, %about, %case-sensitive, %start)");
        }
        // Noted only after the value was accepted, so a parameter refused for its value can be
        // given again without also being called a duplicate.
        mSeenDirectives[name] = line;
        Expect(T::Semicolon, "';'");
    }

    void SetStatement() {
        Step();
        const GrammarToken& n = Expect(T::Name, "a set name");
        const std::string name = n.text;
        const int line = n.line;
        Expect(T::Equals, "'='");
        // The expression is computed before the name is entered in mSets, so a set cannot refer to
        // itself and no cycles can arise.
        CharClass value = SetExpr(0);
        Expect(T::Semicolon, "';' or a set operator");
        if (PredefinedSets::Find(name)) FailAt(line, "set name '" + name + "' is already a predefined set");
        auto it = mSets.find(name);
        if (it != mSets.end()) FailAt(line, "set '" + name + "' is defined twice (first on line " + std::to_string(it->second.second) + ")");
        // Only a warning here, but using an empty set in a terminal is an error, raised by Atom.
        if (value.Empty()) Warning(line, "set '" + name + "' is empty");
        mSets[name] = {std::move(value), line};
    }

    // Plus and minus have equal rank and group from the left: [abc] - [b] + [b] is ([abc] - [b]) +
    // [b], which is a, b and c again. Parentheses are needed for any other grouping.
    CharClass SetExpr(int depth) {
        CharClass value = SetTerm(depth);
        while (Cur().type == T::Plus || Cur().type == T::Minus) {
            const bool plus = Cur().type == T::Plus;
            Step();
            const CharClass rhs = SetTerm(depth);
            value = plus ? value.Union(rhs) : value.Minus(rhs);
        }
        return value;
    }

    CharClass SetTerm(int depth) {
        const GrammarToken& t = Cur();
        switch (t.type) {
            case T::Bracket: Step(); return Folded(t.set);
            case T::Literal: { Step(); return LiteralSet(t); }
            case T::SetRef: { Step(); return LookupSet(t); }
            case T::LParen: {
                // SetStatement starts at depth 0, so 100 nested parentheses are accepted and the
                // 101st fails.
                if (depth >= kMaxNesting) FailAt(t.line, "parentheses nested too deeply");
                Step();
                CharClass v = SetExpr(depth + 1);
                Expect(T::RParen, "')'");
                return v;
            }
            default: Fail("a character set ([...], {name} or a quoted text)");
        }
    }

    // In a set the order of the text is lost: 'aeiou' means any one of five characters, whereas
    // LiteralNode matches them one after another.
    CharClass LiteralSet(const GrammarToken& t) {
        CharClass s;
        for (char16_t u : t.units) {
            if (u == 0) FailAt(t.line, "U+0000 cannot be part of a character set");
            s.Add(u);
        }
        return Folded(s);
    }

    // Predefined names are tried first; SetStatement refuses to redefine them, so neither kind can
    // hide the other. The result is a copy, which callers may change freely.
    CharClass LookupSet(const GrammarToken& t) {
        if (const CharClass* p = PredefinedSets::Find(t.text)) return *p;
        auto it = mSets.find(t.text);
        if (it == mSets.end()) FailAt(t.line, "unknown set {" + t.text + "} (sets must be defined before use)");
        return it->second.first;
    }

    void TerminalStatement() {
        const int kind = KindForKeyword(Cur().text);
        Step();
        const GrammarToken& n = Expect(T::Name, std::string("a name for the ") + KindWord(kind));
        const std::string name = n.text;
        const int line = n.line;
        Expect(T::Equals, "'='");
        bool literal = false;
        // The whole expression is read before the name is checked, and the terminal is stored only
        // after all checks, so a refused one leaves no entry behind.
        std::unique_ptr<RegexNode> expr = Alternation(0, literal);
        Expect(T::Semicolon, "';' or more of the expression");
        if (name == "EOF" || name == "Error") FailAt(line, "the name '" + name + "' is reserved");
        auto it = mTerminals.find(name);
        if (it != mTerminals.end())
            FailAt(line, "terminal '" + name + "' is defined twice (first on line " +
                             std::to_string(mDef.terminals[static_cast<std::size_t>(it->second)].line) + ")");
        // 'a'* and 'a'? are refused here, since both accept nothing at all; 'a'+ passes.
        if (expr->Nullable()) FailAt(line, "terminal '" + name + "' would accept the empty text");
        TerminalDef def;
        def.name = name;
        def.kind = kind;
        def.expr = std::move(expr);
        def.literal = literal;
        def.line = line;
        // The index is the size before push_back, so this line must come first. mTerminals and
        // mDef.terminals have to grow together.
        mTerminals[name] = static_cast<int>(mDef.terminals.size());
        mDef.terminals.push_back(std::move(def));
    }

    // literal comes back true when every alternative is one plain quoted text.
    std::unique_ptr<RegexNode> Alternation(int depth, bool& literal) {
        // The outermost expression has depth 0 and each parenthesis adds one, so 99 nested groups
        // are accepted and the hundredth fails. Atom, Postfix and Sequence only pass the depth on.
        if (depth >= kMaxNesting) FailAt(Cur().line, "regular expression nested too deeply");
        std::vector<std::unique_ptr<RegexNode>> alts;
        literal = true;
        while (true) {
            bool seqLiteral = false;
            alts.push_back(Sequence(depth, seqLiteral));
            literal = literal && seqLiteral;
            if (Cur().type != T::Bar) break;
            Step();
        }
        // A lone alternative is returned as it is, so an Alternate node has at least two parts.
        // Sequence does the same for Concat.
        if (alts.size() == 1) return std::move(alts.front());
        auto node = RegexNode::Make(RegexNode::Kind::Alternate);
        node->parts = std::move(alts);
        return node;
    }

    std::unique_ptr<RegexNode> Sequence(int depth, bool& literal) {
        std::vector<std::unique_ptr<RegexNode>> parts;
        literal = false;
        int pieces = 0;
        bool onlyLiteral = true;
        while (true) {
            const T type = Cur().type;
            // These four tokens are the ones that can begin a piece. Anything else, such as '|',
            // ')' or ';', ends the sequence and is left for the caller to judge.
            if (type != T::LParen && type != T::Bracket && type != T::SetRef && type != T::Literal) break;
            bool pieceLiteral = false;
            parts.push_back(Postfix(depth, pieceLiteral));
            onlyLiteral = onlyLiteral && pieceLiteral;
            ++pieces;
        }
        if (parts.empty()) Fail("a regular expression");
        // 'if' counts as literal, while 'i' 'f' does not, although both match the same text.
        literal = pieces == 1 && onlyLiteral;
        if (parts.size() == 1) return std::move(parts.front());
        auto node = RegexNode::Make(RegexNode::Kind::Concat);
        node->parts = std::move(parts);
        return node;
    }

    std::unique_ptr<RegexNode> Postfix(int depth, bool& literal) {
        std::unique_ptr<RegexNode> node = Atom(depth, literal);
        // A run of repetition operators collapses to one (a*+ is a*, a+? is a*), which keeps
        // the tree shallow however many operators are written.
        std::optional<RegexNode::Kind> wrap;
        while (Cur().type == T::Question || Cur().type == T::Star || Cur().type == T::Plus) {
            const RegexNode::Kind k = Cur().type == T::Question ? RegexNode::Kind::Optional
                                    : Cur().type == T::Star   ? RegexNode::Kind::Star
                                                              : RegexNode::Kind::Plus;
            Step();
            wrap = !wrap || *wrap == k ? k : RegexNode::Kind::Star;
        }
        if (wrap) {
            auto outer = RegexNode::Make(*wrap);
            outer->parts.push_back(std::move(node));
            node = std::move(outer);
            // 'a'+ is no longer one fixed text, whatever Atom said about the 'a'.
            literal = false;
        }
        return node;
    }

    std::unique_ptr<RegexNode> Atom(int depth, bool& literal) {
        literal = false;
        const GrammarToken& t = Cur();
        if (t.type == T::LParen) {
            Step();
            // The inner flag is dropped on purpose of the rule that only a bare quoted text is
            // literal: ('if') is not.
            bool inner = false;
            auto node = Alternation(depth + 1, inner);
            Expect(T::RParen, "')'");
            return node;
        }
        // One token ahead decides between the two uses of a quoted text: before a minus it is a
        // set, so 'abc' - 'b' matches one character, a or c; otherwise it is matched in sequence.
        // Union is not available here, because '+' after a piece means repetition.
        if (Ahead(1).type == T::Minus) {
            CharClass s = SetTerm(kMaxNesting);
            while (Cur().type == T::Minus) {
                Step();
                // Refused before SetTerm sees it, to give advice that fits. The same holds for the
                // first operand, as groups were handled above, so the depth passed to SetTerm is
                // never put to the test.
                if (Cur().type == T::LParen) Fail("a character set ([...], {name} or a quoted text); name the set to subtract a group");
                s = s.Minus(SetTerm(kMaxNesting));
            }
            if (s.Empty()) FailAt(t.line, "the set difference is empty");
            return RegexNode::MakeSet(std::move(s));
        }
        if (t.type == T::Literal) {
            Step();
            literal = true;
            return LiteralNode(t);
        }
        CharClass s = SetTerm(kMaxNesting);
        if (s.Empty()) FailAt(t.line, "the character set is empty");
        return RegexNode::MakeSet(std::move(s));
    }

    // Builds one single-character set per UTF-16 unit and chains them, folding each by itself. A
    // one-unit literal needs no Concat around it.
    std::unique_ptr<RegexNode> LiteralNode(const GrammarToken& t) {
        std::vector<std::unique_ptr<RegexNode>> parts;
        for (char16_t u : t.units) {
            if (u == 0) FailAt(t.line, "U+0000 cannot be matched");
            parts.push_back(RegexNode::MakeSet(Folded(CharClass::Single(u))));
        }
        if (parts.size() == 1) return std::move(parts.front());
        auto node = RegexNode::Make(RegexNode::Kind::Concat);
        node->parts = std::move(parts);
        return node;
    }

    // Finds a nonterminal or adds it, so a given name keeps one index. The line stored is that of
    // the first call, which Resolve later uses to report a nonterminal without rules.
    int Nonterminal(const std::string& name, int line) {
        auto it = mNonterminals.find(name);
        if (it != mNonterminals.end()) return it->second;
        const int index = static_cast<int>(mDef.nonterminals.size());
        mDef.nonterminals.push_back({name, line});
        mNonterminals[name] = index;
        return index;
    }

    // Reads one head with all its alternatives. Several statements may share a head; their
    // alternatives simply add up.
    void Rule() {
        const GrammarToken& head = Cur();
        const std::string lhsName = head.text;
        const int lhsLine = head.line;
        Step();
        Expect(T::Define, "'::='");
        // Collect everything first so a broken statement adds no half rules.
        std::vector<PendingRule> alts;
        PendingRule current;
        current.line = lhsLine;
        std::vector<std::pair<std::string, int>> newNonterminals;
        while (true) {
            const GrammarToken& t = Cur();
            if (t.type == T::Nonterminal || t.type == T::Name || t.type == T::Literal) {
                // An alternative is reported at its first symbol. If it is empty, the line stays
                // that of the '|' before it, or of the head for the first one.
                if (current.rhs.empty()) current.line = t.line;
                SymbolRef ref;
                ref.type = t.type == T::Nonterminal ? SymbolRef::Type::Nonterminal
                         : t.type == T::Name        ? SymbolRef::Type::Name
                                                    : SymbolRef::Type::Literal;
                ref.text = t.text;
                ref.units = t.units;
                current.rhs.push_back(std::move(ref));
                if (t.type == T::Nonterminal) newNonterminals.emplace_back(t.text, t.line);
                // Checked here, where throwing is allowed; LiteralNodeNoThrow relies on it.
                if (t.type == T::Literal && t.units.find(u'\0') != std::u16string::npos)
                    FailAt(t.line, "U+0000 cannot be matched");
                Step();
            } else if (t.type == T::Bar) {
                alts.push_back(std::move(current));
                // Starts again from a fresh object, because the old one was moved from.
                current = PendingRule{};
                current.line = t.line;
                Step();
            } else if (t.type == T::Semicolon) {
                alts.push_back(std::move(current));
                Step();
                break;
            } else {
                Fail("a symbol (<Nonterminal>, terminal name or 'literal'), '|' or ';'");
            }
        }
        // Nothing was entered until the statement was complete. The head comes first, then the
        // others as written: as the first rule, <E> ::= <E> '+' <T> ; makes E number 0 and T
        // number 1.
        const int lhs = Nonterminal(lhsName, lhsLine);
        for (const auto& [name, line] : newNonterminals) Nonterminal(name, line);
        for (PendingRule& r : alts) {
            r.lhs = lhs;
            // Each name was entered just above, so the lookup finds an index and does not create a
            // stray entry.
            for (SymbolRef& ref : r.rhs)
                if (ref.type == SymbolRef::Type::Nonterminal) ref.index = mNonterminals[ref.text];
            mPending.push_back(std::move(r));
        }
    }

    // Turns the pending rules into rule definitions once every terminal is known.
    void Resolve() {
        std::vector<bool> hasRule(mDef.nonterminals.size(), false);
        for (const PendingRule& p : mPending) {
            RuleDef rule;
            rule.lhs = p.lhs;
            rule.line = p.line;
            // Set before the right side is looked at, so a rule with a bad symbol does not also
            // cause a "has no rule" message for its head.
            hasRule[static_cast<std::size_t>(p.lhs)] = true;
            bool ok = true;
            for (const SymbolRef& ref : p.rhs) {
                if (ref.type == SymbolRef::Type::Nonterminal) {
                    rule.rhs.push_back({false, ref.index});
                    continue;
                }
                int index = -1;
                // Names and literals are looked up in the same map, so once a terminal is declared
                // as plus, both plus and 'plus' in a rule refer to it.
                auto it = mTerminals.find(ref.text);
                if (it != mTerminals.end()) {
                    index = it->second;
                } else if (ref.type == SymbolRef::Type::Name) {
                    if (ref.text == "EOF" || ref.text == "Error")
                        Error(p.line, "'" + ref.text + "' is reserved and cannot be used in a rule");
                    else
                        Error(p.line, "unknown terminal '" + ref.text + "'");
                    // The loop goes on after a bad symbol, so all the faults of one rule are
                    // reported together.
                    ok = false;
                    continue;
                } else if (ref.text == "EOF" || ref.text == "Error") {
                    Error(p.line, "'" + ref.text + "' is a reserved symbol name; declare the terminal under another name");
                    ok = false;
                    continue;
                } else {
                    // A literal that is not declared becomes a terminal on first use, named after
                    // its own text. Entering it in mTerminals makes the next '+' find this one
                    // instead of adding a second.
                    TerminalDef def;
                    def.name = ref.text;
                    def.kind = kSymbolTerminal;
                    def.expr = LiteralNodeNoThrow(ref.units);
                    def.literal = true;
                    def.line = p.line;
                    index = static_cast<int>(mDef.terminals.size());
                    mTerminals[ref.text] = index;
                    mDef.terminals.push_back(std::move(def));
                }
                // Taken only after the push_back above, which may move the elements of the vector.
                const TerminalDef& term = mDef.terminals[static_cast<std::size_t>(index)];
                if (term.kind != kSymbolTerminal) {
                    Error(p.line, std::string(KindWord(term.kind)) + " terminal '" + term.name +
                                      "' cannot be used in a rule");
                    ok = false;
                    continue;
                }
                rule.rhs.push_back({true, index});
            }
            // A rule with a bad symbol is left out entirely rather than stored with a gap.
            if (ok) mDef.rules.push_back(std::move(rule));
        }
        for (std::size_t i = 0; i < mDef.nonterminals.size(); ++i)
            if (!hasRule[i])
                Error(mDef.nonterminals[i].line, "nonterminal <" + mDef.nonterminals[i].name + "> has no rule");
        if (mPending.empty()) {
            // After an earlier error the rules are most likely what that error swallowed:
            // saying so again would only send the reader looking for a second fault.
            if (!HadError()) Error(0, "the grammar has no rules");
            return;
        }
        // Without %start the head of the first rule read becomes the start symbol. A start name
        // that occurs in rules but has none of its own was already reported by the loop above.
        if (!mStartName.empty()) {
            auto it = mNonterminals.find(mStartName);
            if (it == mNonterminals.end()) Error(mDef.startLine, "start symbol <" + mStartName + "> has no rule");
            else mDef.startNonterminal = it->second;
        } else {
            mDef.startNonterminal = mPending.front().lhs;
        }
    }

    // LiteralNode without the U+0000 check, because Resolve has no handler for a throw and Rule
    // has already refused such text. The lexer refuses empty literals, so there is at least one
    // part.
    std::unique_ptr<RegexNode> LiteralNodeNoThrow(const std::u16string& units) {
        std::vector<std::unique_ptr<RegexNode>> parts;
        for (char16_t u : units) parts.push_back(RegexNode::MakeSet(Folded(CharClass::Single(u))));
        if (parts.size() == 1) return std::move(parts.front());
        auto node = RegexNode::Make(RegexNode::Kind::Concat);
        node->parts = std::move(parts);
        return node;
    }

    // Ends with an End token, as Cur, Ahead and Step assume.
    std::vector<GrammarToken> mTokens;
    std::size_t mPos = 0;
    GrammarDefinition& mDef;
    std::vector<GrammarDiagnostic>& mDiags;
    std::size_t mFirstDiag;  // diagnostics before this one are not ours
    // True when letter case is to be ignored; without the parameter it stays false.
    bool mFold = false;
    std::map<std::string, int> mSeenDirectives;
    // Each set with the line that defined it, kept for the message about a second definition.
    std::map<std::string, std::pair<CharClass, int>> mSets;
    // Name to index in mDef.terminals; mNonterminals does the same for mDef.nonterminals.
    std::map<std::string, int> mTerminals;
    std::map<std::string, int> mNonterminals;
    // In source order, which decides both the order of mDef.rules and the default start symbol.
    std::vector<PendingRule> mPending;
    std::string mStartName;
};

}  // namespace

// Whatever out held is discarded first, while new diagnostics are added behind those already in
// the list. After a false result out may be partly filled, so it should not be used as a grammar.
bool GrammarReader::Read(std::string_view source, GrammarDefinition& out, std::vector<GrammarDiagnostic>& diagnostics) {
    out = GrammarDefinition{};
    const std::size_t before = diagnostics.size();
    Parser(GrammarLexer::Tokenize(source), out, diagnostics).Run();
    // Starts at the old size, so errors from an earlier call do not make this one fail. Warnings
    // alone still give true.
    for (std::size_t i = before; i < diagnostics.size(); ++i)
        if (!diagnostics[i].warning) return false;
    return true;
}

}  // namespace nbx
