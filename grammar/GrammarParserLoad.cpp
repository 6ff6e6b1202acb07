// Loading a compiled grammar table file into the engine's tables. Records are
// handled in file order; each one resolves its references (a rule's symbols, an
// LALR state's symbols, a DFA edge's character set) against the tables as they stand
// then, so a table file lists character sets and symbols before what uses them.
// Slots are written through ObjectArray::SetMember, which drops a record whose
// index lies outside the counts the Table Counts record announced.

#include <optional>

#include "common/Host.h"
#include "grammar/CGTReader.h"
#include "grammar/GrammarParser.h"
#include "grammar/TextConvert.h"

namespace nbx {

namespace {

enum RecordKind : std::int32_t {
    kRecordParameters = 80,     // 'P'
    kRecordTableCounts = 84,    // 'T'
    kRecordInitialStates = 73,  // 'I'
    kRecordCharacterSet = 67,   // 'C'
    kRecordSymbol = 83,         // 'S'
    kRecordRule = 82,           // 'R'
    kRecordDFAState = 68,       // 'D'
    kRecordLALRState = 76,      // 'L'
};

// Thrown inside the loader only, when a field cannot stand for what it should be.
struct BadField {};

std::int16_t NextInteger(CGTReader& oReader) {
    const std::optional<std::int32_t> l = oReader.RetrieveNext().ToNumber();
    if (!l || *l < INT16_MIN || *l > INT16_MAX) throw BadField{};
    return static_cast<std::int16_t>(*l);
}

std::u16string NextText(CGTReader& oReader) {
    std::optional<std::u16string> s = oReader.RetrieveNext().ToText();
    if (!s) throw BadField{};
    return std::move(*s);
}

bool NextBoolean(CGTReader& oReader) {
    const std::optional<bool> b = oReader.RetrieveNext().ToBoolean();
    if (!b) throw BadField{};
    return *b;
}

}  // namespace

bool GrammarParser::LoadTables(const std::string& FileName) {
    CGTReader oReader(mpHost);
    if (!oReader.OpenFile(FileName, "R")) return false;

    bool bOk = true;
    try {
        bool bHaveRecord = oReader.GetNextRecord();
        while (bOk && !oReader.Eof()) {
            if (!bHaveRecord) {
                // Not a record marker before the end of the file: a damaged table.
                bOk = false;
                break;
            }
            switch (oReader.RecordType()) {
            case kRecordParameters:
                msName = Utf16ToUtf8(NextText(oReader));
                msVersion = Utf16ToUtf8(NextText(oReader));
                msAuthor = Utf16ToUtf8(NextText(oReader));
                msAbout = Utf16ToUtf8(NextText(oReader));
                msCaseSensitive = NextBoolean(oReader) ? "True" : "False";
                mlStartSymbolIndex = NextInteger(oReader);
                break;
            case kRecordTableCounts:
                mtSymbolTable.ReDimension(NextInteger(oReader));
                mtCharacterSetTable.ReDimension(NextInteger(oReader));
                mtRuleTable.ReDimension(NextInteger(oReader));
                mtDFATable.ReDimension(NextInteger(oReader));
                mtLALRTable.ReDimension(NextInteger(oReader));
                break;
            case kRecordInitialStates:
                miInitialDFAState = NextInteger(oReader);
                miInitialLALRState = NextInteger(oReader);
                break;
            case kRecordCharacterSet: {
                const std::int16_t iIndex = NextInteger(oReader);
                auto pSet = std::make_shared<NumberSet>();
                for (const char16_t c : NextText(oReader)) pSet->Add(static_cast<std::int16_t>(c));
                mtCharacterSetTable.SetMember(iIndex, std::move(pSet));
                break;
            }
            case kRecordSymbol: {
                const std::int16_t iIndex = NextInteger(oReader);
                std::string sName = Utf16ToUtf8(NextText(oReader));
                const std::int16_t iKind = NextInteger(oReader);
                oReader.RetrieveNext();  // reserved
                mtSymbolTable.SetMember(iIndex, std::make_shared<Symbol>(std::move(sName), iKind, iIndex));
                break;
            }
            case kRecordRule: {
                const std::int16_t iIndex = NextInteger(oReader);
                auto pRule = std::make_shared<Rule>(iIndex, mtSymbolTable.Member(NextInteger(oReader)));
                oReader.RetrieveNext();  // reserved
                while (!oReader.RetrieveDone()) pRule->AddSymbol(mtSymbolTable.Member(NextInteger(oReader)));
                mtRuleTable.SetMember(iIndex, std::move(pRule));
                break;
            }
            case kRecordDFAState: {
                const std::int16_t iIndex = NextInteger(oReader);
                auto pState = std::make_shared<FAState>();
                if (NextBoolean(oReader)) {
                    pState->SetAcceptSymbol(NextInteger(oReader));
                } else {
                    pState->SetAcceptSymbol(-1);
                    oReader.RetrieveNext();
                }
                oReader.RetrieveNext();  // reserved
                while (!oReader.RetrieveDone()) {
                    const std::int16_t iSet = NextInteger(oReader);
                    const std::int16_t iTarget = NextInteger(oReader);
                    oReader.RetrieveNext();  // reserved
                    pState->AddEdge(mtCharacterSetTable.Member(iSet), iTarget, iSet);
                }
                mtDFATable.SetMember(iIndex, std::move(pState));
                break;
            }
            case kRecordLALRState: {
                const std::int16_t iIndex = NextInteger(oReader);
                auto pTable = std::make_shared<LRActionTable>();
                oReader.RetrieveNext();  // reserved
                while (!oReader.RetrieveDone()) {
                    const std::int16_t iSymbol = NextInteger(oReader);
                    const std::int16_t iAction = NextInteger(oReader);
                    const std::int16_t iTarget = NextInteger(oReader);
                    oReader.RetrieveNext();  // reserved
                    pTable->AddItem(mtSymbolTable.Member(iSymbol), iAction, iTarget);
                }
                mtLALRTable.SetMember(iIndex, std::move(pTable));
                break;
            }
            default:
                bOk = false;  // an unknown record kind ends the load
                break;
            }
            if (mpHost != nullptr) mpHost->PumpEvents();
            if (bOk) bHaveRecord = oReader.GetNextRecord();
        }
    } catch (const BadField&) {
        return false;  // the tables keep what was stored so far
    }

    // A start symbol that names no loaded symbol fails the load, as in a file that
    // holds nothing but its header.
    if (const Symbol* pStart = mtSymbolTable.Get(mlStartSymbolIndex)) {
        msStartSymbol = pStart->Name();
    } else {
        bOk = false;
    }
    oReader.CloseFile();
    return bOk;
}

}  // namespace nbx
