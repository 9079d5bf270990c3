#include "labels/ExportProposal.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace wtarvel;

TEST(ExportProposal, TodaysWorkbookInTheFolderWithTheDateAsOneName) {
    const struct {
        const char* folder;
        const char* date;
        const char* proposal;
    } cases[] = {
        {"/srv/data", "4/15/25", "/srv/data/Articole_4-15-25.xlsx"},
        {"/srv/data", "15.04.2025", "/srv/data/Articole_15.04.2025.xlsx"},
        {"/srv/data", "2025\\04:15", "/srv/data/Articole_2025-04-15.xlsx"},
        {"", "15.04.2025", "/Articole_15.04.2025.xlsx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportProposal(QString::fromUtf8(c.folder), QString::fromUtf8(c.date)),
                  QDir::toNativeSeparators(QString::fromUtf8(c.proposal)))
            << c.folder << " " << c.date;
}
