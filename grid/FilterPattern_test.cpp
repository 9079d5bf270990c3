#include "grid/FilterPattern.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace wtarvel;

namespace {

struct MatchCase {
    const char* pattern;
    std::optional<std::string> cell; // nullopt: NULL
    bool matches;
};

std::ostream& operator<<(std::ostream& out, const MatchCase& c) {
    return out << '"' << c.pattern << "\" on " << (c.cell ? '"' + *c.cell + '"' : "NULL");
}

void expectMatches(const std::vector<MatchCase>& cases) {
    for (const MatchCase& c : cases) {
        const FilterPattern pattern(QString::fromUtf8(c.pattern));
        const CellText cell = c.cell ? CellText{*c.cell, false} : CellText{};
        EXPECT_EQ(pattern.matches(cell), c.matches) << c;
    }
}

} // namespace

TEST(FilterPattern, ValueWithoutWildcardsEqualsTheWholeTextInAnyCase) {
    expectMatches({
        {"abc", "abc", true},
        {"abc", "ABC", true},
        {"ABC", "aBc", true},
        {"abc", "abcd", false},
        {"abc", "xabc", false},
        {"abc", "ab", false},
        {"abc", "", false},
        {"abc", std::nullopt, false},
        {"abc", "abcă", false},
        {"a b", "A B", true},
        {"a b", "a  b", false},
    });
}

TEST(FilterPattern, PercentMatchesAnyRunAndUnderscoreOneCharacter) {
    expectMatches({
        {"abc%", "abcdef", true},      {"abc%", "ABC", true},    {"abc%", "xabc", false},
        {"%abc", "xxABC", true},       {"%abc", "abcx", false},  {"%abc%", "xxAbCxx", true},
        {"%abc%", "abc", true},        {"%abc%", "ab c", false}, {"%abc%", std::nullopt, false},
        {"%ab%", "ăab", true},         {"%AB%", "șAb", true},    {"a_c", "abc", true},
        {"a_c", "A C", true},          {"a_c", "ac", false},     {"a_c", "abbc", false},
        {"a_c", "aăc", true},                                // one character of two bytes
        {"a_c", "AȘC", true},          {"a_b", "a_b", true}, // no escape: "_" is always a wildcard
        {"50%", "50% reducere", true}, {"50%", "5", false},
    });
}

TEST(FilterPattern, PercentAloneKeepsNullAndEmptyCells) {
    expectMatches({
        {"%", std::nullopt, true},
        {"%", "", true},
        {"%", "x", true},
        {"%%", "", true},
        {"%%", std::nullopt, true},
        {"_", "x", true},
        {"_", "ă", true},
        {"_", "\xFF", true}, // a bad byte is one character
        {"_", "", false},
        {"_", std::nullopt, false},
        {"_", "xy", false},
        {"__", "ăî", true},
        {"%_%_%", "ă", false},
        {"%_%_%", "ăâ", true},
    });
}

TEST(FilterPattern, RomanianLettersMatchInEitherCaseAndEitherForm) {
    expectMatches({
        {"ăîâșț", "ĂÎÂȘȚ", true},
        {"ăîâșț", "ĂÎÂŞŢ", true}, // cedilla capitals
        {"ĂÎÂȘȚ", "ăîâşţ", true}, // cedilla small letters
        {"ăîâșț", "aiast", false},
        {"Ș%", "ştefan", true},
        {"ş%", "Ștefan", true},
        {"Ș%", "Stefan", false},
        {"%ţ", "Braț", true},
        {"%ț", "Brat", false},
        {"î_", "În", true},
        {"Ă%", "ana", false},
        {"a%", "ăla", false},
    });
}

TEST(FilterPattern, FoldsOtherLettersByUnicodeSimpleCaseFolding) {
    expectMatches({
        {"ß", "ẞ", true},
        {"ß", "ss", false}, // simple folding only: ß stays one letter
        {"straße", "STRAẞE", true},
        {"ü%", "Über", true},
        {"σοφος", "ΣΟΦΟΣ", true}, // final sigma folds to sigma
        {"k", "\u212A", true},    // Kelvin sign folds to an ASCII letter
        {"%k%", "1 \u212Ag", true},
        {"я", "Я", true},
        {"\U00010428", "\U00010400", true},
    });
}

TEST(FilterPattern, SeveralSegmentsMatchWithoutOverlapping) {
    // A segment can use no character that an earlier one used: "%a_c%c"
    // needs a "c" after the one in "a_c".
    expectMatches({
        {"%a_c%c", "abcc", true},     {"%a_c%c", "abc", false},     {"%a_c%c", "xxabcxc", true},
        {"%a_c%c", "abcac", true},    {"%a_c%c", "acbc", false},    {"%a_c%c", "aacc", true},
        {"%a_c%c", "AĂCC", true},     {"a_c%c", "axc", false},      {"a%b%c", "abbc", true},
        {"a%b%c", "acbc", true},      {"a%b%c", "abcb", false},     {"a%b%c", "ac", false},
        {"%ab%ab", "ab", false},      {"%ab%ab", "aab", false},     {"%ab%ab", "abab", true},
        {"%aba%aba", "ababa", false}, {"%aba%aba", "abaaba", true}, {"%b_b%b", "bbb", false},
        {"%b_b%b", "bbbb", true},     {"%b_b%b", "bxbyb", true},    {"%ș_ț%ț", "ȘaȚxŢ", true},
        {"%ș_ț%ț", "şaţ", false},
    });
}

TEST(FilterPattern, ASpaceMatchesEachLineBreakOfTheCellAsTheGridShowsIt) {
    expectMatches({
        {"bere blonda", "Bere\nblonda", true},
        {"bere blonda", "Bere\r\nblonda", true},
        {"bere blonda", "Bere\rblonda", true},
        {"bere blonda", "Bere\n\nblonda", false},
        {"bere  blonda", "Bere\r\n\nblonda", true}, // CR LF, then LF
        {"bere  blonda", "Bere\n\rblonda", true},   // LF, then a lone CR
        {"bere_blonda", "Bere\r\nblonda", true},    // CR LF is one character
        {"bere__blonda", "Bere\r\nblonda", false},
        {"%e b%", "Bere\r\nblonda", true},
        {"abcdefgh ij", "ABCDEFGH\r\nij", true}, // the break past the first eight bytes
        {"abcdefgh ", "abcdefgh\r", true},
        {"ăla bala", "Ăla\r\nbala", true},
        {"ăla_bala", "Ăla\r\nbala", true},
        {"%ț b%", "Braţ\nbun", true},
        {"bere\nblonda", "Bere blonda", true}, // a value's line break reads as a space too
        {"bere\r\nblonda", "Bere\rblonda", true},
        {"a b", "a\tb", false},
        {"a\nb", "a\tb", false},
    });
}

TEST(FilterPattern, BlanksKeepsNullAndEmptyCellsAndNonBlanksTheOthers) {
    expectMatches({
        {"(Blanks)", std::nullopt, true},
        {"(Blanks)", "", true},
        {"(Blanks)", " ", false},
        {"(Blanks)", "\n", false},
        {"(Blanks)", "(Blanks)", false},
        {"(NonBlanks)", std::nullopt, false},
        {"(NonBlanks)", "", false},
        {"(NonBlanks)", " ", true},
        {"(NonBlanks)", "x", true},
        {"(NonBlanks)", "(NonBlanks)", true},
        // Only the exact texts are these conditions; any other is a value.
        {"(blanks)", std::nullopt, false},
        {"(blanks)", "(BLANKS)", true},
        {" (Blanks)", "", false},
        {"(Blanks)%", std::nullopt, false},
        {"(Blanks)%", "(blanks) noi", true},
        {"(NonBlanks)_", "(NonBlanks)", false},
        {"(NonBlanks)_", "(nonblanks)!", true},
        {"_%", "", false},
        {"%", std::nullopt, true},
    });
}

// A named condition is asked of the records' source, not of the cell's
// text: its pattern matches no text, not even its own; the same text without
// the condition is text like any other.
TEST(FilterPattern, NamedConditionsAreTheSourcesToTell) {
    const FilterPattern named(QStringLiteral("(Cu probleme)"), 1);
    EXPECT_EQ(named.namedCondition(), 1);
    EXPECT_FALSE(named.matches({"(Cu probleme)", false}));
    EXPECT_FALSE(named.matches({"", true}));
    EXPECT_EQ(FilterPattern(QStringLiteral("(Cu probleme)")).namedCondition(), std::nullopt);
    expectMatches({{"(cu probleme)", "(Cu probleme)", true}});
}
