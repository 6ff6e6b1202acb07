// The WebAssembly face of the core: a thin layer over the compiler and the machine
// that the page's worker and the Node.js tests call. Every answer is a JSON text, so
// the caller asks for state and never holds pointers into the module.
//
//   runBatch(args, source, input)  does what "nbx ARGS FILE" does, with standard
//                                  input, output and error kept in memory
//   Session                        one program in the workbench: compile, then run
//                                  it in slices or step it, asking for state
//
// The data files are embedded under /nbx (see CMakeLists.txt).

#include <emscripten/bind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/NbxOptions.h"
#include "cli/StdioHost.h"
#include "common/Host.h"
#include "common/TextFile.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "compiler/cSymbTable.h"
#include "grammar/GrammarParser.h"
#include "vm/cByteCode.h"
#include "vm/cRunTimeError.h"
#include "vm/cVirtualMachine.h"
#include "inspect/cMachineWatch.h"

namespace nbx {
namespace {

constexpr const char* kDataDir = "/nbx";

// The desktop's default stack limit (64M cells) does not fit in a browser tab's
// memory: the run would end with "Out of memory" instead of "Out of stack space".
constexpr std::int32_t kWebStackLimit = 8 * 1024 * 1024;

std::string DataFile(const char* sName) { return std::string(kDataDir) + "/" + sName; }

// The one parser with the dialect's table, loaded on first use.
GrammarParser& Parser() {
    static GrammarParser oParser;
    static const bool bLoaded = oParser.LoadCompiledGrammar(DataFile("nbx.cgt"));
    (void)bLoaded;
    return oParser;
}

// --- JSON writing -----------------------------------------------------------

void AppendJsonString(std::string& s, std::string_view sText) {
    s += '"';
    for (const char c : sText) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                if (u < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", u);
                    s += buf;
                } else {
                    s += c;
                }
        }
    }
    s += '"';
}

std::string JsonString(std::string_view sText) {
    std::string s;
    AppendJsonString(s, sText);
    return s;
}

std::string JsonLines(const std::vector<std::string>& tLines) {
    std::string s = "[";
    for (std::size_t i = 0; i < tLines.size(); ++i) {
        if (i) s += ',';
        AppendJsonString(s, tLines[i]);
    }
    return s + "]";
}

// Builds one JSON object field by field.
class JsonObject {
public:
    JsonObject& Raw(std::string_view sKey, std::string_view sJson) {
        msText += msText.empty() ? "{" : ",";
        AppendJsonString(msText, sKey);
        msText += ':';
        msText += sJson;
        return *this;
    }
    JsonObject& Text(std::string_view sKey, std::string_view sValue) { return Raw(sKey, JsonString(sValue)); }
    JsonObject& Number(std::string_view sKey, long long lValue) { return Raw(sKey, std::to_string(lValue)); }
    JsonObject& Bool(std::string_view sKey, bool b) { return Raw(sKey, b ? "true" : "false"); }
    std::string Done() const { return msText.empty() ? "{}" : msText + "}"; }

private:
    std::string msText;
};

// --- the command-line runner, in memory ---------------------------------------

// A stdio stream writing into memory; the text is complete once the stream is closed.
class MemoryOut {
public:
    MemoryOut() : mpFile(open_memstream(&mpText, &mlSize)) {}
    ~MemoryOut() {
        Close();
        std::free(mpText);
    }
    MemoryOut(const MemoryOut&) = delete;
    MemoryOut& operator=(const MemoryOut&) = delete;
    std::FILE* File() const { return mpFile; }
    std::string Take() {
        Close();
        return std::string(mpText ? mpText : "", mlSize);
    }

private:
    void Close() {
        if (mpFile) std::fclose(mpFile);
        mpFile = nullptr;
    }
    char* mpText = nullptr;
    std::size_t mlSize = 0;
    std::FILE* mpFile;
};

void PrintLines(std::FILE* pOut, const std::vector<std::string>& tLines) {
    for (const auto& s : tLines) {
        std::fwrite(s.data(), 1, s.size(), pOut);
        std::fputc('\n', pOut);
    }
}

std::vector<std::string> SplitLines(const std::string& sText) {
    std::vector<std::string> t;
    std::istringstream in(sText);
    for (std::string s; std::getline(in, s);)
        if (!s.empty()) t.push_back(s);
    return t;
}

// The exit statuses of nbx.
constexpr int kExitOk = 0;
constexpr int kExitCompile = 1;
constexpr int kExitRunTime = 2;
constexpr int kExitUsage = 64;

// sArgs: nbx's arguments, one per line, without the program file (the source comes
// as text). Returns {status, out, err}, which nbx would give for the same program.
int RunNbxCommand(const std::string& sArgs, const std::string& sSource, std::FILE* pIn, std::FILE* pOut,
                  std::FILE* pErr) {
    tNbxOptions o;
    try {
        std::vector<std::string> tArgs = SplitLines(sArgs);
        tArgs.push_back("-");
        o = ParseNbxOptions(tArgs);
    } catch (const NbxUsageError& e) {
        std::fprintf(pErr, "nbx: %s\n", e.what());
        return kExitUsage;
    }
    cProgram oProgram(Parser(), DataFile("nbxres.vb"));
    LineList lstLog;
    if (!oProgram.Compile(DecodeTextFileBytes(sSource), lstLog)) {
        PrintLines(pErr, lstLog.Lines());
        return kExitCompile;
    }
    if (o.eCommand == eNbxCommand::Check) {
        std::fputs("Compilation was ok!\n", pOut);
        return kExitOk;
    }
    if (o.eCommand == eNbxCommand::List) {
        LineList lst;
        std::fputs("== Symbol Table ==\n", pOut);
        oProgram.GetSymbTable()->Output(0, lst);
        PrintLines(pOut, lst.Lines());
        std::fputs("== Byte Code ==\n", pOut);
        oProgram.GetByteCode()->Output(lst);
        PrintLines(pOut, lst.Lines());
        return kExitOk;
    }
    StdioOutputBox txtOut(pOut);
    StdioHost oHost(pIn, pOut, pErr);
    cVirtualMachine oMachine(&oHost);
    oMachine.SetRandomSeed(o.lSeed);
    oMachine.SetStepLimit(o.lMaxSteps);
    oMachine.SetStackLimit(o.lMaxStack ? *o.lMaxStack : kWebStackLimit);
    try {
        oMachine.Execute(*oProgram.GetByteCode(), txtOut);
    } catch (const cError& e) {
        std::fflush(pOut);
        std::fprintf(pErr, "Runtime Error: %s\n", e.Description().c_str());
        return kExitRunTime;
    } catch (const std::bad_alloc&) {
        std::fflush(pOut);
        std::fprintf(pErr, "Runtime Error: Out of memory\n");
        return kExitRunTime;
    }
    if (o.bStacks) {
        LineList lst;
        std::fputs("== Stack Addresses ==\n", pOut);
        oMachine.GetStackAddr().Output(lst);
        PrintLines(pOut, lst.Lines());
        std::fputs("== Stack Variables ==\n", pOut);
        oMachine.GetStackVar().Output(lst);
        PrintLines(pOut, lst.Lines());
    }
    return kExitOk;
}

std::string RunBatch(const std::string& sArgs, const std::string& sSource, const std::string& sInput) {
    std::string sInputCopy = sInput;
    std::FILE* pIn = fmemopen(sInputCopy.empty() ? nullptr : sInputCopy.data(), sInputCopy.size(), "r");
    MemoryOut oOut;
    MemoryOut oErr;
    const int iStatus = RunNbxCommand(sArgs, sSource, pIn, oOut.File(), oErr.File());
    if (pIn) std::fclose(pIn);
    return JsonObject().Number("status", iStatus).Text("out", oOut.Take()).Text("err", oErr.Take()).Done();
}

// The embedded files below /nbx/examples, relative to it, sorted.
std::string ListExamples() {
    namespace fs = std::filesystem;
    const fs::path oRoot = DataFile("examples");
    std::vector<std::string> t;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(oRoot, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) t.push_back(fs::relative(it->path(), oRoot).string());
    std::sort(t.begin(), t.end());
    return JsonLines(t);
}

// An embedded data file as UTF-8 text ("" when it is missing), e.g. "start.txt" or
// "examples/hello.vb".
std::string ReadData(const std::string& sName) {
    if (sName.find("..") != std::string::npos) return std::string();
    try {
        return ReadTextFile(std::string(kDataDir) + "/" + sName);
    } catch (const cError&) {
        return std::string();
    }
}

// --- the workbench session ------------------------------------------------------

// Keeps what the program prints until the page asks for it.
class PendingOutput : public OutputBox {
public:
    void Clear() override { msText.clear(); }
    void SetReadOnly(bool) override {}
    void InsertAtCaret(std::string_view sText) override { msText += sText; }
    std::string Text() const override { return msText; }
    std::string Take() { return std::exchange(msText, std::string()); }

private:
    std::string msText;
};

// msgbox and inputbox cannot wait inside the machine: the session stops before such
// a call, the page shows the box, and the answer waits here for the call to take it.
class AnsweringHost : public Host {
public:
    void MessageBox(std::string_view, std::string_view) override { mbAnswered = false; }
    std::optional<std::string> InputBox(std::string_view, std::string_view) override {
        mbAnswered = false;
        return std::exchange(moAnswer, std::nullopt);
    }
    void Answer(std::optional<std::string> oAnswer) {
        moAnswer = std::move(oAnswer);
        mbAnswered = true;
    }
    bool Answered() const { return mbAnswered; }

private:
    std::optional<std::string> moAnswer;
    bool mbAnswered = false;
};

class Session {
public:
    // Compiles sSource; {ok, log, symbols, listing}. The symbol table and the listing
    // are there after a failure too, as far as the compiler came.
    std::string Compile(const std::string& sSource) {
        moWatch.reset();
        mbCompiled = false;
        cProgram oProgram(Parser(), DataFile("nbxres.vb"));
        LineList lstLog;
        mbCompiled = oProgram.Compile(sSource, lstLog);
        moCode = oProgram.GetByteCode();
        moSymbols = oProgram.GetSymbTable();
        LineList lstSymbols;
        if (moSymbols) moSymbols->Output(0, lstSymbols);
        LineList lstListing;
        if (moCode) moCode->Output(lstListing);
        return JsonObject()
            .Bool("ok", mbCompiled)
            .Raw("log", JsonLines(lstLog.Lines()))
            .Raw("symbols", JsonLines(lstSymbols.Lines()))
            .Raw("listing", JsonLines(lstListing.Lines()))
            .Done();
    }

    // Prepares a run of the last program compiled; the machine stands on address 0.
    // dSeed < 0: rnd is seeded from the clock; lMaxStack <= 0: the browser's default.
    std::string Start(double dSeed, int lMaxStack) {
        if (!mbCompiled) return JsonObject().Text("halt", "error").Text("error", "No Program").Done();
        moOutput.Clear();
        moHost = AnsweringHost();
        moWatch = std::make_unique<cMachineWatch>(moCode, moSymbols, &moHost);
        if (dSeed >= 0) moWatch->Machine().SetRandomSeed(static_cast<std::uint64_t>(dSeed));
        moWatch->Machine().SetStackLimit(lMaxStack > 0 ? lMaxStack : kWebStackLimit);
        moWatch->SetRowBreakpoints(mtRowBreaks);
        moWatch->Start(moOutput);
        return Halt("start", true);
    }

    // Rows (source lines from 1) where a run stops, as "3,7,12".
    void SetBreakpoints(const std::string& sRows) {
        mtRowBreaks.clear();
        std::istringstream in(sRows);
        for (std::string s; std::getline(in, s, ',');)
            if (!s.empty()) mtRowBreaks.insert(std::atoi(s.c_str()));
        if (moWatch) moWatch->SetRowBreakpoints(mtRowBreaks);
    }

    // Runs at most lBudget instructions. sMode: "continue" (to a breakpoint or the
    // end), "line" (to the next source row), "instruction" (one). Returns the report
    // of where it halted: halt is one of step, row, breakpoint, slice (the budget ran
    // out: call again), input or msgbox (answer, then call again), end, error.
    std::string Run(const std::string& sMode, int lBudget) {
        if (!moWatch) return JsonObject().Text("halt", "error").Text("error", "Run not started").Done();
        if (moWatch->IsFinished()) return Report(moWatch->HasEnded() ? "end" : "error");
        const bool bLine = sMode == "line";
        const bool bOne = sMode == "instruction";
        const std::int32_t lRow = RowOfPC();
        for (int n = 0; bOne ? n < 1 : n < lBudget; ++n) {
            // A breakpoint does not hold the run on the instruction it stands on.
            if (!bOne && (n > 0 || mbCheckHere) && moWatch->IsBreakpoint(PC())) return Halt("breakpoint", false);
            if (const char* sBox = BoxAhead(); sBox && !moHost.Answered()) return Halt(sBox, false);
            const cMachineWatch::eHalt e = moWatch->StepInstruction();
            if (e == cMachineWatch::eHalt::End) return Report("end");
            if (e == cMachineWatch::eHalt::Error) return Report("error");
            if (bLine && RowOfPC() != lRow) return Halt("row", false);
        }
        return bOne ? Halt("step", false) : Halt("slice", true);
    }

    // Answers the box the run stopped for; bCancel: inputbox gives "".
    void Answer(bool bCancel, const std::string& sText) {
        moHost.Answer(bCancel ? std::nullopt : std::optional<std::string>(sText));
    }

    // Ends the run as the desktop's Stop does: with run-time error "Stopped".
    std::string Stop() {
        if (!moWatch || moWatch->IsFinished()) return Report(moWatch && moWatch->HasEnded() ? "end" : "error");
        const cError e = cRunTimeError::MakeError(kRteStopped, moWatch->Machine().GetRow());
        moWatch.reset();
        return JsonObject().Text("halt", "error").Text("error", e.Description()).Text("output", moOutput.Take()).Done();
    }

    // Registers and both stacks with the names of their cells:
    // {pc, bp, row, line (listing line of pc), stackAddr:[[text,name]...], stackVar:[...]}.
    std::string State() const {
        if (!moWatch) return "{}";
        const cVirtualMachine& m = moWatch->Machine();
        return JsonObject()
            .Number("pc", m.GetPC())
            .Number("bp", m.GetBP())
            .Number("row", RowOfPC())
            .Number("line", moWatch->Map().LineOf(m.GetPC()))
            .Number("steps", moWatch->Steps())
            .Raw("stackAddr", Cells(m.GetStackAddr(), moWatch->AddrNames()))
            .Raw("stackVar", Cells(m.GetStackVar(), moWatch->VarNames()))
            .Done();
    }

private:
    std::int32_t PC() const { return moWatch->Machine().GetPC(); }
    std::int32_t RowOfPC() const { return moWatch ? moWatch->Map().RowOf(PC()) : 0; }

    // "msgbox" or "inputbox" when the next instruction calls that built-in.
    const char* BoxAhead() const {
        try {
            const cByteCode& c = *moCode;
            if (cByteCode::OpCodeOf(c.Data(PC())) != IPCALL) return nullptr;
            std::int32_t iId = -1;
            if (!cByteCode::OperandOf(c.Data(PC() + 1), iId)) return nullptr;
            if (iId == kFnMsgBox) return "msgbox";
            if (iId == kFnInputBox) return "inputbox";
        } catch (const cError&) {
            // The machine reports the fault when it runs the instruction.
        }
        return nullptr;
    }

    // The text the box about to be shown displays: the value on top of the stack.
    std::string BoxText() const {
        const cStack& s = moWatch->Machine().GetStackVar();
        if (s.Count() == 0) return std::string();
        std::int32_t t = 0;
        Value v;
        s.GetTopElement(t, v);
        return v.ToText();
    }

    static std::string Cells(const cStack& oStack, const std::vector<std::string>& tNames) {
        LineList lst;
        oStack.Output(lst);
        std::string s = "[";
        for (std::size_t i = 0; i < lst.Lines().size(); ++i) {
            if (i) s += ',';
            s += '[';
            AppendJsonString(s, lst.Lines()[i]);
            s += ',';
            AppendJsonString(s, i < tNames.size() ? tNames[i] : std::string());
            s += ']';
        }
        return s + "]";
    }

    // A run that goes on after a slice checks the breakpoint it stands on; one that
    // goes on after a stop at a breakpoint, a step or a box must not stop there again.
    std::string Halt(std::string_view sHalt, bool bCheckHere) {
        mbCheckHere = bCheckHere;
        return Report(sHalt);
    }

    std::string Report(std::string_view sHalt) {
        JsonObject o;
        o.Text("halt", sHalt).Text("output", moOutput.Take());
        if (moWatch) o.Number("row", RowOfPC()).Number("pc", PC()).Number("steps", moWatch->Steps());
        if (sHalt == "msgbox" || sHalt == "inputbox") o.Text("text", BoxText());
        if (moWatch && moWatch->Failure()) o.Text("error", moWatch->Failure()->Description());
        return o.Done();
    }

    std::shared_ptr<cByteCode> moCode;
    std::shared_ptr<cSymbTable> moSymbols;
    bool mbCompiled = false;
    PendingOutput moOutput;
    AnsweringHost moHost;
    std::unique_ptr<cMachineWatch> moWatch;
    std::set<std::int32_t> mtRowBreaks;
    bool mbCheckHere = true;
};

}  // namespace
}  // namespace nbx

EMSCRIPTEN_BINDINGS(nbx) {
    using namespace emscripten;
    function("runBatch", &nbx::RunBatch);
    function("listExamples", &nbx::ListExamples);
    function("readData", &nbx::ReadData);
    class_<nbx::Session>("Session")
        .constructor<>()
        .function("compile", &nbx::Session::Compile)
        .function("start", &nbx::Session::Start)
        .function("setBreakpoints", &nbx::Session::SetBreakpoints)
        .function("run", &nbx::Session::Run)
        .function("answer", &nbx::Session::Answer)
        .function("stop", &nbx::Session::Stop)
        .function("state", &nbx::Session::State);
}
