#include "labels/ExportProposal.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace wtarvel;

// Today's workbook in the data folder, else the home folder, else without a
// folder (the save dialog's own); never at the root.
TEST(ExportProposal, TodaysWorkbookInTheFolderWithTheDateAsOneName) {
    const struct {
        const char* dataFolder;
        const char* home;
        const char* date;
        const char* proposal;
    } cases[] = {
        {"/srv/data", "/home/ana", "4/15/25", "/srv/data/Articole_4-15-25.xlsx"},
        {"/srv/data", "/home/ana", "15.04.2025", "/srv/data/Articole_15.04.2025.xlsx"},
        {"/srv/data", "", "2025\\04:15", "/srv/data/Articole_2025-04-15.xlsx"},
        {"", "/home/ana", "15.04.2025", "/home/ana/Articole_15.04.2025.xlsx"},
        {"", "", "15.04.2025", "Articole_15.04.2025.xlsx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportProposal(QString::fromUtf8(c.dataFolder), QString::fromUtf8(c.home),
                                 QString::fromUtf8(c.date)),
                  QDir::toNativeSeparators(QString::fromUtf8(c.proposal)))
            << c.dataFolder << " " << c.home << " " << c.date;
}
