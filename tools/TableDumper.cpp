/*
 * Prints a compiled table file in two passes over records held in memory. Dump copies the records
 * out of the reader and hands them to Printer, whose constructor indexes symbols, rules and
 * character sets by number. Run then prints the records in file order, using those indexes to turn
 * numbers into names. Fields that are absent or of the wrong type become placeholder text, so a
 * damaged record still gets its line.
 */
#include "tools/TableDumper.h"

#include <algorithm>
#include <map>
#include <vector>

#include "common/Host.h"
#include "grammar/CGTReader.h"
#include "grammar/GrammarTables.h"
#include "grammar/TableFile.h"
#include "grammar/TextConvert.h"
#include "tools/TableText.h"

namespace nbx {

namespace {

struct Record {
    int kind = 0;
    std::vector<EntryValue> entries;
};

// The reader reports unknown entry tags through its host; the dump shows them on stderr.
class DumpHost : public Host {
public:
    // Keeps a reference to the stream, which must outlive the host.
    explicit DumpHost(std::ostream& out) : mOut(out) {}
    void MessageBox(std::string_view sText, std::string_view) override { mOut << "nbxgram: " << sText << '\n'; }

private:
    std::ostream& mOut;
};

const char* KindName(int kind) {
    switch (kind) {
        case kSymbolNonterminal: return "nonterminal";
        case kSymbolTerminal: return "terminal";
        case kSymbolWhitespace: return "whitespace";
        case kSymbolEnd: return "end of file";
        case kSymbolCommentStart: return "comment start";
        case kSymbolCommentEnd: return "comment end";
        case kSymbolCommentLine: return "comment line";
        case kSymbolError: return "error";
        default: return "unknown kind";
    }
}

// The type is tested before each dereference, because the As... accessors are read without a check
// of their own. Types not listed are taken to be numbers.
std::string Show(const EntryValue& v) {
    switch (v.GetType()) {
        case EntryValue::Type::Empty: return "(empty)";
        case EntryValue::Type::Null: return "(missing)";
        case EntryValue::Type::Boolean: return *v.AsBoolean() ? "True" : "False";
        case EntryValue::Type::String: return "\"" + Utf16ToUtf8(*v.AsString()) + "\"";
        default: return std::to_string(*v.AsNumber());
    }
}

// Writes one UTF-16 unit as it appears inside a bracketed set. The characters with a meaning in
// that notation get a backslash, so a literal '-' cannot be mistaken for a range.
std::string UnitText(char16_t c) {
    static const char* hex = "0123456789ABCDEF";
    if (c == '\\' || c == ']' || c == '[' || c == '-' || c == '^') return std::string("\\") + static_cast<char>(c);
    if (c == '\t') return "\\t";
    if (c == '\n') return "\\n";
    if (c == '\r') return "\\r";
    // Tab, line feed and carriage return must be handled before this test, which would otherwise
    // write them in hex. 0x1F gives \x1F: the high digit is 0x1F >> 4 = 1, the low one 15.
    if (c < 0x20 || c == 0x7F) return std::string("\\x") + hex[c >> 4] + hex[c & 15];
    if (c >= 0x100 || (c >= 0x80 && c < 0xA0)) {
        std::string s = "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) s += hex[(c >> shift) & 15];
        return s;
    }
    return Utf16ToUtf8(std::u16string(1, c));
}

// A set in bracket notation with runs of three or more as ranges.
std::string SetText(const std::u16string& units) {
    // Sorting and removing duplicates puts neighbouring units side by side, which the search for
    // runs below depends on.
    std::vector<char16_t> sorted(units.begin(), units.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string out = "[";
    for (std::size_t i = 0; i < sorted.size();) {
        // j moves to the last unit of the unbroken run that starts at i. The comparison adds in
        // int, so 0xFFFF + 1 does not wrap round to 0.
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
        // j - i is one less than the run length. "abc" gives 2 and is written a-c; "ab" gives 1
        // and is written out, as a range would be longer.
        if (j - i >= 2) {
            out += UnitText(sorted[i]) + "-" + UnitText(sorted[j]);
        } else {
            for (std::size_t k = i; k <= j; ++k) out += UnitText(sorted[k]);
        }
        i = j + 1;
    }
    return out + "]";
}

// Holds references to the records and the stream, so both must outlive the printer. The lookup
// maps are complete once the constructor ends.
class Printer {
public:
    Printer(const std::vector<Record>& records, std::ostream& out) : mRecords(records), mOut(out) {
        // Names first, so forward references (the start symbol, goto targets) print readably.
        for (const Record& r : records) {
            // Records too short to index are passed over here, but Run still prints them.
            if (r.kind == kRecordSymbol && r.entries.size() >= 3) {
                const auto index = r.entries[0].ToNumber();
                const auto name = r.entries[1].ToText();
                const auto kind = r.entries[2].ToNumber();
                // If two records carry the same index, the later one wins, and references show its
                // name.
                if (index && name && kind) mSymbols[*index] = {Utf16ToUtf8(*name), *kind};
            } else if (r.kind == kRecordRule && r.entries.size() >= 1) {
                const auto index = r.entries[0].ToNumber();
                if (!index) continue;
                GrammarTables::Rule rule;
                // -1 stands for an entry that is missing or no number; RuleText shows it as "?".
                rule.nonterminal = r.entries.size() >= 2 ? r.entries[1].ToNumber().value_or(-1) : -1;
                // Entry 0 is the rule's index and entry 1 its nonterminal. Entry 2 is not used,
                // and the right-hand side starts at entry 3.
                for (std::size_t k = 3; k < r.entries.size(); ++k) rule.symbols.push_back(r.entries[k].ToNumber().value_or(-1));
                mRules[*index] = rule;
            } else if (r.kind == kRecordCharacterSet && r.entries.size() >= 2) {
                const auto index = r.entries[0].ToNumber();
                const auto chars = r.entries[1].ToText();
                if (index && chars) mSets[*index] = *chars;
            }
        }
        // Starting at -1 makes the vector below empty when there are no symbols, and keeps
        // negative indices from affecting its size.
        int maxSymbol = -1;
        for (const auto& [i, sym] : mSymbols) maxSymbol = std::max(maxSymbol, i);
        // RuleText needs a vector addressed by symbol index, so gaps are filled with "?". Indices
        // 0 and 3 alone give four slots, with 1 and 2 as fillers.
        mTextTables.symbols.resize(static_cast<std::size_t>(maxSymbol + 1), {"?", kSymbolTerminal});
        for (const auto& [i, sym] : mSymbols) if (i >= 0) mTextTables.symbols[static_cast<std::size_t>(i)] = sym;
    }

    void Run() {
        int previous = -1;
        for (const Record& r : mRecords) {
            // A heading appears whenever the kind changes, so a file that mixes kinds repeats its
            // headings.
            if (r.kind != previous) Heading(r.kind);
            previous = r.kind;
            switch (r.kind) {
                case kRecordParameters: Parameters(r); break;
                case kRecordTableCounts: Counts(r); break;
                case kRecordInitialStates: Initial(r); break;
                case kRecordCharacterSet: CharSet(r); break;
                case kRecordSymbol: SymbolRecord(r); break;
                case kRecordRule: RuleRecord(r); break;
                case kRecordDFAState: DfaState(r); break;
                case kRecordLALRState: LalrState(r); break;
                default: Unknown(r); break;
            }
        }
    }

private:
    // An index past the end yields a null entry, which Show prints as "(missing)". The methods
    // below can thus ask for a position without checking the record's length.
    EntryValue Field(const Record& r, std::size_t i) const { return i < r.entries.size() ? r.entries[i] : EntryValue::Null(); }
    std::string Num(const Record& r, std::size_t i) const { return Show(Field(r, i)); }

    // An entry that is no number is shown raw, and a number without a symbol record is shown with
    // a note.
    std::string SymbolName(const EntryValue& v) const {
        const auto n = v.ToNumber();
        if (!n) return Show(v);
        auto it = mSymbols.find(*n);
        if (it == mSymbols.end()) return std::to_string(*n) + " (no such symbol)";
        return SymbolText(it->second.name, it->second.kind);
    }

    std::string RuleString(int index) const {
        auto it = mRules.find(index);
        if (it == mRules.end()) return "(no such rule)";
        // The rule is placed alone in slot 0, which is why RuleText is called with 0 and not with
        // index. Each call overwrites the previous rule; mTextTables is mutable so that this const
        // method can do so.
        mTextTables.rules.assign(1, it->second);
        return TableText::RuleText(mTextTables, 0);
    }

    void Heading(int kind) {
        const char* title = "Unknown records";
        switch (kind) {
            case kRecordParameters: title = "Parameters"; break;
            case kRecordTableCounts: title = "Table counts"; break;
            case kRecordInitialStates: title = "Initial states"; break;
            case kRecordCharacterSet: title = "Character sets"; break;
            case kRecordSymbol: title = "Symbols"; break;
            case kRecordRule: title = "Rules"; break;
            case kRecordDFAState: title = "DFA states"; break;
            case kRecordLALRState: title = "LALR states"; break;
            default: break;
        }
        mOut << (mFirstHeading ? "" : "\n") << title << '\n';
        mFirstHeading = false;
    }

    void Parameters(const Record& r) {
        const char* names[] = {"Name", "Version", "Author", "About", "Case Sensitive"};
        // Pads each label to 16 columns: "Name" gets 12 spaces, "Case Sensitive" gets 2. A label
        // must not exceed 16 characters, since the subtraction is unsigned.
        for (std::size_t i = 0; i < 5; ++i) mOut << "  " << names[i] << std::string(16 - std::string(names[i]).size(), ' ') << Show(Field(r, i)) << '\n';
        mOut << "  Start Symbol    " << Num(r, 5) << ' ' << SymbolName(Field(r, 5)) << '\n';
    }

    void Counts(const Record& r) {
        mOut << "  symbols " << Num(r, 0) << ", character sets " << Num(r, 1) << ", rules " << Num(r, 2)
             << ", DFA states " << Num(r, 3) << ", LALR states " << Num(r, 4) << '\n';
    }

    void Initial(const Record& r) { mOut << "  DFA " << Num(r, 0) << ", LALR " << Num(r, 1) << '\n'; }

    void CharSet(const Record& r) {
        const auto chars = Field(r, 1).ToText();
        mOut << "  " << Num(r, 0) << "  " << (chars ? SetText(*chars) : Show(Field(r, 1))) << '\n';
    }

    void SymbolRecord(const Record& r) {
        const auto kind = Field(r, 2).ToNumber();
        const auto name = Field(r, 1).ToText();
        // SymbolText needs both name and kind, so if either is unusable the raw name entry is
        // shown.
        mOut << "  " << Num(r, 0) << "  " << (kind ? KindName(*kind) : "?") << "  "
             << (name && kind ? SymbolText(Utf16ToUtf8(*name), *kind) : Show(Field(r, 1))) << '\n';
    }

    void RuleRecord(const Record& r) {
        const auto index = Field(r, 0).ToNumber();
        mOut << "  " << Num(r, 0) << "  " << (index ? RuleString(*index) : "?") << '\n';
    }

    void DfaState(const Record& r) {
        mOut << "  State " << Num(r, 0);
        if (Field(r, 1).ToBoolean().value_or(false)) mOut << "  accepts " << SymbolName(Field(r, 2));
        mOut << '\n';
        // Edges start at entry 4 in groups of three: set index, target state and one entry that is
        // not printed. A record of 7 entries has one edge, at 4 and 5. A group cut short still
        // prints, with "(missing)" for its absent target.
        for (std::size_t k = 4; k < r.entries.size(); k += 3) {
            const auto set = Field(r, k).ToNumber();
            // A set entry that is no number takes the same path as an unknown set index.
            auto it = set ? mSets.find(*set) : mSets.end();
            mOut << "    set " << Num(r, k) << ' ' << (it == mSets.end() ? "(no such set)" : SetText(it->second))
                 << " -> " << Num(r, k + 1) << '\n';
        }
    }

    void LalrState(const Record& r) {
        mOut << "  State " << Num(r, 0) << '\n';
        // Actions start at entry 2 in groups of four: symbol, action code, target and one entry
        // that is not printed. A second action thus starts at entry 6.
        for (std::size_t k = 2; k < r.entries.size(); k += 4) {
            const auto action = Field(r, k + 1).ToNumber();
            mOut << "    " << SymbolName(Field(r, k)) << "  ";
            // A code that is no number is treated as 0, and the default branch prints the raw
            // entries.
            switch (action.value_or(0)) {
                case kActionShift: mOut << "shift " << Num(r, k + 2); break;
                case kActionReduce: {
                    const auto rule = Field(r, k + 2).ToNumber();
                    mOut << "reduce " << Num(r, k + 2) << ' ' << (rule ? RuleString(*rule) : "?");
                    break;
                }
                case kActionGoto: mOut << "goto " << Num(r, k + 2); break;
                case kActionAccept: mOut << "accept"; break;
                default: mOut << "action " << Num(r, k + 1) << ' ' << Num(r, k + 2); break;
            }
            mOut << '\n';
        }
    }

    void Unknown(const Record& r) {
        mOut << "  kind " << r.kind << ':';
        for (const EntryValue& v : r.entries) mOut << ' ' << Show(v);
        mOut << '\n';
    }

    const std::vector<Record>& mRecords;
    std::ostream& mOut;
    bool mFirstHeading = true;
    std::map<int, GrammarTables::Symbol> mSymbols;
    std::map<int, GrammarTables::Rule> mRules;
    std::map<int, std::u16string> mSets;
    mutable GrammarTables mTextTables;  // symbols for rule texts; rules hold the one being shown
};

}  // namespace

// Returns false only if opening fails. Trouble further on is noted on diagnostics, and what was
// read up to there is still printed.
bool TableDumper::Dump(const std::string& path, std::ostream& out, std::ostream& diagnostics, std::string& error) {
    DumpHost host(diagnostics);
    CGTReader reader(&host);
    if (!reader.OpenFile(path, "R")) {
        error = reader.ErrorDescription();
        return false;
    }
    std::vector<Record> records;
    while (reader.GetNextRecord()) {
        Record r;
        r.kind = reader.RecordType();
        for (std::int16_t i = 0; i < reader.EntryCount(); ++i) r.entries.push_back(reader.Entry(i));
        records.push_back(std::move(r));
    }
    // GetNextRecord ends the loop both at the end of the file and at a bad record start; Eof tells
    // the two apart.
    if (!reader.Eof()) diagnostics << "nbxgram: " << path << ": a byte that should start a record is not the record marker; the rest is not shown\n";
    Printer(records, out).Run();
    return true;
}

}  // namespace nbx
