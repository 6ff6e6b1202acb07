/*
 * Turns the argument list into one tNbxOptions or throws NbxUsageError with the text to show the
 * user. The first argument fixes the command; one loop then reads options and collects file names
 * in whatever order they come. Rules that join an option to a command, and the count of files, are
 * checked only after the loop, when everything is known. A request for help or the version returns
 * at once and skips those later checks.
 */
#include "cli/NbxOptions.h"

#include <charconv>

#include "vm/cStack.h"

namespace nbx {
namespace {

// Accepts decimal digits only: from_chars skips no white space and takes no plus sign, nor a minus
// for an unsigned type. sOption serves the error text alone.
std::uint64_t ParseCount(const std::string& sOption, const std::string& sText) {
    std::uint64_t lValue = 0;
    const char* pLast = sText.data() + sText.size();
    const auto res = std::from_chars(sText.data(), pLast, lValue);
    // The pointer test catches trailing text: "12x" parses as 12 but stops at the x. A number
    // above the 64-bit range, such as 18446744073709551616, sets res.ec instead.
    if (sText.empty() || res.ec != std::errc() || res.ptr != pLast)
        throw NbxUsageError(sOption + " needs a whole number from 0 to 18446744073709551615, not '" + sText + "'");
    return lValue;
}

}  // namespace

std::string NbxUsage() {
    // The default stack size and the exit statuses are typed out in this text, so changing them in
    // the code means changing them here as well.
    return "Usage: nbx run [options] FILE     compile FILE and run it\n"
           "       nbx check [options] FILE   compile only\n"
           "       nbx list [options] FILE    compile and list the symbol table and the bytecode\n"
           "       nbx tokens [options] FILE  list the tokens: symbol, text, span; white space and\n"
           "                                  comments marked as such\n"
           "       nbx tree [options] FILE    print the parse tree: each node's rule, its span and\n"
           "                                  @ the addresses of the instructions it produced (those\n"
           "                                  whose statement lies within the node's span)\n"
           "       nbx trace [options] FILE   print the parser's steps: the state stack, the\n"
           "                                  lookahead and the action (shift, reduce then goto,\n"
           "                                  accept, or the syntax error with the expected tokens)\n"
           "       nbx lsp [--data-dir DIR]   serve the Language Server Protocol on standard\n"
           "                                  input and output (see nbx lsp --help)\n"
           "       nbx dap [--data-dir DIR]   serve the Debug Adapter Protocol on standard\n"
           "                                  input and output (see nbx dap --help)\n"
           "       nbx lesson check [--json] LESSON (FILE | FOLDER)...\n"
           "                                  check answers to a lesson's exercises, one line\n"
           "                                  per file and check (see nbx lesson --help)\n"
           "       nbx --help | --version\n"
           "\n"
           "FILE may be - for standard input.\n"
           "\n"
           "Options:\n"
           "  --data-dir DIR   folder holding nbx.cgt and nbxres.vb (default: nbx's own folder,\n"
           "                   or ../share/nimbracomp3 from it when installed)\n"
           "  --library        (tokens, tree, trace) show the resource library nbxres.vb instead\n"
           "                   of a program; no FILE then\n"
           "  --stacks         (run) list both machine stacks after a run that ends normally\n"
           "  --seed N         (run) a fixed sequence for rnd\n"
           "  --max-steps N    (run) stop a program after about N instructions (0, the\n"
           "                   default: no limit)\n"
           "  --max-stack N    (run) at most N cells on the variable stack (default 4194304)\n"
           "  --error-format F (run, check, list) write errors as the system does (F system,\n"
           "                   the default) or as FILE:LINE:COL: error: TEXT (F gnu), the form\n"
           "                   editors, graders and make read\n"
           "\n"
           "Exit status: 0 success, 1 compilation failed (tokens: a character no terminal\n"
           "reads; tree, trace: a syntax error), 2 run-time error, 64 usage error, 66 the\n"
           "program file cannot be read.\n";
}

tNbxOptions ParseNbxOptions(const std::vector<std::string>& tArgs) {
    tNbxOptions o;
    if (tArgs.empty()) throw NbxUsageError("no command given");

    // The command has to come first: "nbx --stacks run a.vb" fails with --stacks as an unknown
    // command.
    const std::string& sCommand = tArgs[0];
    if (sCommand == "--help" || sCommand == "-h") {
        o.eCommand = eNbxCommand::Help;
        return o;
    }
    if (sCommand == "--version") {
        o.eCommand = eNbxCommand::Version;
        return o;
    }
    if (sCommand == "run") o.eCommand = eNbxCommand::Run;
    else if (sCommand == "check") o.eCommand = eNbxCommand::Check;
    else if (sCommand == "list") o.eCommand = eNbxCommand::List;
    else if (sCommand == "tokens") o.eCommand = eNbxCommand::Tokens;
    else if (sCommand == "tree") o.eCommand = eNbxCommand::Tree;
    else if (sCommand == "trace") o.eCommand = eNbxCommand::Trace;
    else throw NbxUsageError("unknown command '" + sCommand + "'");

    // Names are gathered and not counted until the loop ends, so a --help behind two file names
    // still shows the help.
    std::vector<std::string> tFiles;
    bool bOptionsDone = false;
    bool bErrorFormat = false;
    for (std::size_t i = 1; i < tArgs.size(); ++i) {
        const std::string& a = tArgs[i];
        // The size test comes before a[0] is read and lets an empty argument through as a file
        // name. After "--", even a name such as "-x" is taken as a file.
        if (bOptionsDone || a == "-" || a.size() < 2 || a[0] != '-') {
            tFiles.push_back(a);
            continue;
        }
        if (a == "--") {
            bOptionsDone = true;
            continue;
        }
        std::string sName = a;
        std::optional<std::string> sInline;
        // Splits at the first equals sign only, so "--data-dir=a=b" gives the name --data-dir and
        // the value "a=b".
        if (const auto lEq = a.find('='); lEq != std::string::npos) {
            sName = a.substr(0, lEq);
            sInline = a.substr(lEq + 1);
        }
        // Gives the inline value if there is one, otherwise the next argument, which it consumes
        // by advancing the loop's i. Each option may therefore call it once only. The next
        // argument is taken whatever it looks like: in "--data-dir --seed", the folder is
        // "--seed".
        auto value = [&]() -> std::string {
            if (sInline) return *sInline;
            if (i + 1 >= tArgs.size()) throw NbxUsageError(sName + " needs a value");
            return tArgs[++i];
        };
        // Arguments further on are not looked at, but an error in an earlier one has already been
        // thrown.
        if (sName == "--help" || sName == "-h") {
            o.eCommand = eNbxCommand::Help;
            return o;
        } else if (sName == "--version") {
            o.eCommand = eNbxCommand::Version;
            // A switch takes no value: "--stacks=1" fails the sInline test and falls through to
            // the unknown option error.
            return o;
        } else if (sName == "--stacks" && !sInline) {
            o.bStacks = true;
        } else if (sName == "--library" && !sInline) {
            o.bLibrary = true;
        } else if (sName == "--data-dir") {
            o.sDataDir = value();
            if (o.sDataDir->empty()) throw NbxUsageError("--data-dir needs a folder");
        } else if (sName == "--seed") {
            o.lSeed = ParseCount(sName, value());
        } else if (sName == "--max-steps") {
            o.lMaxSteps = ParseCount(sName, value());
        } else if (sName == "--max-stack") {
            // The range is checked on the 64-bit value before it is narrowed; a cast made first
            // would turn 4294967297 into 1 and accept it.
            const std::uint64_t lCells = ParseCount(sName, value());
            if (lCells < 1 || lCells > static_cast<std::uint64_t>(cStack::kMaxLimit))
                throw NbxUsageError("--max-stack needs a number of cells from 1 to " +
                                    std::to_string(cStack::kMaxLimit));
            o.lMaxStack = static_cast<std::int32_t>(lCells);
        } else if (sName == "--error-format") {
            const std::string sFormat = value();
            if (sFormat == "gnu") o.eErrors = eNbxErrorFormat::Gnu;
            else if (sFormat == "system") o.eErrors = eNbxErrorFormat::System;
            else throw NbxUsageError("--error-format is gnu or system, not '" + sFormat + "'");
            // Remembers that the option was given at all. eErrors cannot tell, because
            // "--error-format system" leaves it at its default.
            bErrorFormat = true;
        } else {
            throw NbxUsageError("unknown option '" + a + "'");
        }
    }
    // lSeed is tested for being present, not for its value, so "--seed 0" counts as given and is
    // refused outside run.
    if (o.eCommand != eNbxCommand::Run && (o.bStacks || o.lSeed || o.lMaxSteps))
        throw NbxUsageError("--stacks, --seed and --max-steps apply to run only");
    if (o.eCommand != eNbxCommand::Run && o.lMaxStack) throw NbxUsageError("--max-stack applies to run only");
    // The three commands that show the front end; they accept --library but not --error-format.
    const bool bView = o.eCommand == eNbxCommand::Tokens || o.eCommand == eNbxCommand::Tree ||
                       o.eCommand == eNbxCommand::Trace;
    if (bView && bErrorFormat) throw NbxUsageError("--error-format applies to run, check and list only");
    if (o.bLibrary && !bView) throw NbxUsageError("--library applies to tokens, tree and trace only");
    // Returns with sFile empty, so the caller has to look at bLibrary and choose the library's
    // path itself.
    if (o.bLibrary) {
        if (!tFiles.empty()) throw NbxUsageError("--library takes no program file");
        return o;
    }
    // Exactly one name must remain. Standard input counts as one, so "a.vb -" is refused as two
    // files.
    if (tFiles.empty()) throw NbxUsageError("no program file given");
    if (tFiles.size() > 1) throw NbxUsageError("more than one program file given");
    o.sFile = tFiles[0];
    return o;
}

}  // namespace nbx
