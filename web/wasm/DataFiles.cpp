/*
 * Maps names to paths under one root and loads, lists or reads what is there. A file or folder
 * that cannot be read gives an empty answer.
 */
#include "web/wasm/DataFiles.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/TextFile.h"
#include "common/cError.h"
#include "grammar/GrammarParser.h"
#include "web/wasm/Json.h"

namespace nbx {

namespace {
constexpr const char* kDataDir = "/nbx";
}

std::string DataFile(const char* sName) { return std::string(kDataDir) + "/" + sName; }

GrammarParser& Parser() {
    static GrammarParser oParser;
    // A static initialiser runs once, so later calls skip the load and share the same parser.
    static const bool bLoaded = oParser.LoadCompiledGrammar(DataFile("nbx.cgt"));
    (void)bLoaded;
    return oParser;
}

std::string ListExamples() {
    namespace fs = std::filesystem;
    const fs::path oRoot = DataFile("examples");
    std::vector<std::string> t;
    std::error_code ec;
    // With the error_code forms, a folder that cannot be opened ends the loop and gives "[]".
    for (fs::recursive_directory_iterator it(oRoot, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) t.push_back(fs::relative(it->path(), oRoot).string());
    std::sort(t.begin(), t.end());
    return JsonLines(t);
}

std::string ReadData(const std::string& sName) {
    // Two dots in a row anywhere refuse the name: "../x" and "a..b" both give "".
    if (sName.find("..") != std::string::npos) return std::string();
    try {
        return ReadTextFile(DataFile(sName.c_str()));
    } catch (const cError&) {
        return std::string();
    }
}

}  // namespace nbx
