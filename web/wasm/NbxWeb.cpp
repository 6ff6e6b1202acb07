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
#include <chrono>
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
#include "cli/NbxRun.h"
#include "common/Host.h"
#include "common/TextFile.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "compiler/cSymbTable.h"
#include "compiler/cSourceMap.h"
#include "grammar/GrammarParser.h"
#include "grammar/ParseSteps.h"
#include "grammar/ParseTree.h"
#include "inspect/Decode.h"
#include "inspect/FrontEndViews.h"
#include "inspect/Hints.h"
#include "inspect/cCodeMap.h"
#include "inspect/cDebugSession.h"
#include "inspect/cRecordingHost.h"
#include "inspect/cStackNames.h"
#include "vm/cByteCode.h"
#include "vm/cRunTimeError.h"
#include "vm/cVirtualMachine.h"

namespace nbx {
namespace {

constexpr const char* kDataDir = "/nbx";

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

std::vector<std::string> SplitLines(const std::string& sText) {
    std::vector<std::string> t;
    std::istringstream in(sText);
    for (std::string s; std::getline(in, s);)
        if (!s.empty()) t.push_back(s);
    return t;
}

// sArgs: nbx's arguments, one per line, without the program file (the source comes
// as text). Returns {status, out, err}, which nbx gives for the same program.
std::string RunBatch(const std::string& sArgs, const std::string& sSource, const std::string& sInput) {
    std::istringstream oIn(sInput);
    std::ostringstream oOut;
    std::ostringstream oErr;
    int iStatus = kNbxExitOk;
    tNbxOptions o;
    try {
        std::vector<std::string> tArgs = SplitLines(sArgs);
        tArgs.push_back("-");
        o = ParseNbxOptions(tArgs);
    } catch (const NbxUsageError& e) {
        oErr << "nbx: " << e.what() << '\n';
        iStatus = kNbxExitUsage;
    }
    if (iStatus == kNbxExitOk) {
        cProgram oProgram(Parser(), DataFile("nbxres.vb"));
        iStatus = CompileAndRun(o, oProgram, DecodeTextFileBytes(sSource), oIn, oOut, oErr);
    }
    return JsonObject().Number("status", iStatus).Text("out", oOut.str()).Text("err", oErr.str()).Done();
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

// Keeps what a plain run prints until the page asks for it.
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

// A box the page must show before the instruction that calls it can run. The host
// leaves the machine with it; the instruction has changed nothing the next run of
// it does not set again, so answering and running on repeats it.
struct tBoxNeeded {
    const char* sKind;  // "msgbox" or "inputbox"
    std::string sText;
};

// msgbox and inputbox cannot wait inside the machine: without an answer waiting,
// the host throws tBoxNeeded. During a watched command it also ends the slice,
// asking the session for a pause once the slice's time is up.
class PageHost : public Host {
public:
    void MessageBox(std::string_view sText, std::string_view) override {
        if (!std::exchange(mbAcknowledged, false)) Ask("msgbox", sText);
    }
    std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view) override {
        if (!moAnswer) Ask("inputbox", sPrompt);
        return *std::exchange(moAnswer, std::nullopt);
    }
    void PumpEvents() override {
        if (mpSession && Clock::now() >= mDeadline) mpSession->RequestPause();
    }
    // Answers the box asked for last.
    void Answer(bool bCancel, const std::string& sText) {
        if (std::exchange(mbAskedInput, false))
            moAnswer = bCancel ? std::optional<std::string>() : std::optional<std::string>(sText);
        else
            mbAcknowledged = true;
    }
    void Forget() {
        mbAcknowledged = false;
        mbAskedInput = false;
        moAnswer.reset();
    }
    void SliceFor(cDebugSession* pSession, double dMs) {
        mpSession = pSession;
        mDeadline = Clock::now() + std::chrono::microseconds(static_cast<std::int64_t>(dMs * 1000));
    }

private:
    using Clock = std::chrono::steady_clock;
    [[noreturn]] void Ask(const char* sKind, std::string_view sText) {
        mbAskedInput = sKind == std::string_view("inputbox");
        throw tBoxNeeded{sKind, std::string(sText)};
    }
    bool mbAcknowledged = false;
    bool mbAskedInput = false;
    std::optional<std::optional<std::string>> moAnswer;
    cDebugSession* mpSession = nullptr;
    Clock::time_point mDeadline;
};

// The advice a type mismatch gets when the run did not follow its operands' types.
constexpr const char* kMismatchAdvice =
    "an operator met two values of different types. Both sides must have one type: cstr(n) turns a number "
    "into text, clng(s) text into a number.";

std::string SpanJson(const SourceSpan& o) {
    return "[" + std::to_string(o.StartLine) + "," + std::to_string(o.StartColumn) + "," + std::to_string(o.EndLine) +
           "," + std::to_string(o.EndColumn) + "]";
}

std::string CellsJson(const std::vector<tCell>& tCells) {
    std::string s = "[";
    for (const tCell& c : tCells) {
        if (s.size() > 1) s += ',';
        s += "[" + std::to_string(c.lIndex) + ",";
        AppendJsonString(s, c.sName);
        s += ',';
        AppendJsonString(s, c.sTypeName);
        s += ',';
        AppendJsonString(s, c.sValue);
        s += ',';
        AppendJsonString(s, c.sFrame);
        s += ']';
    }
    return s + "]";
}

// The cells of a machine no watch followed: the globals are named, frames unknown.
std::vector<tCell> PlainCells(const cStack& oStack, const std::vector<std::string>& tNames) {
    std::vector<tCell> t;
    for (std::int32_t i = 0; i < oStack.Count(); ++i) {
        const tStackEl e = oStack.Element(i);
        tCell c;
        c.lIndex = i;
        c.iType = e.iType;
        if (static_cast<std::size_t>(i) < tNames.size()) {
            c.sName = tNames[static_cast<std::size_t>(i)];
            c.sFrame = "main";
        }
        c.sTypeName = TypeName(e.iType);
        c.sValue = ValueLiteral(e.vValue);
        t.push_back(std::move(c));
    }
    return t;
}

// One program in the page: compiled, then either run plainly with the machine's
// fast loop in slices of so many instructions, or watched by a debug session whose
// commands end their slices by a pause and go on with Resume. Each call returns a
// report; halt says how the call ended:
//   slice       the time was up: call resume (or pause, stop) next
//   start step statement arrived breakpoint paused
//               a watched run stands still and can be inspected
//   msgbox inputbox
//               a box must be shown (text); answer, then resume
//   end error stopped
//               the run is over (error: the text nbx prints, maybe a hint)
class Session {
public:
    // {ok, log, hint, symbols, listing, lines}: the decoded instructions, and per
    // instruction its line in the program (0: none, or the library's).
    std::string Compile(const std::string& sSource) {
        EndRun();
        msSource = sSource;
        cProgram oProgram(Parser(), DataFile("nbxres.vb"));
        LineList lstLog;
        mbCompiled = oProgram.Compile(sSource, lstLog);
        moSymbols = oProgram.GetSymbTable();
        moProgram = {oProgram.GetByteCode(), moSymbols, oProgram.GetSourceMap()};
        LineList lstSymbols;
        if (moSymbols) moSymbols->Output(0, lstSymbols);
        std::vector<std::string> tListing;
        std::string sLines = "[";
        if (moProgram.oCode) {
            const cStackNames oNames(moSymbols);
            for (const tInstruction& o : DecodeProgram(*moProgram.oCode, &oNames)) {
                tListing.push_back(o.Text());
                if (sLines.size() > 1) sLines += ',';
                sLines += std::to_string(LineAt(o.lAddress));
            }
        }
        std::string sHint;
        for (auto it = lstLog.Lines().rbegin(); it != lstLog.Lines().rend() && sHint.empty(); ++it)
            sHint = ExplainCompileError(*it, sSource, moSymbols.get()).sHint;
        return JsonObject()
            .Bool("ok", mbCompiled)
            .Raw("log", JsonLines(lstLog.Lines()))
            .Text("hint", sHint)
            .Raw("symbols", JsonLines(lstSymbols.Lines()))
            .Raw("listing", JsonLines(tListing))
            .Raw("lines", sLines + "]")
            .Done();
    }

    // Prepares a run of the last program compiled. bWatch: a debug session standing
    // before the first instruction; else a plain run (resume runs it). dSeed < 0:
    // rnd is seeded from the clock.
    std::string Start(bool bWatch, double dSeed) {
        EndRun();
        if (!mbCompiled) return JsonObject().Text("halt", "error").Text("error", "No Program").Done();
        std::optional<std::uint64_t> oSeed;
        if (dSeed >= 0) oSeed = static_cast<std::uint64_t>(dSeed);
        if (bWatch) {
            moSession = std::make_unique<cDebugSession>(moProgram, &moHost);
            moSession->SetLineBreakpoints(mtBreaks);
            moSession->Start(oSeed);
            return Report("start");
        }
        // The seed and the answers are kept, so that a pause can make the same run
        // again under watch.
        mlSeed = oSeed ? *oSeed
                       : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        moRecord = std::make_unique<cRecordingHost>(moHost);
        moMachine = std::make_unique<cVirtualMachine>(moRecord.get());
        moMachine->SetRandomSeed(mlSeed);
        mbFastStarted = false;
        return Report("start");
    }

    // Lines (from 1) where a watched run stops, as "3,7,12".
    void SetBreakpoints(const std::string& sLines) {
        mtBreaks.clear();
        std::istringstream in(sLines);
        for (std::string s; std::getline(in, s, ',');)
            if (!s.empty()) mtBreaks.insert(std::atoi(s.c_str()));
        if (moSession) moSession->SetLineBreakpoints(mtBreaks);
    }

    // A command of the watched run: instruction, line, over, out, toLine (to line
    // lArg), continue, back (lArg instructions back); resume goes on with the
    // command a slice or a box cut short (a plain run: runs its next slice). dMs:
    // the slice's time.
    std::string Command(const std::string& sCommand, int lArg, double dMs) {
        if (moMachine) return sCommand == "resume" ? FastSlice(dMs) : Report("slice");
        if (!moSession) return JsonObject().Text("halt", "error").Text("error", "Run not started").Done();
        if (moSession->Outcome() != cDebugSession::eOutcome::Running) return Report(Over());
        if (sCommand != "resume") msCommand = sCommand;
        moHost.SliceFor(moSession.get(), dMs);
        cDebugSession::eHalt e;
        try {
            e = Watched(sCommand, lArg);
        } catch (const tBoxNeeded& o) {
            return BoxReport(o);
        }
        moHost.SliceFor(nullptr, 0);
        switch (e) {
            case cDebugSession::eHalt::Step: return Report("step");
            case cDebugSession::eHalt::Statement: return Report("statement");
            case cDebugSession::eHalt::Arrived: return Report("arrived");
            case cDebugSession::eHalt::Breakpoint: return Report("breakpoint");
            case cDebugSession::eHalt::Paused: return Report("slice");
            default: return Report(Over());
        }
    }

    // Answers the box the run stopped for; bCancel: inputbox gives "".
    void Answer(bool bCancel, const std::string& sText) { moHost.Answer(bCancel, sText); }

    // Ends the run as stopped, or with bPause pauses it: a watched run stands, a
    // plain run becomes a watched one at the instruction it reached (watched in
    // the report), or ends when it cannot.
    std::string Stop(bool bPause) {
        if (bPause && moMachine && !msFastOver) TakeUpPlainRun();
        if (moSession && moSession->Outcome() == cDebugSession::eOutcome::Running) {
            if (bPause) return Report("paused");
            moSession->Stop();
        }
        if (moMachine && !msFastOver) msFastOver = bPause ? "paused" : "stopped";
        return Report(moSession ? Over() : msFastOver ? msFastOver : "end");
    }

    // Registers, both stacks with named cells ([index, name, type, value, frame]),
    // the line the run stands on and the listing line of the program counter.
    std::string State() const {
        if (moSession) {
            const cDebugSession& s = *moSession;
            const bool bEnded = s.Outcome() == cDebugSession::eOutcome::Ended;
            return JsonObject()
                .Number("pc", s.PC())
                .Number("bp", s.Watch().Machine().GetBP())
                .Number("line", bEnded ? 0 : s.Line())
                .Number("listing", bEnded ? -1 : s.Watch().Map().LineOf(s.PC()))
                .Number("steps", s.Steps())
                .Number("depth", s.Depth())
                .Raw("stackAddr", CellsJson(s.AddrCells()))
                .Raw("stackVar", CellsJson(s.VarCells()))
                .Done();
        }
        if (!moMachine) return "{}";
        const cVirtualMachine& m = *moMachine;
        const std::vector<std::string> tGlobals = cStackNames(moSymbols).Globals();
        return JsonObject()
            .Number("pc", m.GetPC())
            .Number("bp", m.GetBP())
            .Number("line", LineAt(m.GetPC(), m.GetRow()))
            .Number("listing", cCodeMap(*moProgram.oCode).LineOf(m.GetPC()))
            .Number("steps", static_cast<long long>(mlFastSteps))
            .Raw("stackAddr", CellsJson(PlainCells(m.GetStackAddr(), {})))
            .Raw("stackVar", CellsJson(PlainCells(m.GetStackVar(), tGlobals)))
            .Done();
    }

private:
    cDebugSession::eHalt Watched(const std::string& sCommand, int lArg) {
        cDebugSession& s = *moSession;
        if (sCommand == "resume") return msCommand == "instruction" ? s.StepInstruction() : s.Resume();
        if (sCommand == "instruction") return s.StepInstruction();
        if (sCommand == "line") return s.StepLine();
        if (sCommand == "over") return s.StepOver();
        if (sCommand == "out") return s.StepOut();
        if (sCommand == "toLine") return s.RunToLine(lArg);
        if (sCommand == "back") return s.StepBack(lArg) ? cDebugSession::eHalt::Step : cDebugSession::eHalt::Arrived;
        return s.Continue();
    }

    // The plain run for about dMs: slices of the fast loop, each ended by the step
    // limit, sized to take a few milliseconds.
    std::string FastSlice(double dMs) {
        if (msFastOver) return Report(msFastOver);
        using Clock = std::chrono::steady_clock;
        const Clock::time_point tEnd = Clock::now() + std::chrono::microseconds(static_cast<std::int64_t>(dMs * 1000));
        for (;;) {
            const Clock::time_point t0 = Clock::now();
            moMachine->SetStepLimit(mlSlice);
            try {
                if (mbFastStarted) moMachine->ExecuteOn();
                else moMachine->Execute(*moProgram.oCode, moOutput);
                mbFastStarted = true;
                msFastOver = "end";
                return Report("end");
            } catch (const tBoxNeeded& o) {
                // The count stands before the instruction that asked: it runs
                // again, answered, when the run goes on.
                mlFastSteps += moMachine->StepsAtLastCheck();
                mbFastStarted = true;
                return BoxReport(o);
            } catch (const cError& e) {
                mbFastStarted = true;
                if (!IsRunTimeError(e, kRteStepLimit)) {
                    moFastError = e;
                    msFastOver = "error";
                    return Report("error");
                }
            } catch (const std::bad_alloc&) {
                moFastError = cError(kErrRunTime, "cVirtualMachine.Execute", "Out of memory");
                msFastOver = "error";
                return Report("error");
            }
            mlFastSteps += moMachine->StepsAtLastCheck();
            const Clock::time_point t1 = Clock::now();
            // Slices of about a quarter of the time, so the last one ends near it.
            const double dTook = std::chrono::duration<double, std::milli>(t1 - t0).count();
            const double dWant = std::max(dMs / 4, 1.0);
            if (dTook < dWant / 2 && mlSlice < (1u << 30)) mlSlice *= 2;
            else if (dTook > dWant * 2 && mlSlice > 1024) mlSlice /= 2;
            if (t1 >= tEnd) return Report("slice");
        }
    }

    // A plain run paused: a debug session makes the same run again silently (same
    // seed, same answers, no box shown again) up to the instruction the machine
    // reached and watches from there. What the page was sent stays; only what it
    // was not is sent with the report.
    void TakeUpPlainRun() {
        auto oSession = std::make_unique<cDebugSession>(moProgram, &moHost);
        oSession->SetLineBreakpoints(mtBreaks);
        if (!oSession->TakeUpPlainRun(mlSeed, moRecord->Inputs(), static_cast<std::int64_t>(mlFastSteps)) ||
            oSession->PC() != moMachine->GetPC())
            return;
        const std::string sPending = moOutput.Take();
        msSent = oSession->Output();
        msSent.resize(msSent.size() >= sPending.size() ? msSent.size() - sPending.size() : 0);
        mlSent = msSent.size();
        moSession = std::move(oSession);
        moMachine.reset();
        moRecord.reset();
    }

    // The report's word for a watched run that is over.
    const char* Over() const {
        switch (moSession->Outcome()) {
            case cDebugSession::eOutcome::Ended: return "end";
            case cDebugSession::eOutcome::Stopped: return "stopped";
            default: return "error";
        }
    }

    // The line of the program the instruction at lAddr belongs to, by the source
    // map; lFallback when it knows none.
    std::int32_t LineAt(std::int32_t lAddr, std::int32_t lFallback = 0) const {
        if (!moProgram.oSourceMap) return lFallback;
        const std::int32_t lStatement = moProgram.oSourceMap->StatementAt(lAddr);
        if (lStatement == cSourceMap::kNoStatement) return lFallback;
        const tSourceStatement& o = moProgram.oSourceMap->Statement(lStatement);
        return o.bLibrary ? lFallback : o.oSpan.lFirstLine;
    }

    std::string BoxReport(const tBoxNeeded& o) {
        if (moSession) moHost.SliceFor(nullptr, 0);
        JsonObject j;
        j.Text("halt", o.sKind).Text("text", o.sText);
        return Output(j).Done();
    }

    // What the program printed since the last report; after a step back the whole
    // output again, with replace set.
    JsonObject& Output(JsonObject& j) {
        if (moSession) {
            const std::string s = moSession->Output();
            const bool bReplace = s.size() < mlSent || s.compare(0, mlSent, msSent) != 0;
            j.Text("output", bReplace ? s : s.substr(mlSent)).Bool("replace", bReplace);
            mlSent = s.size();
            msSent = s;
        } else {
            j.Text("output", moOutput.Take()).Bool("replace", false);
        }
        return j;
    }

    std::string Report(std::string_view sHalt) {
        JsonObject j;
        j.Text("halt", sHalt).Bool("watched", moSession != nullptr);
        Output(j);
        std::optional<cError> oFailure;
        std::vector<std::string> tTypes;
        if (moSession) {
            j.Number("line", moSession->Outcome() == cDebugSession::eOutcome::Ended ? 0 : moSession->Line());
            oFailure = moSession->Failure();
            tTypes = moSession->MismatchTypes();
        } else if (moMachine) {
            j.Number("line", LineAt(moMachine->GetPC(), moMachine->GetRow()));
            oFailure = moFastError;
        }
        if (oFailure && sHalt == "error") {
            j.Text("error", oFailure->Description());
            if (IsRunTimeError(*oFailure, kRteTypeMismatch))
                j.Text("hint", tTypes.size() == 2 ? TypeMismatchHint(tTypes[0], tTypes[1]) : kMismatchAdvice);
        }
        return j.Done();
    }

    void EndRun() {
        moSession.reset();
        moMachine.reset();
        moRecord.reset();
        moHost.Forget();
        moHost.SliceFor(nullptr, 0);
        moOutput.Clear();
        moFastError.reset();
        msFastOver = nullptr;
        mlFastSteps = 0;
        mlSent = 0;
        msSent.clear();
        msCommand.clear();
    }

    std::string msSource;
    bool mbCompiled = false;
    tProgramCode moProgram;
    std::shared_ptr<cSymbTable> moSymbols;
    PageHost moHost;
    std::set<std::int32_t> mtBreaks;
    // A watched run.
    std::unique_ptr<cDebugSession> moSession;
    std::string msCommand;  // the latest command, which resume goes on with
    std::size_t mlSent = 0;
    std::string msSent;
    // A plain run.
    std::unique_ptr<cRecordingHost> moRecord;  // the host of moMachine
    std::unique_ptr<cVirtualMachine> moMachine;
    std::uint64_t mlSeed = 0;
    PendingOutput moOutput;
    bool mbFastStarted = false;
    const char* msFastOver = nullptr;  // "end", "error", "stopped", "paused" once over
    std::optional<cError> moFastError;
    std::uint64_t mlSlice = 65536;
    std::uint64_t mlFastSteps = 0;
};

// --- the front end made visible ------------------------------------------------------

// The front end's views of a text: {tokens: [[class, symbol, text, span]...],
// tree: [[depth, label, span, addresses]...], steps: [[text, span]...], accepted}.
// A span is [line, column, end line, end column] as the engine counts (from 1,
// UTF-16 columns); the tree's addresses are the instructions a node produced.
// The views parse on an engine of their own, loaded once: it reports every
// reduction, which the compiler's does not.
std::string FrontEnd(const std::string& sSource) {
    static GrammarParser oViewParser;
    static const bool bViewParser = oViewParser.LoadCompiledGrammar(DataFile("nbx.cgt"));
    if (!bViewParser) return JsonObject().Text("error", "The grammar table did not load").Done();

    static const char* const kClass[] = {"terminal", "whitespace", "comment", "end", "error"};
    std::string sTokens = "[";
    for (const tViewToken& o : TokenizeForView(oViewParser, sSource)) {
        if (sTokens.size() > 1) sTokens += ',';
        sTokens += "[";
        AppendJsonString(sTokens, kClass[static_cast<int>(o.eWhat)]);
        sTokens += ',';
        AppendJsonString(sTokens, o.sSymbol);
        sTokens += ',';
        AppendJsonString(sTokens, o.sText);
        sTokens += "," + SpanJson(o.oSpan) + "]";
    }

    std::vector<ParseStep> tSteps;
    const bool bAccepted = ParseForView(oViewParser, sSource, tSteps);
    std::string sSteps = "[";
    for (const ParseStep& o : tSteps) {
        if (sSteps.size() > 1) sSteps += ',';
        sSteps += "[";
        AppendJsonString(sSteps, StepText(o));
        sSteps += "," + SpanJson(o.LookaheadSpan) + "]";
    }

    std::string sTree = "[";
    if (bAccepted) {
        ParseTree oTree;
        for (const ParseStep& o : tSteps) oTree.Add(o);
        cProgram oProgram(Parser(), DataFile("nbxres.vb"));
        LineList lstLog;
        std::vector<std::vector<std::int32_t>> tAddresses;
        cCodeMap oMap;
        if (oProgram.Compile(sSource, lstLog)) {
            tAddresses = NodeAddresses(oTree, *oProgram.GetByteCode(), *oProgram.GetSourceMap(), false);
            oMap = cCodeMap(*oProgram.GetByteCode());
        }
        const std::vector<ParseTreeNode>& tNodes = oTree.Nodes();
        std::vector<std::pair<std::int32_t, int>> tWork;
        if (oTree.Root() >= 0) tWork.emplace_back(oTree.Root(), 0);
        while (!tWork.empty()) {
            const auto [lNode, iDepth] = tWork.back();
            tWork.pop_back();
            const auto n = static_cast<std::size_t>(lNode);
            const ParseTreeNode& o = tNodes[n];
            if (sTree.size() > 1) sTree += ',';
            sTree += "[" + std::to_string(iDepth) + ",";
            AppendJsonString(sTree, o.Rule < 0 ? o.Text + " " + QuotedText(o.TokenText) : o.Text);
            sTree += "," + SpanJson(o.Span) + ",";
            AppendJsonString(sTree, n < tAddresses.size() ? AddressRunsText(tAddresses[n], oMap) : std::string());
            sTree += "]";
            for (auto it = o.Children.rbegin(); it != o.Children.rend(); ++it) tWork.emplace_back(*it, iDepth + 1);
        }
    }
    return JsonObject()
        .Raw("tokens", sTokens + "]")
        .Raw("tree", sTree + "]")
        .Raw("steps", sSteps + "]")
        .Bool("accepted", bAccepted)
        .Done();
}

}  // namespace
}  // namespace nbx

EMSCRIPTEN_BINDINGS(nbx) {
    using namespace emscripten;
    function("runBatch", &nbx::RunBatch);
    function("listExamples", &nbx::ListExamples);
    function("readData", &nbx::ReadData);
    function("frontEnd", &nbx::FrontEnd);
    class_<nbx::Session>("Session")
        .constructor<>()
        .function("compile", &nbx::Session::Compile)
        .function("start", &nbx::Session::Start)
        .function("setBreakpoints", &nbx::Session::SetBreakpoints)
        .function("command", &nbx::Session::Command)
        .function("answer", &nbx::Session::Answer)
        .function("stop", &nbx::Session::Stop)
        .function("state", &nbx::Session::State);
}
