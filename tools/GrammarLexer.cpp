/*
 * Turns grammar source into a flat list of tokens closed by an End token. The text is decoded to
 * code points up front; then a loop skips blanks and # comments and picks a reader by the first
 * character of what follows. The readers share one position and one line counter, which move
 * forward together. Bad input does not stop the scan: it becomes an Error token that carries the
 * message, and scanning goes on behind it, so it is left to the parser to report it.
 */
#include "tools/GrammarLexer.h"

#include "grammar/TextConvert.h"

namespace nbx {

namespace {

// These two tests accept ASCII only, so the readers below can cast an accepted code point to char
// without losing bits.
bool IsNameStart(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char32_t c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Gives 0 to 15, or -1 for anything that is no hex digit; BracketChar uses the negative result to
// notice an escape that is too short. 'f' comes out as 5 + 10 = 15.
int HexValue(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Holds the decoded text and the reading position for one run. Apart from the constructor's skip,
// Advance alone moves mPos, which keeps mLine in step with the line ends passed.
class Scanner {
public:
    explicit Scanner(std::string_view source) : mText(DecodeUtf8(source)) {
        if (!mText.empty() && mText.front() == 0xFEFF) mPos = 1;  // a byte order mark is not text
    }

    std::vector<GrammarToken> Run() {
        std::vector<GrammarToken> out;
        while (true) {
            SkipBlanksAndComments();
            if (mPos >= mText.size()) break;
            // Next has to consume at least one character on every path, errors included, or this
            // loop would never finish.
            out.push_back(Next());
        }
        // Even empty source yields this token, so the parser can look at its current token without
        // a bounds check.
        GrammarToken end;
        end.type = GrammarToken::Type::End;
        end.line = mLine;
        out.push_back(end);
        return out;
    }

private:
    // Past the end this gives 0, so comparing with a real character simply fails there. A U+0000
    // in the source reads the same, which is why loops that must tell the two apart also ask
    // AtEnd.
    char32_t Peek(std::size_t ahead = 0) const {
        return mPos + ahead < mText.size() ? mText[mPos + ahead] : char32_t(0);
    }
    bool AtEnd(std::size_t ahead = 0) const { return mPos + ahead >= mText.size(); }

    // Indexes without a check, so callers must know they are not at the end. Only '\n' counts as a
    // line end, so "\r\n" adds one line, not two.
    void Advance() {
        if (mText[mPos] == '\n') ++mLine;
        ++mPos;
    }

    void SkipBlanksAndComments() {
        while (!AtEnd()) {
            // A comment stops in front of its '\n'; the next turn of this loop consumes that as a
            // blank and counts the line.
            const char32_t c = Peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                Advance();
            } else if (c == '#') {
                while (!AtEnd() && Peek() != '\n') Advance();
            } else {
                break;
            }
        }
    }

    // Stamps the current line, so it must be called before the token's characters are consumed.
    GrammarToken Make(GrammarToken::Type type) {
        GrammarToken t;
        t.type = type;
        t.line = mLine;
        return t;
    }

    // Takes the line as an argument because the scan may have moved on since the token began.
    GrammarToken Fail(int line, std::string message) {
        GrammarToken t;
        t.type = GrammarToken::Type::Error;
        t.line = line;
        t.text = std::move(message);
        return t;
    }

    GrammarToken Punct(GrammarToken::Type type) {
        GrammarToken t = Make(type);
        Advance();
        return t;
    }

    GrammarToken Next() {
        const char32_t c = Peek();
        const int line = mLine;
        if (c == kInvalidUtf8) { Advance(); return Fail(line, "invalid UTF-8 in the grammar source"); }
        if (IsNameStart(c)) return ReadName();
        switch (c) {
            case '%': return ReadDirective();
            case '<': return ReadNonterminal();
            case '\'': case '"': return ReadLiteral();
            case '[': return ReadBracket();
            case '{': return ReadSetRef();
            case ':':
                // Peek gives 0 past the end, so a "::" that ends the text falls through to the
                // error. Only the first colon is consumed then: ":=" becomes an Error token
                // followed by Equals.
                if (Peek(1) == ':' && Peek(2) == '=') {
                    GrammarToken t = Make(GrammarToken::Type::Define);
                    Advance(); Advance(); Advance();
                    return t;
                }
                Advance();
                return Fail(line, "unexpected ':' (did you mean '::='?)");
            case '=': return Punct(GrammarToken::Type::Equals);
            case ';': return Punct(GrammarToken::Type::Semicolon);
            case '|': return Punct(GrammarToken::Type::Bar);
            case '(': return Punct(GrammarToken::Type::LParen);
            case ')': return Punct(GrammarToken::Type::RParen);
            case '?': return Punct(GrammarToken::Type::Question);
            case '*': return Punct(GrammarToken::Type::Star);
            case '+': return Punct(GrammarToken::Type::Plus);
            case '-': return Punct(GrammarToken::Type::Minus);
            default: break;
        }
        Advance();
        std::string shown;
        AppendUtf8(shown, c);
        return Fail(line, "unexpected character '" + shown + "'");
    }

    GrammarToken ReadName() {
        GrammarToken t = Make(GrammarToken::Type::Name);
        while (!AtEnd() && IsNameChar(Peek())) { t.text.push_back(static_cast<char>(Peek())); Advance(); }
        // The kind keywords carry a hyphen; names never do, so joining here is unambiguous.
        if (t.text == "comment" && Peek() == '-' && IsNameStart(Peek(1))) {
            // Reads the suffix ahead without moving; k counts the hyphen and the characters after
            // it. For "comment-line" k ends at 5 and five characters are consumed. With an unknown
            // suffix nothing is, so "comment-x" becomes Name, Minus, Name.
            std::string rest;
            std::size_t k = 1;
            while (!AtEnd(k) && IsNameChar(Peek(k))) { rest.push_back(static_cast<char>(Peek(k))); ++k; }
            if (rest == "line" || rest == "start" || rest == "end") {
                for (std::size_t i = 0; i < k; ++i) Advance();
                t.text += "-" + rest;
            }
        }
        return t;
    }

    GrammarToken ReadDirective() {
        GrammarToken t = Make(GrammarToken::Type::Directive);
        Advance();
        while (!AtEnd() && (IsNameChar(Peek()) || Peek() == '-')) {
            char32_t c = Peek();
            // Lower-casing makes %Start and %start the same parameter, so the parser compares with
            // lower-case words only.
            if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
            t.text.push_back(static_cast<char>(c));
            Advance();
        }
        if (t.text.empty()) return Fail(t.line, "'%' must be followed by a parameter name");
        return t;
    }

    GrammarToken ReadNonterminal() {
        GrammarToken t = Make(GrammarToken::Type::Nonterminal);
        Advance();
        while (true) {
            // The character that ends the broken name stays unread, so in "<Stmt <Expr>" the error
            // is followed by a proper token for <Expr>.
            if (AtEnd() || Peek() == '\n' || Peek() == '\r' || Peek() == '<')
                return Fail(t.line, "unterminated nonterminal name '<" + t.text + "'");
            const char32_t c = Peek();
            if (c == '>') { Advance(); break; }
            if (c == kInvalidUtf8) { Advance(); return Fail(t.line, "invalid UTF-8 in a nonterminal name"); }
            if (c == 0) { Advance(); return Fail(t.line, "U+0000 cannot be part of a nonterminal name"); }
            AppendUtf8(t.text, c);
            Advance();
        }
        if (t.text.empty()) return Fail(t.line, "empty nonterminal name '<>'");
        return t;
    }

    // A backslash has no special meaning in a literal, unlike in a bracket set. The content is
    // stored twice: units for matching, text for messages and names.
    GrammarToken ReadLiteral() {
        GrammarToken t = Make(GrammarToken::Type::Literal);
        const char32_t quote = Peek();
        Advance();
        while (true) {
            if (AtEnd() || Peek() == '\n' || Peek() == '\r') return Fail(t.line, "unterminated quoted literal");
            const char32_t c = Peek();
            if (c == quote) {
                // A doubled quote stands for one quote character: 'it''s' gives it's. This has to
                // be tested before the quote is taken as the closing one.
                if (Peek(1) == quote) { Advance(); Advance(); AppendUtf16(t.units, c); AppendUtf8(t.text, c); continue; }
                Advance();
                break;
            }
            if (c == kInvalidUtf8) { Advance(); return Fail(t.line, "invalid UTF-8 in a quoted literal"); }
            if (c == 0) { Advance(); return Fail(t.line, "U+0000 cannot be part of a quoted literal"); }
            AppendUtf16(t.units, c);
            AppendUtf8(t.text, c);
            Advance();
        }
        if (t.units.empty()) return Fail(t.line, "empty quoted literal");
        return t;
    }

    GrammarToken ReadSetRef() {
        GrammarToken t = Make(GrammarToken::Type::SetRef);
        Advance();
        while (!AtEnd() && IsNameChar(Peek())) { t.text.push_back(static_cast<char>(Peek())); Advance(); }
        // Covers an empty name, a stray character and the end of the text, where Peek gives 0.
        if (Peek() != '}' || t.text.empty()) {
            // Skip to the closing brace on this line so one mistake gives one message.
            while (!AtEnd() && Peek() != '}' && Peek() != '\n') Advance();
            if (Peek() == '}') Advance();
            return Fail(t.line, "a set reference is a name in braces, like {letter}");
        }
        Advance();
        return t;
    }

    // One member of a bracket set, escapes resolved. Returns false with a message on error.
    bool BracketChar(char32_t& out, bool& escaped, std::string& error) {
        escaped = false;
        const char32_t c = Peek();
        if (c == kInvalidUtf8) { Advance(); error = "invalid UTF-8 in a character set"; return false; }
        if (c != '\\') { Advance(); out = c; return true; }
        escaped = true;
        Advance();
        if (AtEnd() || Peek() == '\n') { error = "unterminated character set"; return false; }
        const char32_t e = Peek();
        Advance();
        switch (e) {
            case '\\': case ']': case '[': case '-': case '^': out = e; return true;
            case 't': out = 9; return true;
            case 'n': out = 10; return true;
            case 'v': out = 11; return true;
            case 'f': out = 12; return true;
            case 'r': out = 13; return true;
            case 'x': case 'u': {
                const int digits = e == 'x' ? 2 : 4;
                char32_t v = 0;
                for (int i = 0; i < digits; ++i) {
                    const int h = AtEnd() ? -1 : HexValue(Peek());
                    // The offending character is not consumed, so in "[\x4]" the closing bracket
                    // is still there for ReadBracket to stop at.
                    if (h < 0) {
                        error = std::string("\\") + static_cast<char>(e) + " needs " + std::to_string(digits) + " hex digits";
                        return false;
                    }
                    // Builds the value from the left: \x41 goes 0, 4, then 4 * 16 + 1 = 65, the
                    // letter A.
                    v = v * 16 + static_cast<char32_t>(h);
                    Advance();
                }
                out = v;
                return true;
            }
            default: {
                std::string shown;
                AppendUtf8(shown, e == kInvalidUtf8 ? U'\uFFFD' : e);
                error = "unknown escape '\\" + shown + "' in a character set";
                return false;
            }
        }
    }

    GrammarToken ReadBracket() {
        GrammarToken t = Make(GrammarToken::Type::Bracket);
        Advance();
        std::string error;
        bool any = false;
        while (true) {
            if (AtEnd() || Peek() == '\n' || Peek() == '\r') { error = "unterminated character set"; break; }
            if (Peek() == ']') { Advance(); break; }
            char32_t lo = 0;
            bool escaped = false;
            if (!BracketChar(lo, escaped, error)) break;
            // A single member is added as a range of one: [a-cx] adds a to c, then x to x.
            char32_t hi = lo;
            // A '-' between two members makes a range; first or last it is a plain minus.
            if (Peek() == '-' && !AtEnd(1) && Peek(1) != ']' && Peek(1) != '\n') {
                // An escaped minus does not get here: in [a\-z] the character after a is the
                // backslash, so the members are a, - and z.
                Advance();
                bool escapedHi = false;
                if (!BracketChar(hi, escapedHi, error)) break;
                if (hi < lo) { error = "reversed range in a character set"; break; }
            }
            // hi is not below lo by now, so testing lo for zero and hi for the upper limit covers
            // both ends.
            if (lo == 0) { error = "U+0000 cannot be part of a character set"; break; }
            if (hi > 0xFFFF) { error = "characters beyond U+FFFF cannot be part of a character set"; break; }
            t.set.AddRange(lo, hi);
            any = true;
        }
        if (error.empty() && !any) error = "empty character set '[]'";
        // Dropping the rest stops at the line end, so a missing ']' cannot swallow the lines
        // below.
        if (!error.empty()) {
            while (!AtEnd() && Peek() != ']' && Peek() != '\n') Advance();
            if (Peek() == ']') Advance();
            return Fail(t.line, error);
        }
        return t;
    }

    // Code points rather than bytes, so looking ahead by one means one character.
    std::vector<char32_t> mText;
    std::size_t mPos = 0;
    int mLine = 1;
};

}  // namespace

std::vector<GrammarToken> GrammarLexer::Tokenize(std::string_view source) {
    return Scanner(source).Run();
}

}  // namespace nbx
