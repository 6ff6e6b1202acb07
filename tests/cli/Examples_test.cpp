// Golden tests: every examples/**/NAME.vb is run with nbx and its standard output,
// standard error and exit status are compared with the files beside it:
//   NAME.out     expected standard output (absent: none)
//   NAME.err     expected standard error (absent: none)
//   NAME.status  expected exit status (absent: 0)
//   NAME.in      standard input (absent: empty)
//   NAME.args    options put before the file name
//   NAME.list    expected output of "nbx list NAME.vb"
// The program runs in its own folder and is named without a path.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "ChildProcess.h"

namespace nbx::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ListExamples() {
    std::vector<std::string> t;
    for (const auto& e : fs::recursive_directory_iterator(NBX_TEST_EXAMPLES_DIR))
        if (e.is_regular_file() && e.path().extension() == ".vb")
            t.push_back(fs::relative(e.path(), NBX_TEST_EXAMPLES_DIR).replace_extension().string());
    std::sort(t.begin(), t.end());
    return t;
}

std::string Optional(const fs::path& p) { return fs::exists(p) ? ReadFileBytes(p.string()) : std::string(); }

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> t;
    for (std::string w; in >> w;) t.push_back(w);
    return t;
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, RunsAsExpected) {
    const fs::path base = fs::path(NBX_TEST_EXAMPLES_DIR) / GetParam();
    const std::string sName = base.filename().string() + ".vb";
    std::vector<std::string> tArgs{"run"};
    for (const auto& w : Words(Optional(base.string() + ".args"))) tArgs.push_back(w);
    tArgs.push_back(sName);

    const tChildResult r =
        RunNbx(tArgs, Input(Optional(base.string() + ".in"), base.parent_path().string()));
    const std::string sStatus = Optional(base.string() + ".status");
    EXPECT_EQ(r.iExit, sStatus.empty() ? 0 : std::stoi(sStatus));
    EXPECT_EQ(r.sOut, Optional(base.string() + ".out"));
    EXPECT_EQ(r.sErr, Optional(base.string() + ".err"));

    const fs::path list = base.string() + ".list";
    if (fs::exists(list)) {
        const tChildResult l = RunNbx({"list", sName}, Input("", base.parent_path().string()));
        EXPECT_EQ(l.iExit, 0);
        EXPECT_EQ(l.sOut, ReadFileBytes(list.string()));
        EXPECT_EQ(l.sErr, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, Example, ::testing::ValuesIn(ListExamples()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });

}  // namespace
}  // namespace nbx::test
