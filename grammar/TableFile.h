#pragma once
// A compiled grammar table file read record by record into plain values, and written
// from them. There is one decoder for both readers of table files:
//
// - the engine (GrammarParser::LoadTables) reads leniently: a field is taken if it can
//   stand for what is asked (an empty field reads as 0, False or ""), a missing reserved
//   field is passed over, and a record cut short by the end of the file ends the read
//   as if the file ended before it (EndedInsideARecord tells); the engine then refuses
//   such a table, as it refuses one whose records do not fill its counts exactly;
// - the table builder reads strictly (ReadTableFile): a field must have exactly the type
//   the builder writes, every reserved field must be there, and a cut record, a slot the
//   counts announce but no record fills, a record before the counts or an index outside
//   them is refused with a reason, which is what its round-trip checks need.

#include <cstdint>
#include <string>
#include <vector>

#include "grammar/CGTReader.h"
#include "grammar/GrammarTables.h"

namespace nbx {

class Host;

// The fewest bytes a record that fills a table slot can take: the marker, the count,
// the kind ('b' and a byte) and the index (at least 'b' and a byte). A table's counts
// are checked against this before anything is sized by them.
inline constexpr std::size_t kMinSlotRecordBytes = 7;

// The first entry of every record: its kind, an ASCII letter.
enum TableRecordKind : std::int32_t {
    kRecordParameters = 'P',
    kRecordTableCounts = 'T',
    kRecordInitialStates = 'I',
    kRecordCharacterSet = 'C',
    kRecordSymbol = 'S',
    kRecordRule = 'R',
    kRecordDFAState = 'D',
    kRecordLALRState = 'L',
};

enum class TableStrictness { Lenient, Strict };

// One decoded record. Only the members of its kind are set.
struct TableRecord {
    std::int32_t lKind = 0;
    std::int32_t lIndex = 0;  // Character Set, Symbol, Rule, DFA State, LALR State: the slot

    // Parameters (texts in UTF-8)
    std::string sName, sVersion, sAuthor, sAbout;
    bool bCaseSensitive = false;
    std::int32_t lStartSymbol = 0;
    // Table Counts: symbols, character sets, rules, DFA states, LALR states
    std::int32_t tCounts[5] = {};
    // Initial States
    std::int32_t lInitialDFAState = 0;
    std::int32_t lInitialLALRState = 0;

    std::u16string sCharacters;                   // Character Set
    GrammarTables::Symbol oSymbol;                // Symbol
    GrammarTables::Rule oRule;                    // Rule
    GrammarTables::DfaState oDFAState;            // DFA State
    std::vector<GrammarTables::Action> tActions;  // LALR State
};

class TableFileReader {
public:
    enum class Result {
        Record,     // oRecord holds the next record
        End,        // no more records
        BadRecord,  // not a record marker where one should be, or an unknown record kind
        BadField,   // a field that cannot stand for what it should be
    };

    // The host receives the reader's "Error on CGT read" box and an event pump per entry.
    explicit TableFileReader(TableStrictness eStrictness, Host* pHost = nullptr);

    // False when the file cannot be opened or has a wrong header; Error() says which.
    bool Open(const std::string& FileName);
    Result Next(TableRecord& oRecord);
    const std::string& Error() const { return msError; }
    // The bytes not read yet: what the records still to come must fit in.
    std::size_t RemainingBytes() const { return moReader.RemainingBytes(); }
    // Lenient reading: the End came from a record cut short by the end of the file.
    bool EndedInsideARecord() const { return mbCut; }

private:
    bool Fail(const char* sWhat);
    bool Number(std::int32_t& lOut, const char* sWhat);
    bool Flag(bool& bOut, const char* sWhat);
    bool Text(std::u16string& sOut, const char* sWhat);
    bool Text(std::string& sOut, const char* sWhat);
    bool Reserved();
    bool Decode(TableRecord& oRecord);

    CGTReader moReader;
    TableStrictness meStrictness;
    std::string msError;
    bool mbCut = false;
};

// The builder's reader: the whole file, strictly. False with a reason in Error.
bool ReadTableFile(const std::string& Path, GrammarTables& Tables, std::string& Error);

// Writes to a temporary file beside Path and renames it, so a failed write never
// leaves a truncated table where a good one stood.
bool WriteTableFile(const GrammarTables& Tables, const std::string& Path, std::string& Error);

}  // namespace nbx
