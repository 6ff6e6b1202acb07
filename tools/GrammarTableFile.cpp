/*
 * Stores GrammarTables as a series of typed records and rebuilds them from such a series. Writing
 * puts the parameters, the table counts and the initial states ahead of the rows, because reading
 * sizes its vectors from the counts and then places each row by the index it carries. While
 * reading, the field helper and the record loop share one error string: the first reason put there
 * stops the loop and becomes the result. Once the records end, the remaining checks ask for the
 * required records and for a row in every counted slot.
 */
#include "tools/GrammarTableFile.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "grammar/CGTReader.h"
#include "tools/TextCodec.h"

namespace nbx {

namespace {

// The values are character codes, which lets an error message print the kind as a letter by a
// plain cast. Both directions use the same set, so a new kind needs a writer step and a case in
// Read.
enum RecordKind : int {
    kRecParameters = 'P',
    kRecCounts = 'T',
    kRecInitial = 'I',
    kRecCharSet = 'C',
    kRecSymbol = 'S',
    kRecRule = 'R',
    kRecDfaState = 'D',
    kRecLalrState = 'L',
};

// The value must already fit in a signed 16-bit integer, since the cast reports no loss. Indices,
// counts and the -1 of a non-accepting state all pass through here.
EntryValue Int(int v) { return EntryValue::Integer(static_cast<std::int16_t>(v)); }
EntryValue Text(const std::string& utf8) { return EntryValue::String(TextCodec::Utf8ToUtf16(utf8)); }

bool WriteRecords(CGTReader& w, const GrammarTables& t) {
    bool ok = true;
    // One failed record makes the final result false for good, but the records after it are still
    // attempted. That is harmless because Write throws the whole temporary file away on a false
    // result.
    auto record = [&](int kind, const std::vector<EntryValue>& entries) {
        w.SetRecordType(kind);
        w.Store(entries);
        if (!w.EndRecord()) {
            w.Clear();
            ok = false;
        }
    };
    // Fields carry no names in the file, so their order is the contract: four strings, the case
    // flag, then the start symbol, just as Read takes them.
    record(kRecParameters, {Text(t.name), Text(t.version), Text(t.author), Text(t.about),
                            EntryValue::Boolean(t.caseSensitive), Int(t.startSymbol)});
    // The order symbols, character sets, rules, DFA states, LALR states is also the order of the
    // five filled vectors in Read.
    record(kRecCounts, {Int(static_cast<int>(t.symbols.size())), Int(static_cast<int>(t.charSets.size())),
                        Int(static_cast<int>(t.rules.size())), Int(static_cast<int>(t.dfaStates.size())),
                        Int(static_cast<int>(t.lalrStates.size()))});
    record(kRecInitial, {Int(t.initialDfaState), Int(t.initialLalrState)});
    // Character sets are handed over as UTF-16 directly, while names go through Text for
    // conversion from UTF-8.
    for (std::size_t i = 0; i < t.charSets.size(); ++i)
        record(kRecCharSet, {Int(static_cast<int>(i)), EntryValue::String(t.charSets[i])});
    // The closing empty entry is a reserved field. Read insists that it is present but does not
    // look at its type.
    for (std::size_t i = 0; i < t.symbols.size(); ++i)
        record(kRecSymbol, {Int(static_cast<int>(i)), Text(t.symbols[i].name), Int(t.symbols[i].kind), EntryValue()});
    for (std::size_t i = 0; i < t.rules.size(); ++i) {
        // No length is stored for the right side: the reader takes symbols until the record has no
        // more fields. Rule 4 with left side 7 and right side 2, 3 becomes 4, 7, empty, 2, 3, and
        // an empty rule has just the first three.
        std::vector<EntryValue> e{Int(static_cast<int>(i)), Int(t.rules[i].nonterminal), EntryValue()};
        for (int s : t.rules[i].symbols) e.push_back(Int(s));
        record(kRecRule, e);
    }
    for (std::size_t i = 0; i < t.dfaStates.size(); ++i) {
        const auto& d = t.dfaStates[i];
        // Any negative acceptSymbol is written as false and -1, so non-accepting states have one
        // form in the file.
        std::vector<EntryValue> e{Int(static_cast<int>(i)), EntryValue::Boolean(d.acceptSymbol >= 0),
                                  Int(d.acceptSymbol >= 0 ? d.acceptSymbol : -1), EntryValue()};
        // Each edge takes three entries, the last one reserved. A state with two edges therefore
        // has 4 + 2 * 3 = 10 entries.
        for (const auto& edge : d.edges) {
            e.push_back(Int(edge.charSet));
            e.push_back(Int(edge.target));
            e.push_back(EntryValue());
        }
        record(kRecDfaState, e);
    }
    for (std::size_t i = 0; i < t.lalrStates.size(); ++i) {
        // Two leading entries, then four per action with the last one reserved: three actions give
        // 2 + 3 * 4 = 14 entries.
        std::vector<EntryValue> e{Int(static_cast<int>(i)), EntryValue()};
        for (const auto& a : t.lalrStates[i]) {
            e.push_back(Int(a.symbol));
            e.push_back(Int(a.action));
            e.push_back(Int(a.target));
            e.push_back(EntryValue());
        }
        record(kRecLalrState, e);
    }
    return ok;
}

// Strict field access for Read: a missing or mistyped field ends the read with a reason.
class Fields {
public:
    // Holds references to Read's own reader and error string, so a failure noted here is what ends
    // Read's loop.
    Fields(CGTReader& r, std::string& error) : mReader(r), mError(error) {}
    // The type is tested before the value is dereferenced. The argument only names the field in
    // the error text.
    std::optional<int> Number(const char* what) {
        const EntryValue v = mReader.RetrieveNext();
        if (v.GetType() != EntryValue::Type::Integer) return Fail<int>(what);
        return *v.AsNumber();
    }
    std::optional<bool> Boolean(const char* what) {
        const EntryValue v = mReader.RetrieveNext();
        if (v.GetType() != EntryValue::Type::Boolean) return Fail<bool>(what);
        return *v.AsBoolean();
    }
    std::optional<std::u16string> String(const char* what) {
        const EntryValue v = mReader.RetrieveNext();
        if (v.GetType() != EntryValue::Type::String) return Fail<std::u16string>(what);
        return *v.AsString();
    }
    // Accepts a field of whatever type and fails only when the record has none left. The int given
    // to Fail is arbitrary, as its result is dropped.
    bool Skip(const char* what) {
        if (mReader.RetrieveDone()) { Fail<int>(what); return false; }
        mReader.RetrieveNext();
        return true;
    }

private:
    // Keeps the first reason and ignores later ones, so a case can fetch several fields in a row
    // and test the error once. A rule record with a bad second field gives "record 'R': bad or
    // missing nonterminal".
    template <typename V> std::optional<V> Fail(const char* what) {
        if (mError.empty()) mError = std::string("record '") + static_cast<char>(mReader.RecordType()) + "': bad or missing " + what;
        return std::nullopt;
    }
    CGTReader& mReader;
    std::string& mError;
};

// The sign is tested before the cast to unsigned. With a size of 0 no index passes, which is how
// rows that come before the counts are refused.
bool InRange(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

}  // namespace

bool GrammarTableFile::Write(const GrammarTables& tables, const std::string& path, std::string& error) {
    const std::string temp = path + ".tmp";
    {
        // The inner block destroys the writer before the rename below, so the file is no longer
        // held open by it.
        CGTReader writer;
        if (!writer.OpenFile(temp, "W")) {
            error = "cannot write " + temp + ": " + writer.ErrorDescription();
            return false;
        }
        // The result is kept until after CloseFile, so that the temporary file is closed before it
        // is removed.
        const bool ok = WriteRecords(writer, tables);
        writer.CloseFile();
        if (!ok) {
            std::remove(temp.c_str());
            error = "writing " + temp + " failed (a record the format cannot hold, or the disk is full)";
            return false;
        }
    }
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing, which leaves room to
    // remove the temporary file and fill in the reason.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        error = "cannot replace " + path + ": " + ec.message();
        return false;
    }
    return true;
}

// The tables are cleared first and filled as records arrive, so after a false return they may hold
// part of the file and must not be used.
bool GrammarTableFile::Read(const std::string& path, GrammarTables& t, std::string& error) {
    t = GrammarTables{};
    error.clear();
    CGTReader reader;
    if (!reader.OpenFile(path, "R")) {
        error = reader.ErrorDescription();
        return false;
    }
    Fields f(reader, error);
    bool counted = false;
    bool sawParameters = false;
    bool sawInitial = false;
    // Which slots a record filled, per table: symbols, sets, rules, DFA states, LALR states.
    std::vector<bool> filled[5];
    while (error.empty() && reader.GetNextRecord()) {
        // A complete last record leaves the end-of-file flag clear; only a cut one sets it.
        if (reader.Eof()) {
            error = "the file ends inside a record";
            break;
        }
        switch (reader.RecordType()) {
            case kRecParameters: {
                // The declarators are evaluated from left to right, so the fields are taken in
                // file order. Passing the same calls as arguments of one function would not
                // guarantee that.
                auto name = f.String("name"), version = f.String("version"), author = f.String("author"),
                     about = f.String("about");
                auto cs = f.Boolean("case flag");
                auto start = f.Number("start symbol");
                // An empty optional always comes with an error text, so past this test every
                // dereference below is valid.
                if (!error.empty()) break;
                t.name = TextCodec::Utf16ToUtf8(*name);
                t.version = TextCodec::Utf16ToUtf8(*version);
                t.author = TextCodec::Utf16ToUtf8(*author);
                t.about = TextCodec::Utf16ToUtf8(*about);
                t.caseSensitive = *cs;
                t.startSymbol = *start;
                sawParameters = true;
                break;
            }
            case kRecCounts: {
                auto a = f.Number("count"), b = f.Number("count"), c = f.Number("count"), d = f.Number("count"),
                     e = f.Number("count");
                if (!error.empty()) break;
                // Negative counts are refused before the casts, which would otherwise turn -1 into
                // a huge size for resize.
                if (*a < 0 || *b < 0 || *c < 0 || *d < 0 || *e < 0) { error = "negative table count"; break; }
                t.symbols.resize(static_cast<std::size_t>(*a));
                t.charSets.resize(static_cast<std::size_t>(*b));
                t.rules.resize(static_cast<std::size_t>(*c));
                t.dfaStates.resize(static_cast<std::size_t>(*d));
                t.lalrStates.resize(static_cast<std::size_t>(*e));
                const std::size_t sizes[5] = {t.symbols.size(), t.charSets.size(), t.rules.size(),
                                              t.dfaStates.size(), t.lalrStates.size()};
                // Every slot starts as unfilled; each row record later marks its own, and the
                // checks at the end look for those still false.
                for (std::size_t k = 0; k < 5; ++k) filled[k].assign(sizes[k], false);
                counted = true;
                break;
            }
            case kRecInitial: {
                auto dfa = f.Number("initial DFA state"), lalr = f.Number("initial LALR state");
                if (!error.empty()) break;
                t.initialDfaState = *dfa;
                t.initialLalrState = *lalr;
                sawInitial = true;
                break;
            }
            case kRecCharSet: {
                auto index = f.Number("index");
                auto chars = f.String("characters");
                if (!error.empty()) break;
                if (!InRange(*index, t.charSets.size())) { error = "character set index out of range"; break; }
                t.charSets[static_cast<std::size_t>(*index)] = *chars;
                filled[1][static_cast<std::size_t>(*index)] = true;
                break;
            }
            case kRecSymbol: {
                auto index = f.Number("index");
                auto name = f.String("name");
                auto kind = f.Number("kind");
                // Skip stands first so that the reserved field is consumed in any case; the second
                // test catches a failure in the fields before it.
                if (!f.Skip("reserved field") || !error.empty()) break;
                if (!InRange(*index, t.symbols.size())) { error = "symbol index out of range"; break; }
                t.symbols[static_cast<std::size_t>(*index)] = {TextCodec::Utf16ToUtf8(*name), *kind};
                filled[0][static_cast<std::size_t>(*index)] = true;
                break;
            }
            case kRecRule: {
                auto index = f.Number("index");
                auto lhs = f.Number("nonterminal");
                if (!f.Skip("reserved field") || !error.empty()) break;
                if (!InRange(*index, t.rules.size())) { error = "rule index out of range"; break; }
                GrammarTables::Rule rule{*lhs, {}};
                // An empty right side skips the loop. A bad symbol sets the error, which ends both
                // this loop and the outer one.
                while (error.empty() && !reader.RetrieveDone())
                    if (auto s = f.Number("symbol")) rule.symbols.push_back(*s);
                t.rules[static_cast<std::size_t>(*index)] = std::move(rule);
                filled[2][static_cast<std::size_t>(*index)] = true;
                break;
            }
            case kRecDfaState: {
                auto index = f.Number("index");
                auto accepting = f.Boolean("accepting flag");
                auto accept = f.Number("accept symbol");
                if (!f.Skip("reserved field") || !error.empty()) break;
                if (!InRange(*index, t.dfaStates.size())) { error = "DFA state index out of range"; break; }
                GrammarTables::DfaState state;
                // The flag decides: when it is false the stored number is ignored and the state
                // gets -1, the value Write treats as non-accepting.
                state.acceptSymbol = *accepting ? *accept : -1;
                // Edges are read in whole groups of three. A group that breaks off sets the error
                // before push_back, so no half-read edge is kept.
                while (error.empty() && !reader.RetrieveDone()) {
                    auto set = f.Number("edge set"), target = f.Number("edge target");
                    if (f.Skip("reserved field") && error.empty()) state.edges.push_back({*set, *target});
                }
                t.dfaStates[static_cast<std::size_t>(*index)] = std::move(state);
                filled[3][static_cast<std::size_t>(*index)] = true;
                break;
            }
            case kRecLalrState: {
                auto index = f.Number("index");
                if (!f.Skip("reserved field") || !error.empty()) break;
                if (!InRange(*index, t.lalrStates.size())) { error = "LALR state index out of range"; break; }
                std::vector<GrammarTables::Action> actions;
                // The same scheme in groups of four: symbol, action code, target and the reserved
                // field.
                while (error.empty() && !reader.RetrieveDone()) {
                    auto symbol = f.Number("action symbol"), action = f.Number("action code"),
                         target = f.Number("action target");
                    if (f.Skip("reserved field") && error.empty()) actions.push_back({*symbol, *action, *target});
                }
                t.lalrStates[static_cast<std::size_t>(*index)] = std::move(actions);
                filled[4][static_cast<std::size_t>(*index)] = true;
                break;
            }
            default:
                error = "unknown record kind " + std::to_string(reader.RecordType());
                break;
        }
        // Rows that come too early have already failed their range test against empty tables, so
        // this catches the initial states record, which has no index to test.
        if (error.empty() && !counted && reader.RecordType() != kRecParameters && reader.RecordType() != kRecCounts)
            error = "a table record comes before the table counts";
    }
    // From here on each check runs only while the error is empty, so the most basic unmet
    // condition is the one reported.
    if (error.empty() && !reader.Eof()) error = "a byte that should start a record is not the record marker";
    if (error.empty() && !counted) error = "no table counts record";
    if (error.empty() && !sawParameters) error = "no parameters record";
    if (error.empty() && !sawInitial) error = "no initial states record";
    // Stops at the first gap. With a count of 3 and rows 0 and 2 present, the symbol table gives
    // "symbol 1 is missing".
    auto checkFilled = [&](const std::vector<bool>& slots, const char* what) {
        for (std::size_t i = 0; error.empty() && i < slots.size(); ++i)
            if (!slots[i]) error = std::string(what) + " " + std::to_string(i) + " is missing";
    };
    checkFilled(filled[0], "symbol");
    checkFilled(filled[1], "character set");
    checkFilled(filled[2], "rule");
    checkFilled(filled[3], "DFA state");
    checkFilled(filled[4], "LALR state");
    return error.empty();
}

}  // namespace nbx
