// nbxgram: builds a compiled grammar table file from grammar source, or prints one; draws a
// grammar's automata, explains a parser state, and parses a text with any table.
// Exit codes: 0 success, 1 grammar errors (or a text the table rejects), 2 bad command line,
// 3 file trouble.

#include <algorithm>
#include <cstdint>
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
#include "tools/ErrorCatalogue.h"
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
    "       nbxgram --list-errors GRAMMAR.grm       list the states where a syntax error can\n"
    "                                               happen, each with a shortest input and\n"
    "                                               the tokens it expects\n"
    "       nbxgram --parse TABLE.cgt|GRAMMAR.grm [FILE|-] [--trace]\n"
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

// A parse tree deeper than this is not written: its text would grow with the square of
// the depth (each line is indented by its level).
constexpr std::int32_t kMaxTreeDepth = 10000;

// The tree written line by line as a ParseTree::Text() would read, without holding it.
void WriteTree(const nbx::ParseTree& tree, std::ostream& out) {
    const auto& nodes = tree.Nodes();
    if (tree.Root() < 0) return;
    std::vector<std::pair<std::int32_t, std::size_t>> work{{tree.Root(), 0}};  // node, depth
    std::string line;
    while (!work.empty() && out) {
        const auto [node, depth] = work.back();
        work.pop_back();
        const nbx::ParseTreeNode& n = nodes[static_cast<std::size_t>(node)];
        line.assign(2 * depth, ' ');
        line += n.Text;
        if (n.Rule < 0) line += " " + nbx::QuotedText(n.TokenText);
        line += "  " + nbx::SpanText(n.Span) + "\n";
        out << line;
        for (auto it = n.Children.rbegin(); it != n.Children.rend(); ++it) work.emplace_back(*it, depth + 1);
    }
}

// A table file, or a grammar source (".grm") built in memory with its conflicts resolved.
// grammarErrors tells a grammar that does not build (its messages printed) from a file
// that cannot be read.
bool LoadTable(const std::string& table, nbx::GrammarParser& parser, nbx::LalrAutomaton& automaton, bool& grammarErrors) {
    grammarErrors = false;
    if (table.size() < 4 || table.compare(table.size() - 4, 4, ".grm") != 0) return parser.LoadCompiledGrammar(table);
    std::string source;
    if (!ReadAll(table, source, nbx::kMaxGrammarBytes)) return false;
    std::vector<nbx::GrammarDiagnostic> diagnostics;
    nbx::GrammarTables tables;
    const bool built = nbx::GrammarBuilder::BuildTables(source, tables, diagnostics, &automaton,
                                                        nbx::GrammarBuilder::Conflicts::Resolve);
    std::cerr << nbx::GrammarBuilder::Format(diagnostics, table);
    grammarErrors = !built;
    return built && parser.LoadGrammarTables(tables);
}

int Parse(const std::string& table, const std::string& file, bool trace) {
    nbx::GrammarParser parser;
    nbx::LalrAutomaton automaton;
    bool grammarErrors = false;
    if (!LoadTable(table, parser, automaton, grammarErrors)) {
        if (grammarErrors) return kExitGrammar;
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
    text.clear();
    text.shrink_to_fit();

    // Step by step, as RecordParse does, keeping only the tree (and writing the trace as
    // it goes): memory grows with the text, never with the square of its depth.
    parser.SetTrimReductions(false);
    parser.SetPassThroughRules({});
    nbx::ParseStepRecorder recorder(trace);
    nbx::ParseTree tree;
    std::vector<std::int32_t> height;  // per tree node: the levels of its subtree
    nbx::ParseStep last;
    bool stepped = false, tooDeep = false;
    std::uint64_t number = 0;
    std::int32_t message = 0;
    for (;;) {
        recorder.Before(parser);
        message = parser.Parse();
        nbx::ParseStep step;
        if (recorder.After(parser, message, step)) {
            if (trace) {
                std::string line = std::to_string(++number) + "  " + nbx::StepText(step);
                const int state = step.Stack.empty() ? -1 : step.Stack.back().first;
                if ((step.What == nbx::ParseStep::Kind::Shift || step.What == nbx::ParseStep::Kind::Reduce ||
                     step.What == nbx::ParseStep::Kind::Accept) &&
                    automaton.ConflictAt(state, step.LookaheadSymbol) != nullptr)
                    line += "  (a conflict, resolved)";
                std::cout << line << '\n';
            }
            tree.Add(step);
            while (height.size() < tree.Nodes().size()) {
                std::int32_t h = 0;
                for (const std::int32_t c : tree.Nodes()[height.size()].Children)
                    h = std::max(h, height[static_cast<std::size_t>(c)]);
                height.push_back(h + 1);
                tooDeep = tooDeep || h + 1 > kMaxTreeDepth;
            }
            last = std::move(step);
            stepped = true;
        }
        if (tooDeep) break;
        if (message == nbx::GrammarParser::MessageTokenRead || message == nbx::GrammarParser::MessageReduction ||
            message == nbx::GrammarParser::MessageCommentBlockRead || message == nbx::GrammarParser::MessageCommentLineRead)
            continue;
        break;
    }
    const std::string name = file == "-" ? std::string("stdin") : file;
    if (tooDeep) {
        std::cerr << "nbxgram: " << name << ":" << last.LookaheadSpan.StartLine << ":" << last.LookaheadSpan.StartColumn
                  << ": the parse tree is deeper than " << kMaxTreeDepth << " levels; --parse stops here\n";
        return kExitGrammar;
    }
    const bool accepted = message == nbx::GrammarParser::MessageAccept;
    if (!trace && accepted) WriteTree(tree, std::cout);
    if (!accepted) {
        if (!stepped) {
            std::cerr << "nbxgram: " << name << ": the parse stopped before its first step\n";
        } else {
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
    bool parse = false, trace = false, listErrors = false;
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
        } else if (arg == "--list-errors") {
            if (listErrors) return Usage("--list-errors given twice");
            listErrors = true;
        } else if (arg == "--trace") {
            trace = true;
        } else if (arg != "-" && !arg.empty() && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else {
            if (!input.empty()) return Usage(parse ? "more than one text file given" : "more than one grammar file given");
            input = arg;
        }
    }
    const int modes = !dump.empty() + !dot.empty() + !explain.empty() + parse + listErrors;
    if (modes > 1) return Usage("--dump, --dot, --explain, --list-errors and --parse exclude each other");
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
    const bool building = dot.empty() && explain.empty() && !listErrors;
    if (building && output.empty()) return Usage("no output file given (-o OUT.cgt)");
    if (!explain.empty() && !output.empty()) return Usage("--explain writes to stdout; -o does not go with it");
    if (listErrors && !output.empty()) return Usage("--list-errors writes to stdout; -o does not go with it");

    std::string text;
    if (!ReadAll(input, text, nbx::kMaxGrammarBytes)) {
        std::cerr << "nbxgram: cannot read " << input << '\n';
        return kExitFile;
    }

    std::vector<nbx::GrammarDiagnostic> diagnostics;
    nbx::GrammarTables tables;
    nbx::LalrAutomaton automaton;
    // A table file is never written from a grammar with conflicts; the views of a grammar
    // show it with its conflicts resolved (and marked).
    // Only the views need the automaton's items and lookaheads: for deep grammars they are
    // far larger than the table.
    const bool ok = nbx::GrammarBuilder::BuildTables(
        text, tables, diagnostics, building ? nullptr : &automaton,
        building ? nbx::GrammarBuilder::Conflicts::Refuse : nbx::GrammarBuilder::Conflicts::Resolve);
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
    if (listErrors) {
        std::cout << nbx::ErrorCatalogue::Text(tables, nbx::ErrorCatalogue::Build(tables));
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
