// The WebAssembly face of the core, which the page's worker and the Node.js tests
// call. Every answer is a JSON text, so the caller asks for state and never holds
// pointers into the module.
//
//   runBatch(args, source, input)  does what "nbx ARGS FILE" does (BatchRun.h)
//   listExamples(), readData(name) the embedded data files (DataFiles.h)
//   frontEnd(source)               the Tokens, Parse Tree and Parser panes (FrontEndJson.h)
//   vocabulary()                   the Legend's words (Vocabulary.h)
//   Session                        the workbench: one presentation model (WorkbenchSession.h)
//   ParseWalk                      the grammar explorer (the dialect's or any) and a parse walk (ParseWalk.h)

#include <emscripten/bind.h>

#include "web/wasm/BatchRun.h"
#include "web/wasm/DataFiles.h"
#include "web/wasm/FrontEndJson.h"
#include "web/wasm/ParseWalk.h"
#include "web/wasm/Vocabulary.h"
#include "web/wasm/WorkbenchSession.h"

EMSCRIPTEN_BINDINGS(nbx) {
    using namespace emscripten;
    using nbx::WorkbenchSession;
    function("runBatch", &nbx::RunBatch);
    function("listExamples", &nbx::ListExamples);
    function("readData", &nbx::ReadData);
    function("frontEnd", &nbx::FrontEnd);
    function("vocabulary", &nbx::Vocabulary);
    class_<WorkbenchSession>("Session")
        .constructor<>()
        .function("open", &WorkbenchSession::Open)
        .function("edit", &WorkbenchSession::Edit)
        .function("toggleBreakpoint", &WorkbenchSession::ToggleBreakpoint)
        .function("setBreakpoints", &WorkbenchSession::SetBreakpoints)
        .function("clearBreakpoints", &WorkbenchSession::ClearBreakpoints)
        .function("compile", &WorkbenchSession::Compile)
        .function("command", &WorkbenchSession::Command)
        .function("answer", &WorkbenchSession::Answer)
        .function("pause", &WorkbenchSession::Pause)
        .function("stop", &WorkbenchSession::Stop)
        .function("setWindow", &WorkbenchSession::SetWindow)
        .function("view", &WorkbenchSession::View)
        .function("spanOfRow", &WorkbenchSession::SpanOfRow);
    class_<nbx::ParseWalk>("ParseWalk")
        .constructor<>()
        .function("useGrammar", &nbx::ParseWalk::UseGrammar)
        .function("useDialect", &nbx::ParseWalk::UseDialect)
        .function("choose", &nbx::ParseWalk::Choose)
        .function("grammar", &nbx::ParseWalk::Grammar)
        .function("errors", &nbx::ParseWalk::Errors)
        .function("views", &nbx::ParseWalk::Views)
        .function("table", &nbx::ParseWalk::Table)
        .function("state", &nbx::ParseWalk::State)
        .function("dot", &nbx::ParseWalk::Dot)
        .function("open", &nbx::ParseWalk::Open)
        .function("command", &nbx::ParseWalk::Command)
        .function("moment", &nbx::ParseWalk::Moment)
        .function("setRadius", &nbx::ParseWalk::SetRadius);
}
