// nbxgram: builds a compiled grammar table file from grammar source, or prints one; draws a
// grammar's automata, explains a parser state, and parses a text with any table.
// Exit codes: 0 success, 1 grammar errors (or a text the table rejects), 2 bad command line,
// 3 file trouble.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "common/TextFile.h"
#include "grammar/GrammarParser.h"
#include "grammar/ParseSteps.h"
#include "grammar/ParseTree.h"
#include "grammar/TableFile.h"
#include "tools/GrammarBuilder.h"
#include "tools/GrammarDot.h"
#include "tools/LalrExplain.h"
#include "tools/TableDumper.h"

namespace {

constexpr int kExitGrammar = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFile = 3;

const char* const kUsage =
    "usage: nbxgram GRAMMAR.grm -o OUT.cgt          build a compiled grammar table file\n"
    "       nbxgram --dump FILE.cgt                 print a compiled grammar table file\n"
    "       nbxgram --dot dfa|lalr GRAMMAR.grm [-o OUT.dot]\n"
    "                                               draw the tokenizer's DFA or the LALR(1)\n"
    "                                               automaton in Graphviz DOT\n"
    "       nbxgram --explain STATE GRAMMAR.grm     print an LALR state's items and actions\n"
    "       nbxgram --parse TABLE.cgt [FILE|-] [--trace]\n"
    "                                               parse a text (stdin without FILE or with -)\n"
    "                                               and print its tree, or the parser's steps\n"
    "       nbxgram --help                          show this text\n"
    "       nbxgram --version                       show nbxgram's version\n"
    "An argument after -- is a file, also one starting with -.\n"
    "The grammar notation and the options are described in tools/nbxgram.md.\n";

int Usage(const std::string& problem) {
    std::cerr << "nbxgram: " << problem << "\nTry 'nbxgram --help' for more information.\n";
    return kExitUsage;
}

// The whole of a file (or of stdin, "-"), at most limit bytes; a directory, a read
// error or a file past the limit is said on stderr, with the path, and gives false.
bool ReadAll(const std::string& path, std::string& text, std::size_t limit = nbx::kMaxProgramBytes) {
    std::string reason;
    const bool ok = path == "-" ? nbx::TryReadDescriptorBytes(0, limit, text, reason)
                                : nbx::TryReadFileBytes(path, limit, nbx::FileKinds::Streams, text, reason);
    if (!ok) std::cerr << "nbxgram: " << (path == "-" ? std::string("stdin") : path) << ": " << reason << '\n';
    return ok;
}

int Parse(const std::string& table, const std::string& file, bool trace) {
    nbx::GrammarParser parser;
    if (!parser.LoadCompiledGrammar(table)) {
        // The engine's reason begins with the path, which is named first here.
        std::string why = parser.LoadError();
        if (why.rfind(table + ": ", 0) == 0) why.erase(0, table.size() + 2);
        std::cerr << "nbxgram: cannot load the table " << table << (why.empty() ? "" : ": " + why) << '\n';
        return kExitFile;
    }
    std::string text;
    if (!ReadAll(file, text)) {
        std::cerr << "nbxgram: cannot read " << file << '\n';
        return kExitFile;
    }
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    // The engine counts lines by carriage returns; nbx hands it CR LF line ends, and so
    // does this, so that spans and tokens are the ones a program would get.
    parser.OpenTextString(nbx::ToCrLf(text));
    std::vector<nbx::ParseStep> steps;
    const bool accepted = nbx::RecordParse(parser, steps, trace) == nbx::GrammarParser::MessageAccept;
    if (trace) {
        std::cout << nbx::StepsText(steps);
    } else if (accepted) {
        nbx::ParseTree tree;
        for (const nbx::ParseStep& step : steps) tree.Add(step);
        std::cout << tree.Text();
    }
    if (!accepted) {
        const std::string name = file == "-" ? std::string("stdin") : file;
        if (steps.empty()) {
            std::cerr << "nbxgram: " << name << ": the parse stopped before its first step\n";
        } else {
            const nbx::ParseStep& last = steps.back();
            const std::string action = nbx::StepText(last);
            std::cerr << "nbxgram: " << name << ":" << last.LookaheadSpan.StartLine << ":"
                      << last.LookaheadSpan.StartColumn << ": " << action.substr(action.rfind(" | ") + 3) << '\n';
        }
    }
    return !std::cout.good() ? kExitFile : accepted ? 0 : kExitGrammar;
}

}  // namespace

int Main(int argc, char** argv) {
    std::string input, output, dump, dot, explain, table;
    bool parse = false, trace = false;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsDone) {
            if (!input.empty()) return Usage(parse ? "more than one text file given" : "more than one grammar file given");
            input = arg;
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--version") {
            std::cout << "nbxgram " NBX_VERSION_TEXT "\n";
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "-o") {
            if (i + 1 >= argc) return Usage("-o needs a file name");
            if (!output.empty()) return Usage("-o given twice");
            output = argv[++i];
        } else if (arg == "--dump") {
            if (i + 1 >= argc) return Usage("--dump needs a file name");
            if (!dump.empty()) return Usage("--dump given twice");
            dump = argv[++i];
        } else if (arg == "--dot") {
            if (i + 1 >= argc) return Usage("--dot needs dfa or lalr");
            if (!dot.empty()) return Usage("--dot given twice");
            dot = argv[++i];
            if (dot != "dfa" && dot != "lalr") return Usage("--dot needs dfa or lalr, not " + dot);
        } else if (arg == "--explain") {
            if (i + 1 >= argc) return Usage("--explain needs a state number");
            if (!explain.empty()) return Usage("--explain given twice");
            explain = argv[++i];
            if (explain.empty() || explain.size() > 5 || explain.find_first_not_of("0123456789") != std::string::npos)
                return Usage("--explain needs a state number, not " + explain);
        } else if (arg == "--parse") {
            if (i + 1 >= argc) return Usage("--parse needs a table file");
            if (parse) return Usage("--parse given twice");
            parse = true;
            table = argv[++i];
        } else if (arg == "--trace") {
            trace = true;
        } else if (arg != "-" && !arg.empty() && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else {
            if (!input.empty()) return Usage(parse ? "more than one text file given" : "more than one grammar file given");
            input = arg;
        }
    }
    const int modes = !dump.empty() + !dot.empty() + !explain.empty() + parse;
    if (modes > 1) return Usage("--dump, --dot, --explain and --parse exclude each other");
    if (trace && !parse) return Usage("--trace goes with --parse");

    if (!dump.empty()) {
        if (!input.empty() || !output.empty()) return Usage("--dump takes no other arguments");
        std::string error;
        if (!nbx::TableDumper::Dump(dump, std::cout, std::cerr, error)) {
            std::cerr << "nbxgram: " << dump << ": " << error << '\n';
            return kExitFile;
        }
        return std::cout.good() ? 0 : kExitFile;
    }

    if (parse) {
        if (!output.empty()) return Usage("--parse writes to stdout; -o does not go with it");
        return Parse(table, input.empty() ? std::string("-") : input, trace);
    }

    if (input.empty() || input == "-") return Usage("no grammar file given");
    if (dot.empty() && explain.empty() && output.empty()) return Usage("no output file given (-o OUT.cgt)");
    if (!explain.empty() && !output.empty()) return Usage("--explain writes to stdout; -o does not go with it");

    std::string text;
    if (!ReadAll(input, text, nbx::kMaxGrammarBytes)) {
        std::cerr << "nbxgram: cannot read " << input << '\n';
        return kExitFile;
    }

    std::vector<nbx::GrammarDiagnostic> diagnostics;
    nbx::GrammarTables tables;
    nbx::LalrAutomaton automaton;
    // Only the views need the automaton's items and lookaheads: for deep grammars they are
    // far larger than the table.
    const bool ok = nbx::GrammarBuilder::BuildTables(text, tables, diagnostics,
                                                     explain.empty() && dot.empty() ? nullptr : &automaton);
    std::cerr << nbx::GrammarBuilder::Format(diagnostics, input);
    if (!ok) return kExitGrammar;

    if (!explain.empty()) {
        const int state = std::stoi(explain);
        if (static_cast<std::size_t>(state) >= automaton.states.size())
            return Usage("there is no LALR state " + explain + " (the states are 0 to " +
                         std::to_string(automaton.states.size() - 1) + ")");
        std::cout << nbx::LalrExplain::State(tables, automaton, state);
        return std::cout.good() ? 0 : kExitFile;
    }
    if (!dot.empty()) {
        const std::string graph = dot == "dfa" ? nbx::GrammarDot::Dfa(tables) : nbx::GrammarDot::Lalr(tables, automaton);
        if (output.empty()) {
            std::cout << graph;
            return std::cout.good() ? 0 : kExitFile;
        }
        std::ofstream out(output, std::ios::binary);
        out << graph;
        out.close();
        if (!out) {
            std::cerr << "nbxgram: cannot write " << output << '\n';
            return kExitFile;
        }
        return 0;
    }

    std::string error;
    if (!nbx::WriteTableFile(tables, output, error)) {
        std::cerr << "nbxgram: " << error << '\n';
        return kExitFile;
    }
    return 0;
}

// Nothing the library throws ends nbxgram in an abort: it is reported, with an exit status.
// Whatever went to stdout must have reached it: a full disk or a closed stdout,
// seen only when the buffer is flushed at the end, fails the run too.
int main(int argc, char** argv) {
    try {
        const int code = Main(argc, argv);
        std::cout.flush();
        if ((!std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout)) && code != kExitFile) {
            std::perror("nbxgram: standard output");
            return kExitFile;
        }
        return code;
    } catch (const std::bad_alloc&) {
        std::fputs("nbxgram: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nbxgram: internal error: %s\n", e.what());
    }
    return kExitFile;
}
