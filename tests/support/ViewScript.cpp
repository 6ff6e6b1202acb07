/*
 * Parses view scripts into command lists and cuts field lists apart. ReadViewScript checks the
 * form of each line as it reads, so a mistyped command or expectation throws before the caller
 * gets any command at all. The text after an expectation is kept whole; cutting it with
 * ScriptFields is left to the caller. Nothing is kept between calls.
 */
#include "ViewScript.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace nbx::test {

namespace {

// Commands that take no argument: "step 2" is refused as unknown, just like a misspelt word.
const std::set<std::string> kPlain = {"clear", "run",  "compile",  "step", "line",
                                      "over",  "out",  "continue", "back", "stop"};
const std::set<std::string> kExpect = {"status", "title", "breakpoints", "output", "var", "addr", "cells"};

}  // namespace

std::vector<tScriptLine> ReadViewScript(const std::string& sPath) {
    std::ifstream in(sPath);
    if (!in) throw std::runtime_error(sPath + ": cannot be read");
    std::vector<tScriptLine> t;
    std::string s;
    std::int32_t lLine = 0;
    auto fail = [&](const std::string& sWhy) {
        throw std::runtime_error(sPath + ":" + std::to_string(lLine) + ": " + sWhy);
    };
    while (std::getline(in, s)) {
        ++lLine;
        if (!s.empty() && s.back() == '\r') s.pop_back();
        // Skipped only between commands; the inner loop below keeps blank and # lines as part of
        // the program.
        if (s.empty() || s[0] == '#') continue;
        tScriptLine o;
        o.lLine = lLine;
        const std::size_t lSpace = s.find(' ');
        o.sCommand = s.substr(0, lSpace);
        const std::string sRest = lSpace == std::string::npos ? std::string() : s.substr(lSpace + 1);
        if (o.sCommand == "open" || o.sCommand == "edit") {
            o.sArg = sRest;
            bool bEnded = false;
            while (std::getline(in, s)) {
                ++lLine;
                if (!s.empty() && s.back() == '\r') s.pop_back();
                if (s == ".") {
                    bEnded = true;
                    break;
                }
                o.sText += s + "\n";
            }
            if (!bEnded) fail("the text has no closing line \".\"");
        } else if (o.sCommand == "break") {
            // all_of holds for an empty range, so a bare "break" needs its own test.
            if (sRest.empty() || !std::all_of(sRest.begin(), sRest.end(), [](char c) { return c >= '0' && c <= '9'; }))
                fail("break needs a line number");
            o.sArg = sRest;
        } else if (o.sCommand == "expect") {
            const std::size_t lAt = sRest.find(' ');
            o.sArg = sRest.substr(0, lAt);
            o.sText = lAt == std::string::npos ? std::string() : sRest.substr(lAt + 1);
            if (kExpect.count(o.sArg) == 0) fail("unknown expectation \"" + o.sArg + "\"");
        } else if (kPlain.count(o.sCommand) == 0 || !sRest.empty()) {
            // Here s is still the whole command line, since only open and edit read further lines
            // into it.
            fail("unknown command \"" + s + "\"");
        }
        t.push_back(std::move(o));
    }
    return t;
}

std::vector<std::string> ViewScripts(const std::string& sFolder) {
    std::vector<std::string> t;
    for (const auto& e : std::filesystem::directory_iterator(sFolder))
        if (e.path().extension() == ".script") t.push_back(e.path().string());
    // A directory is listed in no particular order, so without the sort the order could differ
    // between machines.
    std::sort(t.begin(), t.end());
    return t;
}

std::vector<std::string> ScriptFields(const std::string& sText) {
    std::vector<std::string> t;
    std::size_t lFrom = 0;
    for (;;) {
        const std::size_t lAt = sText.find(" | ", lFrom);
        t.push_back(sText.substr(lFrom, lAt == std::string::npos ? std::string::npos : lAt - lFrom));
        if (lAt == std::string::npos) return t;
        // Steps over the three-character separator: "a | b" is cut at 1 and goes on from 4. Empty
        // text gives one empty field, not none.
        lFrom = lAt + 3;
    }
}

}  // namespace nbx::test
