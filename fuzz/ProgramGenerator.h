/*
 * Builds source text by recursive descent: Program writes declarations, then procedures, then
 * statements, and the choices at each step come from the input bytes. Declarations, procedures and
 * statements append to msOut, while expressions, calls and simple statements return a string for
 * their caller to place. The name lists record what has been declared so far, so code written
 * later refers only to names in scope. Limits on depth and lines stop the nesting, and a spent
 * input leads every choice to its first variant.
 */
#pragma once
// A writer of valid programs of the dialect, steered by fuzz bytes: declarations,
// procedures with ByVal and ByRef parameters, nested If/ElseIf/Else and While
// blocks, calls, every operator, strings, reals. Every program it writes must
// compile. Shared by the targets that need deep, realistic code rather than what
// mutation of program text happens to reach.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nbx::fuzz {

// The bytes as a stream of choices; once they run out every choice is 0, which
// the generator takes as the shortest way to finish.
class Choices {
public:
    Choices(const std::uint8_t* pData, std::size_t lSize) : mpData(pData), mlSize(lSize) {}
    // Takes one byte per choice and none once the input is spent. n must not be 0, as it is the
    // divisor.
    unsigned Pick(unsigned n) { return mlNext < mlSize ? mpData[mlNext++] % n : 0; }
    // The hit is the last value, not 0, so with n above 1 a spent input answers false and optional
    // parts are left out.
    bool Chance(unsigned n) { return Pick(n) == n - 1; }  // one in n
    std::size_t Used() const { return mlNext; }
    // First byte highest: 00 00 01 02 gives 258.
    std::uint32_t Word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | Pick(256);
        return w;
    }

private:
    const std::uint8_t* mpData;
    std::size_t mlSize;
    std::size_t mlNext = 0;
};

// What a later call needs to know: the name, whether it yields a value, and how many arguments to
// write.
struct Procedure {
    std::string sName;
    bool bFunction;
    int iParams;
};

// Holds a reference to the Choices, which must outlive it. The lists and msOut are not reset
// between calls, so one Generator serves for one program.
class Generator {
public:
    explicit Generator(Choices& oChoices) : c(oChoices) {}

    // The order matters: procedures and statements pick from names that the earlier steps have
    // recorded. An empty input still gives a whole program, "Dim v0" followed by "print(0)".
    std::string Program() {
        const int nGlobals = 1 + static_cast<int>(c.Pick(4));
        for (int i = 0; i < nGlobals; ++i) Declaration(true);
        const int nProcedures = static_cast<int>(c.Pick(5));
        for (int i = 0; i < nProcedures; ++i) ProcedureText();
        const int nStatements = 1 + static_cast<int>(c.Pick(10));
        for (int i = 0; i < nStatements; ++i) Statement(0);
        return msOut;
    }

private:
    static constexpr int kMaxDepth = 4;
    static constexpr int kMaxExpr = 4;
    // A soft limit: from this line on Statement opens no new blocks, but blocks already open are
    // still filled and closed, so a text can run longer.
    static constexpr int kMaxLines = 160;

    // Keywords in any case: the dialect does not care.
    std::string Kw(const std::string& s) {
        // Six values in eight, 0 among them, leave the spelling alone. A byte is taken even for an
        // empty text, such as an absent access word.
        switch (c.Pick(8)) {
            case 6: {
                std::string t = s;
                for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                return t;
            }
            case 7: {
                std::string t = s;
                for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                return t;
            }
            default: return s;
        }
    }

    void EndLine() {
        switch (c.Pick(12)) {
            case 9: msOut += " ' note"; break;
            case 10: msOut += " " + Kw("Rem") + " more"; break;
            case 11: msOut += "\r\n"; break;  // a blank line follows
            default: break;
        }
        static const char* const kEnds[] = {"\r\n", "\n", "\r"};
        // Six values in eight give CR LF; otherwise a second choice takes a lone LF or a lone CR.
        msOut += kEnds[c.Pick(8) < 6 ? 0 : 1 + c.Pick(2)];
        ++miLines;
    }

    // One counter serves all prefixes and never goes back, so no name is declared twice: v0, p1,
    // a2. The digits also keep names apart from the keywords written here.
    std::string NewName(char cPrefix) { return std::string(1, cPrefix) + std::to_string(miNames++); }

    std::string Literal() {
        switch (c.Pick(12)) {
            case 0: return std::to_string(c.Pick(10));
            // The mask clears the top bit, so the number fits a signed 32-bit integer.
            case 1: return std::to_string(c.Word() & 0x7fffffff);
            case 2: return std::to_string(c.Pick(40000));
            case 3: {
                static const char kHex[] = "0123456789ABCDEF";
                std::string s = "&H";
                // One to eight digits, thus 32 bits at most.
                const unsigned n = 1 + c.Pick(8);
                for (unsigned i = 0; i < n; ++i) s += kHex[c.Pick(16)];
                return s;
            }
            case 4: {
                std::string s = "&O";
                // Ten octal digits are 30 bits, so the longest one still fits in 32.
                const unsigned n = 1 + c.Pick(10);
                for (unsigned i = 0; i < n; ++i) s += static_cast<char>('0' + c.Pick(8));
                return s;
            }
            case 5: {
                std::string s = std::to_string(c.Pick(1000)) + "." + std::to_string(c.Pick(100));
                if (c.Chance(3)) s += "E" + std::string(c.Chance(2) ? "-" : "") + std::to_string(c.Pick(30));
                return s;
            }
            case 6: return std::to_string(1 + c.Pick(9)) + "E" + std::to_string(c.Pick(12));
            case 7:
            case 8: {
                // Quotes come only as a doubled pair, so their number stays even and the closing
                // quote really ends the text. The count in the Pick below must match this list.
                static const char* const kPieces[] = {"a", "b", "12", "2.5", " ", "\"\"", "-3", "x y", "é", "0", "'"};
                std::string s = "\"";
                const unsigned n = c.Pick(4);
                for (unsigned i = 0; i < n; ++i) s += kPieces[c.Pick(11)];
                return s + "\"";
            }
            case 9: return Kw("True");
            case 10: return Kw("False");
            default: return Kw("Empty");
        }
    }

    // A name whose value can be read here.
    bool Readable(std::string& sName) {
        // The pointers stay good because no list changes before the choice is made. Constants may
        // be read, so they are included here, unlike in Assignable.
        std::vector<const std::string*> t;
        for (const auto& s : mtGlobals) t.push_back(&s);
        for (const auto& s : mtConsts) t.push_back(&s);
        for (const auto& s : mtLocals) t.push_back(&s);
        if (t.empty()) return false;
        sName = *t[c.Pick(static_cast<unsigned>(t.size()))];
        return true;
    }

    // A name that can be assigned here.
    bool Assignable(std::string& sName) {
        std::vector<const std::string*> t;
        for (const auto& s : mtGlobals) t.push_back(&s);
        for (const auto& s : mtLocals) t.push_back(&s);
        if (t.empty()) return false;
        sName = *t[c.Pick(static_cast<unsigned>(t.size()))];
        return true;
    }

    // The parentheses are written even for no arguments, also for a procedure declared without
    // any.
    std::string Arguments(int iCount, int iDepth) {
        std::string s = "(";
        for (int i = 0; i < iCount; ++i) {
            if (i > 0) s += ", ";
            s += Expr(iDepth + 1);
        }
        return s + ")";
    }

    std::string Call(int iDepth, bool bStatement) {
        std::vector<const Procedure*> t;
        // An expression needs a value, so only functions qualify there; a statement may call a Sub
        // or a function.
        for (const Procedure& p : mtProcedures)
            if (bStatement || p.bFunction) t.push_back(&p);
        const unsigned iBuiltins = bStatement ? 2 : 4;
        // One choice covers both groups, built-ins first. In a statement with one procedure known,
        // 0 and 1 are print and msgbox, and 2 is the procedure at index 0.
        const unsigned k = c.Pick(iBuiltins + static_cast<unsigned>(t.size()));
        if (k < iBuiltins) {
            static const char* const kStatements[] = {"print", "msgbox"};
            static const char* const kFunctions[] = {"clng", "cstr", "rnd", "inputbox"};
            const std::string sName = bStatement ? kStatements[k] : kFunctions[k];
            // Of the built-ins rnd alone takes no argument.
            return Kw(sName) + Arguments(sName == "rnd" ? 0 : 1, iDepth);
        }
        const Procedure& p = *t[k - iBuiltins];
        return p.sName + Arguments(p.iParams, iDepth);
    }

    std::string Expr(int iDepth) {
        std::string sName;
        // At the depth limit only cases 0 and 1 remain, a literal or a name. Neither recurses,
        // which is what ends the descent; a new case that calls Expr must stay out of these two.
        const unsigned iPick = iDepth >= kMaxExpr ? c.Pick(2) : c.Pick(16);
        switch (iPick) {
            case 0: return Literal();
            case 1:
            case 2: return Readable(sName) ? sName : Literal();
            case 3: return "(" + Expr(iDepth + 1) + ")";
            case 4: return "-" + Expr(iDepth + 1);
            case 5: return "+" + Expr(iDepth + 1);
            // Not binds more loosely than the operators it could follow.
            case 6: return "(" + Kw("Not") + " " + Expr(iDepth + 1) + ")";
            case 7:
            case 8: return Call(iDepth, false);
            default: {
                static const char* const kOps[] = {"Imp", "Eqv", "Xor", "Or", "And", ">=", "<=", ">", "<",
                                                   "<>", "=",   "&",   "+",  "-",  "Mod", "\\", "*", "/", "^"};
                const std::string sOp = kOps[c.Pick(19)];
                // Only word operators go through Kw; symbols have no case and take no byte for it.
                const bool bWord = std::isalpha(static_cast<unsigned char>(sOp[0])) != 0;
                std::string s = Expr(iDepth + 1) + " " + (bWord ? Kw(sOp) : sOp);
                if (c.Chance(16)) s += " _\r\n";  // the line goes on
                return s + " " + Expr(iDepth + 1);
            }
        }
    }

    void Indent(int iDepth) { msOut.append(static_cast<std::size_t>(2 * iDepth + (mbInProcedure ? 2 : 0)), ' '); }

    void Declaration(bool bTop) {
        Indent(0);
        if (bTop) {
            static const char* const kAccess[] = {"", "Public ", "Private "};
            msOut += Kw(kAccess[c.Pick(3)]);
        }
        const unsigned iKind = c.Pick(3);
        static const char* const kKinds[] = {"Dim", "Var", "Const"};
        msOut += Kw(kKinds[iKind]);
        const int n = 1 + static_cast<int>(c.Pick(3));
        for (int i = 0; i < n; ++i) {
            const std::string sName = NewName(iKind == 2 ? 'k' : 'v');
            msOut += (i == 0 ? " " : ", ") + sName;
            // A constant must have a value, a variable gets one about half the time. The value is
            // a literal, so it depends on no other name.
            if (iKind == 2 || c.Chance(2)) msOut += " = " + Literal();
            // The name is recorded under the scope it was written in. Constants get lists of their
            // own, which keeps them out of Assignable.
            if (iKind == 2) (bTop ? mtConsts : mtLocalConsts).push_back(sName);
            else (bTop ? mtGlobals : mtLocals).push_back(sName);
        }
        EndLine();
    }

    void ProcedureText() {
        Procedure p{NewName('p'), c.Chance(2), 0};
        static const char* const kAccess[] = {"", "Public ", "Private "};
        msOut += Kw(kAccess[c.Pick(3)]) + Kw(p.bFunction ? "Function" : "Sub") + " " + p.sName;
        // Drops the names of the procedure before, and has to come before the parameters are
        // recorded as locals.
        mtLocals.clear();
        mtLocalConsts.clear();
        switch (c.Pick(3)) {
            case 0: break;  // no parentheses: no parameters
            case 1: msOut += "()"; break;
            default: {
                p.iParams = 1 + static_cast<int>(c.Pick(3));
                msOut += "(";
                for (int i = 0; i < p.iParams; ++i) {
                    static const char* const kModes[] = {"", "ByVal ", "ByRef "};
                    const std::string sParam = NewName('a');
                    msOut += (i > 0 ? ", " : "") + Kw(kModes[c.Pick(3)]) + sParam;
                    mtLocals.push_back(sParam);
                }
                msOut += ")";
            }
        }
        EndLine();
        // Set only after the header line, so that the header stays at the margin and the body is
        // indented; it is cleared again before the End line.
        mbInProcedure = true;
        // The function's own name holds its result.
        if (p.bFunction) mtLocals.push_back(p.sName);
        const int nLocals = static_cast<int>(c.Pick(3));
        for (int i = 0; i < nLocals; ++i) Declaration(false);
        // Local constants join the readable ones for the length of the body. Nothing else is added
        // to mtConsts until the resize below, so cutting off that many entries at the end removes
        // exactly these.
        for (const auto& s : mtLocalConsts) mtConsts.push_back(s);
        // A Sub may call itself (the stack limit ends a recursion that does not).
        if (!p.bFunction && c.Chance(4)) mtProcedures.push_back(p);
        const int nStatements = static_cast<int>(c.Pick(6));
        for (int i = 0; i < nStatements; ++i) Statement(0);
        // Takes back the entry made for self-calls, since the procedure is added for good below;
        // without this it would stand in the list twice. Names are unique, so comparing them is
        // enough.
        if (!p.bFunction && !mtProcedures.empty() && mtProcedures.back().sName == p.sName) mtProcedures.pop_back();
        mtConsts.resize(mtConsts.size() - mtLocalConsts.size());
        mbInProcedure = false;
        mtLocals.clear();
        msOut += Kw("End") + " " + Kw(p.bFunction ? "Function" : "Sub");
        EndLine();
        // Added only after its end, so a body can call earlier procedures but not later ones, and
        // no two procedures call each other in a circle.
        mtProcedures.push_back(p);
    }

    // Returns the text without indent or line end, so that the one-line If can place it in the
    // middle of a line. iDepth is the starting depth of its expressions: the 1 passed from there
    // keeps them a level shallower.
    std::string SimpleStatement(int iDepth) {
        std::string sName;
        switch (c.Pick(8)) {
            case 0:
            case 1:
            case 2: return Call(iDepth, true);
            case 3:
                // With only constants declared there may be nothing to assign; a call needs no
                // variable and serves instead.
                if (!Assignable(sName)) return Call(iDepth, true);
                return sName + (c.Chance(2) ? " += " : " -= ") + Expr(iDepth);
            case 4:
                if (!Assignable(sName)) return Call(iDepth, true);
                return sName + (c.Chance(2) ? "++" : "--");
            case 5:
                if (c.Chance(8)) return Kw("End");
                [[fallthrough]];
            default:
                if (!Assignable(sName)) return Call(iDepth, true);
                return sName + " = " + Expr(iDepth);
        }
    }

    // Writes zero to three statements, so empty blocks occur too.
    void Block(int iDepth) {
        const int n = static_cast<int>(c.Pick(4));
        for (int i = 0; i < n; ++i) Statement(iDepth);
    }

    void Statement(int iDepth) {
        // At either limit the choice is fixed at 0, a simple statement, and no byte is taken.
        // Otherwise six values in ten are simple, one is a block If, one a one-line If and two are
        // loops.
        const unsigned iPick = iDepth >= kMaxDepth || miLines >= kMaxLines ? 0 : c.Pick(10);
        Indent(iDepth);
        std::string sName;
        switch (iPick) {
            case 6: {  // If ... ElseIf ... Else ... End If
                msOut += Kw("If") + " " + Expr(0) + " " + Kw("Then");
                EndLine();
                Block(iDepth + 1);
                const int nElseIfs = static_cast<int>(c.Pick(3));
                for (int i = 0; i < nElseIfs; ++i) {
                    Indent(iDepth);
                    msOut += Kw("ElseIf") + " " + Expr(0) + " " + Kw("Then");
                    EndLine();
                    Block(iDepth + 1);
                }
                if (c.Chance(2)) {
                    Indent(iDepth);
                    msOut += Kw("Else");
                    EndLine();
                    Block(iDepth + 1);
                }
                Indent(iDepth);
                msOut += Kw("End") + " " + Kw("If");
                break;
            }
            case 7:  // the one-line If
                msOut += Kw("If") + " " + Expr(0) + " " + Kw("Then") + " " + SimpleStatement(1);
                if (c.Chance(2)) msOut += " " + Kw("Else") + " " + SimpleStatement(1);
                break;
            case 8:
            case 9: {  // While, mostly counted so that it ends
                // A counted loop needs a variable, so without one it falls back to a free
                // condition. With a limit of 3 the body runs three times if it leaves the counter
                // alone, but it may assign that same name, so a run still needs a step limit.
                const bool bCounted = c.Pick(4) != 0 && Assignable(sName);
                if (bCounted) {
                    msOut += sName + " = 0";
                    EndLine();
                    Indent(iDepth);
                    msOut += Kw("While") + " " + sName + " < " + std::to_string(1 + c.Pick(5));
                } else {
                    msOut += Kw("While") + " " + Expr(0);
                }
                EndLine();
                Block(iDepth + 1);
                if (bCounted) {
                    Indent(iDepth + 1);
                    // Stands after the body as the last line before Wend, one level in, so each
                    // pass that gets here moves the counter on.
                    msOut += sName + " += 1";
                    EndLine();
                }
                Indent(iDepth);
                msOut += Kw("Wend");
                break;
            }
            default: msOut += SimpleStatement(0); break;
        }
        // Ends the last line of every form above, be it End If, Wend or a simple statement; the
        // branches end only their inner lines.
        EndLine();
    }

    Choices& c;
    std::string msOut;
    int miNames = 0;
    int miLines = 0;
    bool mbInProcedure = false;
    std::vector<std::string> mtGlobals, mtConsts, mtLocals, mtLocalConsts;
    std::vector<Procedure> mtProcedures;
};

}  // namespace nbx::fuzz
