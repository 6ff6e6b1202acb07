#pragma once
// The data files embedded in the module under /nbx (see web/CMakeLists.txt): the
// grammar table, the resource library, start.txt and the examples.

#include <string>

namespace nbx {

class GrammarParser;

// The path of an embedded data file, e.g. DataFile("nbxres.vb").
std::string DataFile(const char* sName);
// The one parser with the dialect's table, loaded on first use.
GrammarParser& Parser();
// The embedded files below /nbx/examples, relative to it, sorted, as a JSON array.
std::string ListExamples();
// An embedded data file as UTF-8 text ("" when it is missing), e.g. "start.txt" or
// "examples/hello.vb".
std::string ReadData(const std::string& sName);

}  // namespace nbx
