// The grammar source notation: what it accepts, what it builds, and how it reports mistakes.

#include <gtest/gtest.h>

#include "Build.h"
#include "TableRunner.h"
#include "tools/TableText.h"

namespace nbx::test {
namespace {

// Feeds grammar sources to the builder and checks the resulting tables or the reported mistakes.
// RuleTexts and SymbolList flatten a table into one string, so a single comparison covers both
// content and order. What the terminals accept is checked through ScanNames, which lists the names
// of the tokens found in a text, with Error where no terminal matches. Most mistakes are rows of
// one parameterized test, each giving a source, a line and a part of the message; the tests after
// it cover going on after an error and extreme input.
std::string RuleTexts(const GrammarTables& t) {
    std::string out;
    for (std::size_t i = 0; i < t.rules.size(); ++i) out += std::to_string(i) + ": " + TableText::RuleText(t, static_cast<int>(i)) + "\n";
    return out;
}

// Writes each symbol as name/kind with a blank after it, so expected strings end in a blank too.
// The kinds seen in these tests are 0 nonterminal, 1 token, 2 whitespace, 3 end of file, 4 comment
// start, 5 comment end, 6 comment line and 7 error.
std::string SymbolList(const GrammarTables& t) {
    std::string out;
    for (const auto& s : t.symbols) out += s.name + "/" + std::to_string(s.kind) + " ";
    return out;
}

TEST(Notation, ParametersAreStored) {
    // Covers both quote styles, and a parameter name and a boolean written in another letter case.
    // %start names <B> although <A> has the first rule, so the default start symbol cannot pass by
    // accident.
    const GrammarTables t = MustBuild(
        "%name \"Tiny\"; %version '2.5'; %author \"Me \"\"myself\"\"\"; %about 'x';\n"
        "%CASE-SENSITIVE False; %start <B>;\n"
        "token X = 'x';\n"
        "<A> ::= <B>; <B> ::= X;\n");
    EXPECT_EQ(t.name, "Tiny");
    EXPECT_EQ(t.version, "2.5");
    // A doubled quote inside a literal quoted the same way stands for one quote character.
    EXPECT_EQ(t.author, "Me \"myself\"");
    EXPECT_EQ(t.about, "x");
    EXPECT_FALSE(t.caseSensitive);
    ASSERT_GE(t.startSymbol, 0);
    EXPECT_EQ(t.symbols[static_cast<std::size_t>(t.startSymbol)].name, "B");
}

TEST(Notation, ByteOrderMarkAndCrLfLineEndsAreAccepted) {
    const GrammarTables t = MustBuild("\xEF\xBB\xBF%name 'Bom';\r\n<S> ::= 'a'\r\n  | 'b';\r\n");
    EXPECT_EQ(t.name, "Bom");
    EXPECT_EQ(ScanNames(t, "ab"), "a b");
    EXPECT_NE(MustFail("<S> ::= 'a';\r\n\r\n<T> ::= 'b;\r\n").find("grammar:3: error: unterminated"), std::string::npos);
}

TEST(Notation, DefaultsAreCaseSensitiveAndTheFirstRulesNonterminal) {
    const GrammarTables t = MustBuild("<S> ::= 'a' <T>; <T> ::= 'b';");
    EXPECT_TRUE(t.caseSensitive);
    EXPECT_EQ(t.symbols[static_cast<std::size_t>(t.startSymbol)].name, "S");
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(ScanNames(t, "ab"), "a b");
    // The only terminals are the lower-case 'a' and 'b', so a capital A shows that nothing is
    // folded by default.
    EXPECT_EQ(ScanNames(t, "A"), "Error");
}

TEST(Notation, RuleIndicesFollowTheSourceOrderOfAlternatives) {
    const GrammarTables t = MustBuild(
        "token Id = {letter}+;\n"
        "<List> ::= <Item> ',' <List>\n"
        "         | <Item>;\n"
        "<Item> ::= Id | ;\n"
        "<List> ::= '(' <List> ')';   # more alternatives for <List> later in the file\n");
    // Numbers follow the text and are not grouped by nonterminal, so the late <List> alternative
    // is rule 4 and not rule 2. Rule 3 has an empty right side, which leaves its line ending in
    // the blank after the define sign.
    EXPECT_EQ(RuleTexts(t),
              "0: <List> ::= <Item> , <List>\n"
              "1: <List> ::= <Item>\n"
              "2: <Item> ::= Id\n"
              "3: <Item> ::= \n"
              "4: <List> ::= '(' <List> ')'\n");
}

TEST(Notation, SymbolOrderIsReservedThenDeclaredThenLiteralsThenNonterminals) {
    const GrammarTables t = MustBuild(
        "token Num = {digit}+;\n"
        "whitespace Blank = ' '+;\n"
        "<E> ::= <E> '+' <T> | <T>;\n"
        "comment-line Hash = '#';\n"
        "<T> ::= Num | '(' <E> ')';\n");
    // Hash is declared after the rule that uses '+', yet comes before it, because all declared
    // terminals precede the literals. Among the literals, '+', '(' and ')' keep the order of their
    // first use.
    EXPECT_EQ(SymbolList(t), "EOF/3 Error/7 Num/1 Blank/2 Hash/6 +/1 (/1 )/1 E/0 T/0 ");
}

TEST(Notation, AllTerminalKindsAreRecorded) {
    const GrammarTables t = MustBuild(
        "token A = 'a';\n"
        "whitespace W = ' ';\n"
        "comment-line L = '//';\n"
        "comment-start S = '/*';\n"
        "comment-end E = '*/';\n"
        "<X> ::= A;\n");
    EXPECT_EQ(SymbolList(t), "EOF/3 Error/7 A/1 W/2 L/6 S/4 E/5 X/0 ");
}

TEST(Notation, QuotedLiteralsAreVerbatimWithDoubledQuotes) {
    const GrammarTables t = MustBuild(
        "token Apos1 = '''';\n"
        "token Quote = '\"';\n"
        "token Backslash = '\\';\n"
        "token Twin = \"\"\"\"\"\";\n"   // two double quotes
        "<S> ::= Apos1 | Quote | Backslash | Twin;\n");
    // The text is an apostrophe, a double quote, a backslash and two double quotes. The longest
    // match turns the last two into one Twin, while the single one before the backslash can only
    // be Quote. The backslash is an ordinary character in a quoted literal.
    EXPECT_EQ(ScanNames(t, "'\"\\\"\""), "Apos1 Quote Backslash Twin");
}

TEST(Notation, BracketSetsRangesAndEscapes) {
    const GrammarTables t = MustBuild(
        "token Hexy = [\\x41\\u0042c-e\\t\\]\\\\\\-]+;\n"
        "<S> ::= Hexy;\n");
    EXPECT_EQ(ScanNames(t, "AB\tcde]\\-"), "Hexy");
    // The character just past the range and, below, the upper-case form of its first member must
    // both stay outside the set.
    EXPECT_EQ(ScanNames(t, "f"), "Error");
    EXPECT_EQ(ScanNames(t, "C"), "Error");
    // A minus first or last in the brackets is a plain member, not a range.
    const GrammarTables m = MustBuild("token Minus = [-] '1'; token Sign = [+-] '2';\n<S> ::= Minus | Sign;\n");
    // Both terminals can start with a minus, and the digit after it decides: -1 is Minus, +2 and
    // -2 are Sign. The comma and the lone 1 then fail one character at a time.
    EXPECT_EQ(ScanNames(m, "-1+2-2,1"), "Minus Sign Sign Error Error");
}

TEST(Notation, SetAlgebraAndPredefinedSets) {
    // {LETTER} finds the predefined set whatever its letter case, and a chain of differences works
    // from left to right. P leaves out everything the other terminals use, so no character could
    // belong to two of them.
    const GrammarTables t = MustBuild(
        "set Vowel = [aeiou];\n"
        "set Consonant = {LETTER} - {Vowel} - [A-Z];\n"
        "set Mixed = ({digit} + [#]) - [5];\n"
        "token V = {Vowel}+; token C = {Consonant}+; token M = {Mixed}+;\n"
        "token W = {whitespace}; token P = {printable} - {alnum} - {whitespace} - [#];\n"
        "<S> ::= V | C | M | W | P;\n");
    EXPECT_EQ(ScanNames(t, "aeibcd"), "V C");
    EXPECT_EQ(ScanNames(t, "0#4"), "M");
    // 5 is taken out of Mixed and, being alphanumeric, is not in P either, so nothing is left to
    // accept it.
    EXPECT_EQ(ScanNames(t, "5"), "Error");
    EXPECT_EQ(ScanNames(t, "B"), "Error");
    // W has no repetition, so each whitespace character is a token of its own.
    EXPECT_EQ(ScanNames(t, "\t\r\n"), "W W W");
    EXPECT_EQ(ScanNames(t, "!\u00e9~"), "P P P");      // {alnum} is ASCII only
    EXPECT_EQ(ScanNames(t, "!\u20ac~"), "P Error P");  // beyond Latin-1 is not printable
}

TEST(Notation, CaseInsensitiveGrammarsFoldLiteralsAndSetsPerPrimary) {
    // One body is built with and without folding, so any difference in the results comes from the
    // parameter alone.
    const char* body =
        "set NotA = {printable} - [a];\n"
        "token Other = {NotA};\n"
        "token Word = [a-c]+ '!';\n"
        "<S> ::= Other | Word | 'End';\n";
    const GrammarTables folded = MustBuild(std::string("%case-sensitive false;\n") + body);
    EXPECT_EQ(ScanNames(folded, "aBc!"), "Word");
    EXPECT_EQ(ScanNames(folded, "END"), "End");
    EXPECT_EQ(ScanNames(folded, "eNd"), "End");
    // [a] takes both cases out of the difference.
    EXPECT_EQ(ScanNames(folded, "aAb"), "Error Error Other");

    const GrammarTables exact = MustBuild(body);
    // The small a is outside NotA and cannot begin a Word, because B stops the run before the '!'.
    // B is then Other, and c! is a Word.
    EXPECT_EQ(ScanNames(exact, "aBc!"), "Error Other Word");
    EXPECT_EQ(ScanNames(exact, "END"), "Other Other Other");
    EXPECT_EQ(ScanNames(exact, "End"), "End");
    EXPECT_EQ(ScanNames(exact, "aAb"), "Error Other Other");
}

TEST(Notation, RunsOfRepetitionOperatorsMeanWhatTheyCombineTo) {
    const GrammarTables t = MustBuild(
        "token B = 'b' 'c'?* 'd';\n"   // c?* is c*
        "token E = 'e' 'f'++;\n"       // f++ is f+
        "<S> ::= B | E;\n");
    // c* accepts no c at all, so bd is a B. In effe the first three characters are an E, and the
    // last e fails because f+ needs at least one f. The blanks are errors, as no terminal covers
    // them.
    EXPECT_EQ(ScanNames(t, "bd bccd effe"), "B Error B Error E Error");
    EXPECT_EQ(ScanNames(t, "e"), "Error");
    // a+? is a*, which would let the terminal accept the empty text.
    const std::string errors = MustFail("token A = 'a'+?; <S> ::= A;");
    EXPECT_NE(errors.find("empty text"), std::string::npos) << errors;
}

// One mistake and its expected report. name also becomes the test's name, so it must be unique and
// use only letters, digits or underscores.
struct ErrorCase {
    const char* name;
    const char* source;
    // Counted from 1; 0 means that the message carries no line number.
    int line;
    // A part of the message is enough, so the wording around it can change without breaking the
    // row.
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class NotationErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(NotationErrors, AreReportedWithTheirLine) {
    const ErrorCase& c = GetParam();
    const std::string errors = MustFail(c.source);
    const std::string where = c.line > 0 ? "grammar:" + std::to_string(c.line) + ": error: " : "grammar: error: ";
    // Position and wording are searched for separately in the whole output, so further errors may
    // be reported beside the expected one.
    EXPECT_NE(errors.find(where), std::string::npos) << "expected an error at line " << c.line << ", got:\n" << errors;
    EXPECT_NE(errors.find(c.text), std::string::npos) << "expected '" << c.text << "', got:\n" << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotationErrors,
    ::testing::Values(
        ErrorCase{"UnterminatedLiteral", "<S> ::= 'a';\n\ntoken X = 'abc;\n", 3, "unterminated quoted literal"},
        ErrorCase{"LiteralSpansLines", "<S> ::= 'a\nb';\n", 1, "unterminated quoted literal"},
        ErrorCase{"EmptyLiteral", "<S> ::= 'a';\ntoken E = '';\n", 2, "empty quoted literal"},
        ErrorCase{"UnknownSet", "<S> ::= X;\ntoken X = {nope}+;\n", 2, "unknown set {nope}"},
        ErrorCase{"SetUsedBeforeDefinition", "token X = {Late};\nset Late = [a];\n<S> ::= X;\n", 1, "unknown set {Late}"},
        ErrorCase{"UnknownTerminal", "token A = 'a';\n<S> ::= A\n | B;\n", 3, "unknown terminal 'B'"},
        ErrorCase{"NonterminalWithoutRule", "token A = 'a';\n<S> ::= A <Missing>;\n", 2, "<Missing> has no rule"},
        ErrorCase{"DuplicateTerminal", "token A = 'a';\n<S> ::= A;\ntoken A = 'b';\n", 3, "defined twice (first on line 1)"},
        ErrorCase{"DuplicateSet", "set A = [a];\nset A = [b];\n<S> ::= 'x';\n", 2, "set 'A' is defined twice"},
        ErrorCase{"RedefinedPredefinedSet", "set Digit = [0-9];\n<S> ::= 'x';\n", 1, "already a predefined set"},
        ErrorCase{"DuplicateParameter", "%name 'a';\n<S> ::= 'x';\n%name 'b';\n", 3, "given twice"},
        ErrorCase{"UnknownParameter", "<S> ::= 'x';\n%colour 'red';\n", 2, "unknown parameter %colour"},
        ErrorCase{"BadBoolean", "<S> ::= 'x';\n%case-sensitive maybe;\n", 2, "true or false"},
        ErrorCase{"ReversedRange", "<S> ::= X;\ntoken X = [z-a];\n", 2, "reversed range"},
        ErrorCase{"UnknownEscape", "<S> ::= X;\n\ntoken X = [\\q];\n", 3, "unknown escape"},
        ErrorCase{"ShortHexEscape", "<S> ::= X;\ntoken X = [\\x4];\n", 2, "hex digits"},
        ErrorCase{"NulInSet", "<S> ::= X;\ntoken X = [\\x00-\\x1F];\n", 2, "U+0000"},
        ErrorCase{"EmptyBrackets", "<S> ::= X;\ntoken X = [];\n", 2, "empty character set"},
        ErrorCase{"MissingSemicolon", "token A = 'a'\n<S> ::= A;\n", 2, "expected ';'"},
        ErrorCase{"MissingDefine", "token A = 'a';\n<S> = A;\n", 2, "expected '::='"},
        ErrorCase{"NullableTerminal", "<S> ::= X;\n\n\ntoken X = [a]* | 'b';\n", 4, "would accept the empty text"},
        ErrorCase{"EmptyDifference", "<S> ::= X;\ntoken X = [ab] - [a-c];\n", 2, "set difference is empty"},
        ErrorCase{"ReservedName", "token EOF = 'x';\n<S> ::= 'y';\n", 1, "reserved"},
        ErrorCase{"ReservedLiteral", "<S> ::= 'y'\n | 'Error';\n", 2, "reserved"},
        ErrorCase{"WhitespaceInRule", "whitespace W = ' ';\n<S> ::= 'a' W;\n", 2, "whitespace terminal 'W' cannot be used in a rule"},
        ErrorCase{"CommentLiteralInRule", "comment-line Rem = 'Rem';\n<S> ::= 'Rem';\n", 2, "comment-line terminal 'Rem'"},
        ErrorCase{"StartWithoutRule", "%start <Nope>;\n<S> ::= 'a';\n", 1, "start symbol <Nope> has no rule"},
        ErrorCase{"NoRules", "token A = 'a';\n", 0, "no rules"},
        ErrorCase{"UnterminatedNonterminal", "<S> ::= 'a' <T\n;\n", 1, "unterminated nonterminal"},
        ErrorCase{"StrayCharacter", "<S> ::= 'a';\n  @\n", 2, "unexpected character '@'"},
        ErrorCase{"InvalidUtf8", "<S> ::= 'a\xff';\n", 1, "invalid UTF-8"},
        ErrorCase{"UnbalancedParenthesis", "<S> ::= X;\ntoken X = ('a' | 'b';\n", 2, "expected ')'"},
        ErrorCase{"StatementKeyword", "<S> ::= 'a';\nterminal X = 'x';\n", 2, "expected a statement"},
        ErrorCase{"NeverCompletes", "<S> ::= 'a' <Loop>;\n<Loop> ::= 'b' <Loop>;\n", 2, "<Loop> can never be completed"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(Notation, ReadingGoesOnAfterAnErrorAndReportsLaterOnes) {
    // The mistakes are independent and two statements apart, so the second can only show up if
    // reading resumes after the first.
    const std::string errors = MustFail(
        "token A = [z-a];\n"
        "token B = 'b';\n"
        "<S> ::= A B C;\n");
    EXPECT_NE(errors.find("grammar:1: error: reversed range"), std::string::npos) << errors;
    EXPECT_NE(errors.find("grammar:3: error: unknown terminal 'C'"), std::string::npos) << errors;
}

TEST(Notation, NoRulesIsNotReportedAfterAnErrorThatSwallowedThem) {
    // In both sources the only rule statement is itself broken, once by a missing semicolon and
    // once by a stray character, so no rule is left when reading ends.
    for (const char* source : {"token A = 'a';\n<S> ::= A\n", "<S> ::= 'a' | @;\n"}) {
        const std::string errors = MustFail(source);
        EXPECT_NE(errors.find("error"), std::string::npos) << errors;
        // A complaint about missing rules would only repeat the real error in a misleading form.
        EXPECT_EQ(errors.find("no rules"), std::string::npos) << errors;
    }
}

TEST(Notation, HostileInputsGiveErrorsNotCrashes) {
    // Nesting deep enough to matter for any recursive descent, in regexes and set expressions.
    const std::string deepRegex = "<S> ::= X;\ntoken X = " + std::string(5000, '(') + "'a'" + std::string(5000, ')') + ";\n";
    // The reader has to stop at a nesting limit with a message; following 5000 levels by recursion
    // could exhaust the stack.
    EXPECT_NE(MustFail(deepRegex).find("nested too deeply"), std::string::npos);
    const std::string deepSet = "<S> ::= 'x';\nset Y = " + std::string(5000, '(') + "[a]" + std::string(5000, ')') + ";\n";
    // Set expressions have the same limit as regular expressions, checked here in a set statement
    // so that no terminal is involved.
    EXPECT_NE(MustFail(deepSet).find("nested too deeply"), std::string::npos);
    // A long run of repetition operators collapses instead of nesting.
    const GrammarTables t = MustBuild("token X = 'a' 'b'" + std::string(5000, '+') + "; <S> ::= X;");
    // The operators apply to 'b' alone and reduce to a single +, so the terminal is an a followed
    // by one or more b.
    EXPECT_EQ(ScanNames(t, "abbb"), "X");
    // Binary garbage: any result is fine as long as it is an orderly error.
    std::string garbage;
    // 7919 is odd, so the products run through all 256 byte values before repeating, NUL and
    // invalid UTF-8 included. The largest product, 4095 * 7919, is about 32 million and fits an
    // int.
    for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 7919) % 256));
    // The returned messages are ignored, since which errors such input gives does not matter.
    MustFail(garbage);
}

}  // namespace
}  // namespace nbx::test
