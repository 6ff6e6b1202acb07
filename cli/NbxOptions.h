#pragma once
// The command line of the runner nbx:
//   nbx run [--stacks] [--data-dir DIR] [--seed N] [--max-steps N] [--max-stack N]
//           [--error-format=system|gnu] FILE
//   nbx check [--data-dir DIR] [--error-format=system|gnu] FILE
//   nbx list  [--data-dir DIR] [--error-format=system|gnu] FILE
//   nbx tokens|tree|trace [--data-dir DIR] (FILE | --library)
//   nbx lesson check [--json] ... LESSON (FILE | FOLDER)...   (cli/LessonCheck.h)
//   nbx --help | --version
// Options may also be written --name=value; "--" ends the options; FILE "-" is
// standard input.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nbx {

enum class eNbxCommand { Run, Check, List, Tokens, Tree, Trace, Help, Version };

// How compile and run-time errors are written: as the system writes them, or as
// FILE:LINE:COL: error: TEXT (GNU's form, which editors and make read).
enum class eNbxErrorFormat { System, Gnu };

struct tNbxOptions {
    eNbxCommand eCommand = eNbxCommand::Help;
    std::string sFile;
    std::optional<std::string> sDataDir;
    std::optional<std::uint64_t> lSeed;
    std::uint64_t lMaxSteps = 0;  // 0: no limit
    std::optional<std::int32_t> lMaxStack;  // variable-stack cells; the machine's default if absent
    bool bStacks = false;
    bool bLibrary = false;  // tokens, tree, trace: the resource library instead of FILE
    eNbxErrorFormat eErrors = eNbxErrorFormat::System;
    // The program's name in errors of the GNU form: FILE, or "stdin" for "-".
    std::string FileLabel() const { return sFile == "-" ? std::string("stdin") : sFile; }
};

// A command line nbx cannot act on; what() says why.
class NbxUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// tArgs are the arguments after the program name.
tNbxOptions ParseNbxOptions(const std::vector<std::string>& tArgs);

// The text --help prints.
std::string NbxUsage();

}  // namespace nbx
