/*
 * Checks the text, number and copy behaviour of Value, the cell type that the byte code and the
 * stacks hold. Text and numeric reading both depend on a decimal separator that all Values share,
 * so the fixture pins it before a test and hands it back afterwards. Tables of cases drive the
 * conversions in both directions, often once with '.' and once with ','. The copy tests compare
 * character addresses to see whether text is shared. The last tests change the process environment
 * through EnvVar and reset the separator to see which variable decides.
 */
#include "vm/Value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace nbx {
namespace {

// Every test starts from '.' and leaves the separator to the environment again.
class ValueTest : public ::testing::Test {
protected:
    // The separator is static state, so a test that leaves ',' behind would change the results of
    // the next one in the same process.
    void SetUp() override { Value::SetDecimalSeparator('.'); }
    void TearDown() override { Value::ResetDecimalSeparator(); }
};

TEST_F(ValueTest, KindsAndRawContent) {
    EXPECT_EQ(Value().Kind(), eValueKind::Empty);
    EXPECT_EQ(Value(std::int16_t{-7}).Kind(), eValueKind::Int16);
    EXPECT_EQ(Value(std::int16_t{-7}).AsInt16(), -7);
    EXPECT_EQ(Value(-70000).Kind(), eValueKind::Int32);
    EXPECT_EQ(Value(-70000).AsInt32(), -70000);
    EXPECT_EQ(Value(0.25f).AsSingle(), 0.25f);
    EXPECT_EQ(Value(-0.125).AsDouble(), -0.125);
    EXPECT_EQ(Value(true).Kind(), eValueKind::Bool);
    EXPECT_TRUE(Value(true).AsBool());
    EXPECT_EQ(Value("abc").Kind(), eValueKind::String);
    // The explicit length 3 carries the zero byte in the middle; built from a plain C string, the
    // text would end after "x".
    EXPECT_EQ(Value(std::string("x\0y", 3)).AsString(), std::string_view("x\0y", 3));
    EXPECT_EQ(Value::FromInt16(3), Value(std::int16_t{3}));
    EXPECT_EQ(Value::FromDouble(3), Value(3.0));
    EXPECT_FALSE(Value::FromInt16(3) == Value::FromInt32(3));  // kinds differ
}

// Doubles show at most 15 significant digits and singles 7, so 0.1 + 0.2 gives "0.3" and the eight
// digits of 16777216.0f round to "1.677722E+07". A whole double of 15 digits stays plain, while
// 1234567890000000 with 16 goes to exponent form. Negative zero loses its sign. The separator
// touches numbers only: the string "1.5 grüße" keeps its point under ','.
TEST_F(ValueTest, TextForm) {
    struct Case {
        Value v;
        const char* sDot;
        const char* sComma;
    } cases[] = {
        {Value(), "", ""},
        {Value(std::int16_t{-32768}), "-32768", "-32768"},
        {Value(2147483647), "2147483647", "2147483647"},
        {Value(0.1 + 0.2), "0.3", "0,3"},
        {Value(1.0 / 3.0), "0.333333333333333", "0,333333333333333"},
        {Value(1e21), "1E+21", "1E+21"},
        {Value(0.00001), "1E-05", "1E-05"},
        {Value(1234567890.0 * 1000000.0), "1.23456789E+15", "1,23456789E+15"},
        {Value(123456789012345.0), "123456789012345", "123456789012345"},
        {Value(2.5), "2.5", "2,5"},
        {Value(-100.0), "-100", "-100"},
        {Value(-0.0), "0", "0"},
        {Value(0.1f), "0.1", "0,1"},
        {Value(1.0f / 3.0f), "0.3333333", "0,3333333"},
        {Value(16777216.0f), "1.677722E+07", "1,677722E+07"},
        {Value(true), "True", "True"},
        {Value(false), "False", "False"},
        {Value("1.5 grüße"), "1.5 grüße", "1.5 grüße"},
    };
    // The same Value object is printed under both separators, so its text must be formed at the
    // time of the call and not kept from an earlier one.
    for (const Case& c : cases) {
        Value::SetDecimalSeparator('.');
        EXPECT_EQ(c.v.ToText(), c.sDot);
        Value::SetDecimalSeparator(',');
        EXPECT_EQ(c.v.ToText(), c.sComma);
    }
}

// The whole text must be a number, apart from blanks around it, and only the current separator
// counts: "1,5" reads under ',' and fails under '.'. Too large a number is refused, but one too
// small succeeds as zero.
TEST_F(ValueTest, NumericReading) {
    // Beyond the double range or below it without an exponent: only digits.
    const std::string sHuge = "1" + std::string(400, '0');
    const std::string sHugeNegative = "-" + std::string(400, '9');
    // This is 1e-401 written out in digits, far below the smallest double. The three strings must
    // outlive the table, which keeps only their c_str() pointers.
    const std::string sTiny = "0." + std::string(400, '0') + "1";
    struct Case {
        const char* sText;
        char cSep;
        std::optional<double> dExpected;
    } cases[] = {
        {"12", '.', 12},
        {" -3.5\t", '.', -3.5},
        {"+7", '.', 7},
        {"1E3", '.', 1000},
        {"2.5e-2", '.', 0.025},
        {".5", '.', 0.5},
        {"5.", '.', 5},
        {"007", '.', 7},
        {"0", '.', 0},
        {"1e-400", '.', 0.0},  // too small to hold reads as zero
        {"1,5", ',', 1.5},
        {"-0,25E1", ',', -2.5},
        // Not numbers.
        {"", '.', std::nullopt},
        {"   ", '.', std::nullopt},
        {"abc", '.', std::nullopt},
        {"12abc", '.', std::nullopt},
        {"1,5", '.', std::nullopt},
        {"1.5", ',', std::nullopt},
        {"1.5.2", '.', std::nullopt},
        {".", '.', std::nullopt},
        {"-", '.', std::nullopt},
        {"- 5", '.', std::nullopt},
        {"1e", '.', std::nullopt},
        {"e5", '.', std::nullopt},
        {"inf", '.', std::nullopt},
        {"nan", '.', std::nullopt},
        {"0x10", '.', std::nullopt},
        {"1e400", '.', std::nullopt},  // beyond the double range
        {sHuge.c_str(), '.', std::nullopt},
        {sHugeNegative.c_str(), '.', std::nullopt},
        {sTiny.c_str(), '.', 0.0},
    };
    for (const Case& c : cases) {
        Value::SetDecimalSeparator(c.cSep);
        // No case expects -999, so a reading that reports success without writing d shows up in
        // the comparison below.
        double d = -999;
        bool bOk = Value(c.sText).ToDouble(d);
        EXPECT_EQ(bOk, c.dExpected.has_value()) << '"' << c.sText << "\" with " << c.cSep;
        // EXPECT_EQ does not end the test, so when a text is wrongly accepted the empty optional
        // must not be dereferenced here.
        if (bOk && c.dExpected) {
            EXPECT_DOUBLE_EQ(d, *c.dExpected) << c.sText;
        }
    }
}

// An Empty value reads as 0 and True as -1, not 1. Starting d at 5 proves that the 0 for Empty was
// really written.
TEST_F(ValueTest, NumericReadingOfOtherKinds) {
    double d = 5;
    EXPECT_TRUE(Value().ToDouble(d));
    EXPECT_EQ(d, 0);
    EXPECT_TRUE(Value(true).ToDouble(d));
    EXPECT_EQ(d, -1);
    EXPECT_TRUE(Value(false).ToDouble(d));
    EXPECT_EQ(d, 0);
    EXPECT_TRUE(Value(0.5f).ToDouble(d));
    EXPECT_EQ(d, 0.5);
}

TEST_F(ValueTest, CopiesShareTheCharactersAndOutliveTheOriginal) {
    Value b;
    const char* pChars = nullptr;
    {
        Value a(std::string(1000, 'x'));
        pChars = a.AsString().data();
        b = a;
        Value c(a);
        EXPECT_EQ(c.AsString().data(), pChars);
    }
    // The original a and the copy c are gone by now; the address still holds because b shares the
    // ownership of the text.
    EXPECT_EQ(b.AsString().data(), pChars);
    EXPECT_EQ(b.AsString(), std::string(1000, 'x'));

    Value m(std::move(b));
    EXPECT_TRUE(b.IsEmpty());  // NOLINT: a moved-from Value is empty by contract
    EXPECT_EQ(m.AsString().data(), pChars);
    // Going through a reference makes this a true self-assignment. An assignment that let go of
    // its old text before taking the new one would lose the only owner here.
    const Value& rSame = m;
    m = rSame;  // self-assignment keeps the text
    EXPECT_EQ(m.AsString().size(), 1000u);

    // MakeUnshared gives equal text at another address, so equality has to compare characters and
    // not pointers.
    Value u = m.MakeUnshared();
    EXPECT_NE(u.AsString().data(), pChars);
    EXPECT_EQ(u, m);
}

TEST_F(ValueTest, TagTravelsWithCopiesButIsNotIdentity) {
    Value a(42);
    a.SetTag(3);
    Value b = a;
    EXPECT_EQ(b.Tag(), 3);
    Value c(42);
    EXPECT_EQ(a, c);
    // Assigning a number in place replaces the content only. The tag 3 stays, and a still equals a
    // new Value(7) because comparison ignores tags.
    a.AssignInt32(7);
    EXPECT_EQ(a.Tag(), 3);
    EXPECT_EQ(a, Value(7));
}

// The territory matters as well as the language: de_DE gives ',' but de_CH gives '.', and es_ES
// differs from es_MX in the same way. An encoding or "@euro" suffix may be there or not.
TEST_F(ValueTest, SeparatorOfNamedLocales) {
    struct Case {
        const char* sLocale;
        char cSep;
    } cases[] = {
        {"", '.'},           {"C", '.'},           {"POSIX", '.'},        {"C.UTF-8", '.'},
        {"en_US.UTF-8", '.'}, {"en_GB", '.'},       {"de_DE.UTF-8", ','},  {"de_AT@euro", ','},
        {"fr_FR", ','},       {"pt_BR.UTF-8", ','}, {"ru_RU.UTF-8", ','},  {"de_CH.UTF-8", '.'},
        {"es_MX.UTF-8", '.'}, {"es_ES.UTF-8", ','}, {"ja_JP.UTF-8", '.'},
    };
    for (const Case& c : cases) EXPECT_EQ(Value::SeparatorForLocale(c.sLocale), c.cSep) << c.sLocale;
}

// Sets or clears an environment variable for one test and restores it afterwards.
class EnvVar {
public:
    // A null sValue removes the variable, whereas "" sets it to empty text; the tests below need
    // both. The old text is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    EnvVar(const char* sName, const char* sValue) : msName(sName) {
        if (const char* s = std::getenv(sName)) msOld = s;
        if (sValue) setenv(sName, sValue, 1); else unsetenv(sName);
    }
    // An empty msOld means the variable did not exist before, so it is removed again and not left
    // behind as an empty one.
    ~EnvVar() {
        if (msOld) setenv(msName.c_str(), msOld->c_str(), 1); else unsetenv(msName.c_str());
    }

private:
    std::string msName;
    std::optional<std::string> msOld;
};

// The order is LC_ALL, then LC_NUMERIC, then LANG. Each block sets or clears all three, so the
// settings of the machine running the tests cannot decide the outcome.
TEST_F(ValueTest, SeparatorComesFromTheFirstSetVariableAndIsReadOnce) {
    {
        EnvVar a("LC_ALL", "de_DE.UTF-8"), n("LC_NUMERIC", "en_US.UTF-8"), l("LANG", "en_US.UTF-8");
        // The reset has to follow the EnvVar objects: until it runs, the '.' set in SetUp stays in
        // force whatever the environment says.
        Value::ResetDecimalSeparator();
        EXPECT_EQ(Value::DecimalSeparator(), ',');
        EXPECT_EQ(Value(2.5).ToText(), "2,5");
    }
    // Read once: the environment changing afterwards does not matter.
    EXPECT_EQ(Value::DecimalSeparator(), ',');
    {
        EnvVar a("LC_ALL", nullptr), n("LC_NUMERIC", "en_US.UTF-8"), l("LANG", "fr_FR.UTF-8");
        Value::ResetDecimalSeparator();
        EXPECT_EQ(Value::DecimalSeparator(), '.');
    }
    {
        // An empty LC_ALL counts as not set, so the search goes on past the missing LC_NUMERIC to
        // LANG, and fr_FR gives ','.
        EnvVar a("LC_ALL", ""), n("LC_NUMERIC", nullptr), l("LANG", "fr_FR.UTF-8");
        Value::ResetDecimalSeparator();
        EXPECT_EQ(Value::DecimalSeparator(), ',');
        // An explicit setting wins over the environment.
        Value::SetDecimalSeparator('.');
        EXPECT_EQ(Value::DecimalSeparator(), '.');
    }
    {
        EnvVar a("LC_ALL", nullptr), n("LC_NUMERIC", nullptr), l("LANG", nullptr);
        Value::ResetDecimalSeparator();
        EXPECT_EQ(Value::DecimalSeparator(), '.');
    }
}

}  // namespace
}  // namespace nbx
