#pragma once
// Shared helpers for the builder tests: build a grammar and fail the test with the
// builder's own messages when it does not build.

#include <gtest/gtest.h>

#include <string>

#include "tools/GrammarBuilder.h"

namespace nbx::test {

inline GrammarTables MustBuild(const std::string& source) {
    GrammarTables tables;
    std::string errors;
    EXPECT_TRUE(BuildGrammarTables(source, tables, errors)) << errors;
    return tables;
}

// Builds a grammar that is expected to fail and returns the messages.
inline std::string MustFail(const std::string& source) {
    GrammarTables tables;
    std::string errors;
    EXPECT_FALSE(BuildGrammarTables(source, tables, errors)) << "the grammar built, but should not:\n" << source;
    return errors;
}

inline int SymbolIndex(const GrammarTables& t, const std::string& name) {
    for (std::size_t i = 0; i < t.symbols.size(); ++i)
        if (t.symbols[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace nbx::test
