/*
 * Runs one date through three default locales, showing that the text follows the default in force
 * at each call.
 */
#include "platform/ShortDate.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

using namespace wtarvel::platform;

TEST(ShortDate, FollowsTheLocalesShortDateFormat) {
    struct Case {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale(QLocale::Romanian, QLocale::Romania), "15.04.2025"},
        {QLocale(QLocale::German, QLocale::Germany), "15.04.25"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "4/15/25"},
    };
    // Holds the default locale found at the start; the loop uses EXPECT_EQ, so a mismatch still
    // reaches the restore.
    const QLocale before;
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(shortDateText(QDate(2025, 4, 15)), c.expected) << c.locale.name().toStdString();
    }
    QLocale::setDefault(before);
}
