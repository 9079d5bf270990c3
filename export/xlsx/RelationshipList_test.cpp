/*
 * Pins the ids and targets that RelationshipList gives, and the order in which ContentTypeRegistry
 * keeps its entries. Each test fills a fresh object and compares it with literal values, so no
 * state passes from one test to the next. Targets go in as absolute paths with a leading slash;
 * the conversion test then turns whole lists into relative paths, and a table of cases checks the
 * path rule alone.
 */
#include "export/xlsx/ContentTypeRegistry.h"
#include "export/xlsx/RelationshipList.h"
#include "export/xlsx/XlsxError.h"

#include <gtest/gtest.h>

using namespace wtarvel;

TEST(RelationshipListTest, IdsFollowTheOrderOfAddition) {
    RelationshipList list;
    EXPECT_EQ(list.addNew("/xl/worksheets/sheet1.xml", "ws"), "rId1");
    EXPECT_EQ(list.addNew("/xl/worksheets/sheet2.xml", "ws"), "rId2");
    EXPECT_EQ(list.addNew("http://example.org/", "link", "External"), "rId3");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.items()[1].Target, "/xl/worksheets/sheet2.xml");
    EXPECT_EQ(list.items()[1].TargetMode, "");
    EXPECT_EQ(list.items()[2].TargetMode, "External");
    EXPECT_EQ(list.items()[2].Type, "link");
}

// The third entry equals the first apart from case, so a lookup for the styles part has two
// candidates; expecting rId1 fixes that the earliest one wins.
TEST(RelationshipListTest, GetIdByTargetIgnoresCaseAndNamesAMissingTarget) {
    RelationshipList list;
    list.addNew("/xl/styles.xml", "styles");
    list.addNew("/xl/sharedStrings.xml", "strings");
    list.addNew("/XL/STYLES.XML", "styles");
    EXPECT_EQ(list.getIdByTarget("/xl/sharedstrings.xml"), "rId2");
    EXPECT_EQ(list.getIdByTarget("/xl/Styles.xml"), "rId1");
    try {
        list.getIdByTarget("/xl/theme.xml");
        // Reached only when the lookup returns normally; without it, a lookup that stopped
        // throwing would pass.
        FAIL() << "no error";
    } catch (const XlsxError& e) {
        EXPECT_STREQ(e.what(), "The /xl/theme.xml is not registered");
    }
}

// From xl/ one step up leads to ../docProps/core.xml, while the External target keeps its full
// address. With an empty root there is nothing to climb out of, so only the leading slash goes.
TEST(RelationshipListTest, TargetsBecomeRelativeToTheRootFolder) {
    RelationshipList workbook;
    workbook.addNew("/xl/worksheets/sheet1.xml", "ws");
    workbook.addNew("/xl/sharedStrings.xml", "strings");
    workbook.addNew("/xl/styles.xml", "styles");
    workbook.addNew("/docProps/core.xml", "core");
    workbook.addNew("http://example.org/a/b", "link", "External");
    workbook.convertToRelativePaths("xl/");
    std::vector<std::string> targets;
    for (const Relationship& r : workbook.items())
        targets.push_back(r.Target);
    EXPECT_EQ(targets,
              (std::vector<std::string>{"worksheets/sheet1.xml", "sharedStrings.xml", "styles.xml",
                                        "../docProps/core.xml", "http://example.org/a/b"}));

    RelationshipList root;
    root.addNew("/xl/workbook.xml", "doc");
    root.addNew("/docProps/core.xml", "core");
    root.convertToRelativePaths("");
    EXPECT_EQ(root.items()[0].Target, "xl/workbook.xml");
    EXPECT_EQ(root.items()[1].Target, "docProps/core.xml");
}

// Folders shared with the root drop out, and each root folder left over costs one "../": from
// xl/worksheets/ to xl/drawings/drawing1.xml, xl/ is shared and worksheets/ is left. XL/ counts as
// shared with xl/.
TEST(RelationshipListTest, RelativePathCases) {
    const struct {
        const char* target;
        const char* root;
        const char* expected;
    } cases[] = {
        {"xl/worksheets/sheet1.xml", "xl/", "worksheets/sheet1.xml"},
        {"xl/drawings/drawing1.xml", "xl/worksheets/", "../drawings/drawing1.xml"},
        {"XL/media/image1.png", "xl/drawings/", "../media/image1.png"},
        {"xl/workbook.xml", "", "xl/workbook.xml"},
        {"docProps/core.xml", "xl/", "../docProps/core.xml"},
        {"sheet.xml", "xl/", "../sheet.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RelationshipList::relativePath(c.target, c.root), c.expected)
            << c.target << " from " << c.root;
}

TEST(ContentTypeRegistryTest, KeepsTheRegistrationOrder) {
    ContentTypeRegistry registry;
    registry.add("/xl/worksheets/sheet1.xml", "ws");
    registry.add("/xl/sharedStrings.xml", "sst");
    registry.add("/_rels/.rels", "rels");
    ASSERT_EQ(registry.size(), 3u);
    EXPECT_EQ(registry.entries()[0].partName, "/xl/worksheets/sheet1.xml");
    EXPECT_EQ(registry.entries()[2].partName, "/_rels/.rels");
    EXPECT_EQ(registry.entries()[2].contentType, "rels");
}
