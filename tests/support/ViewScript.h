#pragma once
// Reads a view script (tests/scripts/README.md): the commands of a learner's
// session and the views expected after them, played by every front end's tests.

#include <cstdint>
#include <string>
#include <vector>

namespace nbx::test {

struct tScriptLine {
    std::int32_t lLine = 0;  // in the script file, for messages
    std::string sCommand;    // "open", "edit", "break", ..., "expect"
    std::string sArg;        // open: the name; break: the line; expect: what ("status", "var", ...)
    std::string sText;       // open, edit: the program; expect: the rest of the line
};

// The lines of the script file sPath; throws std::runtime_error with the file
// and line for a line it cannot read.
std::vector<tScriptLine> ReadViewScript(const std::string& sPath);

// Every .script file in sFolder, sorted by name.
std::vector<std::string> ViewScripts(const std::string& sFolder);

// "a | b | c" cut at " | ".
std::vector<std::string> ScriptFields(const std::string& sText);

}  // namespace nbx::test
