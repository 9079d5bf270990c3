#include "labels/LabelText.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace wtarvel;
using namespace Qt::StringLiterals;

namespace {

// One change the operator makes in the box: at `at` in what it shows,
// `removed` characters give way to `typed` (a line break typed as '\n').
struct Edit {
    qsizetype at;
    qsizetype removed;
    QString typed;
};

// The box's text after the edit, as the box gives it: its line breaks as
// paragraph separators.
QString boxAfter(const QString& shown, const Edit& edit) {
    QString box = shown;
    box.replace(edit.at, edit.removed, edit.typed);
    box.replace(u'\n', QChar(QChar::ParagraphSeparator));
    return box;
}

std::string escaped(const QString& text) {
    std::string out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            out += static_cast<char>(c.unicode());
            continue;
        }
        char code[12];
        std::snprintf(code, sizeof code, "<%04X>", c.unicode());
        out += code;
    }
    return out;
}

struct EditCase {
    const char* name;
    QString stored;
    std::vector<Edit> edits;
    QString written;
};

} // namespace

TEST(LabelText, TheBoxShowsEveryLineBreakAsOneAndItsReservedCharactersReplaced) {
    const LabelText label(
        QString::fromUtf16(u"a\r\nb\rc\nd\u2028e\u2029f\r\n\ng\u00A0\th \uFDD0\uFDD1"));
    EXPECT_EQ(label.shown(), QString::fromUtf16(u"a\nb\nc\nd\ne\nf\n\ng\u00A0\th \uFFFD\uFFFD"));
    EXPECT_EQ(label.text(),
              QString::fromUtf16(u"a\r\nb\rc\nd\u2028e\u2029f\r\n\ng\u00A0\th \uFDD0\uFDD1"));
}

TEST(LabelText, WhatTheOperatorLeavesAloneIsWrittenAsStoredAndTypedBreaksTakeTheLabelsForm) {
    const QString mixed = QString::fromUtf16(u"x\u00A0y\u2028z\u2029w\ttrail  ");
    const EditCase cases[] = {
        {"a character typed in a CR LF label",
         u"Bere\r\nblonda"_s,
         {{11, 0, u"!"_s}},
         u"Bere\r\nblonda!"_s},
        {"Enter in a CR LF label",
         u"Bere\r\nblonda"_s,
         {{11, 0, u"\n"_s}},
         u"Bere\r\nblonda\r\n"_s},
        {"Enter in an LF label", u"a\nb"_s, {{3, 0, u"\n"_s}}, u"a\nb\n"_s},
        {"Enter in a CR label", u"a\rb"_s, {{1, 0, u"\n"_s}}, u"a\r\rb"_s},
        {"Enter in a label without breaks", u"ab"_s, {{1, 0, u"\n"_s}}, u"a\r\nb"_s},
        {"the first break decides", u"a\nb\r\nc"_s, {{0, 0, u"\n"_s}}, u"\na\nb\r\nc"_s},
        {"NBSP, separators, tab and trailing spaces kept", mixed, {{0, 0, u"A"_s}}, u"A"_s + mixed},
        {"reserved characters kept",
         QString::fromUtf16(u"a\uFDD0b"),
         {{3, 0, u"c"_s}},
         QString::fromUtf16(u"a\uFDD0bc")},
        {"a character between surrogate pairs",
         QString::fromUtf16(u"\U0001F600\U0001F601"),
         {{2, 0, u"-"_s}},
         QString::fromUtf16(u"\U0001F600-\U0001F601")},
        {"a selection over line breaks replaced",
         u"l1\r\nl2\r\nl3"_s,
         {{1, 4, u"x"_s}},
         u"lx\r\nl3"_s},
        {"pasted CR LF text in an LF label", u"a\nb"_s, {{3, 0, u"p\nq"_s}}, u"a\nbp\nq"_s},
        {"the first of two breaks deleted", u"a\r\n\nb"_s, {{1, 1, {}}}, u"a\nb"_s},
        {"the second of two breaks deleted", u"a\r\n\nb"_s, {{2, 1, {}}}, u"a\r\nb"_s},
        {"typed and deleted back",
         u"Bere\r\nblonda"_s,
         {{4, 0, u"x"_s}, {5, 0, u"\n"_s}, {5, 1, {}}, {4, 1, {}}},
         u"Bere\r\nblonda"_s},
        {"a break deleted and typed again",
         u"Bere\r\nblonda"_s,
         {{4, 1, {}}, {4, 0, u"\n"_s}},
         u"Bere\r\nblonda"_s},
        {"everything deleted", u"a\r\nb"_s, {{0, 3, {}}}, QString()},
        {"everything replaced", u"a\r\nb"_s, {{0, 3, u"new"_s}}, u"new"_s},
        // A lone CR and an LF brought together stay two line breaks.
        {"the text between CR and LF deleted", u"a\rX\nb"_s, {{2, 1, {}}}, u"a\r\r\nb"_s},
        {"Enter after a lone CR in an LF label", u"a\nb\r"_s, {{4, 0, u"\n"_s}}, u"a\nb\r\r\n"_s},
        {"Enter before an LF in a CR label", u"a\rb\nc"_s, {{3, 0, u"\n"_s}}, u"a\rb\r\n\nc"_s},
    };
    for (const EditCase& c : cases) {
        LabelText label(c.stored);
        for (const Edit& edit : c.edits)
            label.apply(boxAfter(label.shown(), edit), edit.at);
        EXPECT_EQ(escaped(label.text()), escaped(c.written)) << c.name;
        EXPECT_EQ(label.shown(), LabelText::shownForm(label.text())) << c.name;
    }
}

TEST(LabelText, TheBoxTextUnchangedIsNoChange) {
    LabelText label(u"a\r\nb"_s);
    EXPECT_FALSE(label.apply(QString::fromUtf16(u"a\u2029b")));
    EXPECT_FALSE(label.apply(u"a\nb"_s, 1));
    EXPECT_TRUE(label.apply(u"a\nbc"_s));
    EXPECT_EQ(label.text(), u"a\r\nbc"_s);
}

// Whatever the box reports, and wherever it says the change starts, the
// stored text afterwards shows what the box shows.
TEST(LabelText, AnyChangeLeavesTheStoredTextShowingWhatTheBoxShows) {
    const QString pieces[] = {u"a"_s,
                              u"b"_s,
                              u"\r"_s,
                              u"\n"_s,
                              u"\r\n"_s,
                              QString(QChar::LineSeparator),
                              QString(QChar(0x00A0))};
    std::mt19937 random(18);
    const auto pick = [&](int count) {
        QString text;
        for (int i = std::uniform_int_distribution(0, count)(random); i > 0; --i)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) -
                                                                             1)(random)];
        return text;
    };
    for (int round = 0; round < 2000; ++round) {
        LabelText label(pick(8));
        for (int step = 0; step < 4; ++step) {
            const QString shown = label.shown();
            const auto at = std::uniform_int_distribution<qsizetype>(0, shown.size())(random);
            const auto removed =
                std::uniform_int_distribution<qsizetype>(0, shown.size() - at)(random);
            const QString box = QString(shown).replace(at, removed, LabelText::shownForm(pick(3)));
            const QString before = label.text();
            label.apply(box, random() % 2 ? at : -1);
            ASSERT_EQ(escaped(LabelText::shownForm(label.text())),
                      escaped(LabelText::shownForm(box)))
                << "from " << escaped(before);
        }
    }
}
