#include "grid/TestRecordSource.h"
#include "labels/BarcodeCheck.h"
#include "labels/BarcodeIndex.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace wtarvel {
namespace {

using test::TestRecordSource;

// Shared GTINs are found whatever the length a code is written in, in one
// batch or across batches; in-store numbers, no GTINs and a code of its own
// are never duplicates.
TEST(BarcodeIndex, FindsTheRecordsThatShareAGtin) {
    const TestRecordSource source({{"5941234567899"},
                                   {"036000291452"},
                                   {"2001234567893"},
                                   {"5941234567899"},
                                   {std::nullopt},
                                   {"0036000291452"},
                                   {"2001234567893"},
                                   {"ABC"},
                                   {"96385074"},
                                   {" 5941234567899 "}});
    // In two batches, as a load brings them: twins across batches too.
    BarcodeIndex index;
    const std::vector<RecordId> records = source.records();
    index.add(source, 0, std::span(records).first(4));
    index.add(source, 0, std::span(records).subspan(4));
    EXPECT_EQ(index.duplicates(), (std::vector<RecordId>{0, 1, 3, 5, 9}));
    const auto key = [&](RecordId record) {
        return readBarcode(source.cell(record, 0)).duplicateKey();
    };
    EXPECT_EQ(index.sameAs(0, key(0)), RecordId{3});
    EXPECT_EQ(index.sameAs(3, key(3)), RecordId{0});
    EXPECT_EQ(index.sameAs(9, key(9)), RecordId{0});
    EXPECT_EQ(index.sameAs(5, key(5)), RecordId{1});
    EXPECT_EQ(index.sameAs(8, key(8)), std::nullopt);
    EXPECT_EQ(index.sameAs(2, key(2)), std::nullopt); // in-store: no key
    for (const RecordId record : {2u, 4u, 6u, 7u, 8u})
        EXPECT_FALSE(index.isDuplicate(record)) << record;
    EXPECT_FALSE(index.isDuplicate(1000));
}

// Codes changed, records added and gone in any order, against what every
// pair of live records says: the duplicates are always right, and each
// change names exactly the other records whose state it changed.
TEST(BarcodeIndex, FollowsChangesOneRecordAtATime) {
    const std::vector<std::optional<std::uint64_t>> pool = {
        std::nullopt, 5941234567899u, 36000291452u, 96385074u, 15941234567896u};
    std::mt19937 random(11);
    std::map<RecordId, std::optional<std::uint64_t>> live;
    BarcodeIndex index;
    const auto duplicatesOf = [&] {
        std::set<RecordId> records;
        for (const auto& [record, key] : live)
            for (const auto& [other, otherKey] : live)
                if (key && other != record && otherKey == key)
                    records.insert(record);
        return records;
    };
    RecordId next = 0;
    for (int step = 0; step < 3000; ++step) {
        const std::set<RecordId> before = duplicatesOf();
        RecordId record;
        std::optional<std::uint64_t> was;
        std::optional<std::uint64_t> now;
        const unsigned what = random() % 4;
        if (what == 0 || live.empty()) { // a new record
            record = next++;
            now = pool[random() % pool.size()];
            live[record] = now;
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            record = it->first;
            was = it->second;
            if (what == 1) { // it goes
                live.erase(it);
            } else {
                now = pool[random() % pool.size()];
                it->second = now;
            }
        }
        const std::vector<RecordId> told = index.change(record, was, now);
        const std::set<RecordId> after = duplicatesOf();
        std::set<RecordId> flipped;
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                      std::inserter(flipped, flipped.end()));
        flipped.erase(record);
        ASSERT_EQ(std::set<RecordId>(told.begin(), told.end()), flipped) << step;
        std::vector<RecordId> expected(after.begin(), after.end());
        ASSERT_EQ(index.duplicates(), expected) << step;
        for (const RecordId duplicate : expected) {
            const std::optional<RecordId> twin = index.sameAs(duplicate, live[duplicate]);
            ASSERT_TRUE(twin && *twin != duplicate && live.count(*twin) &&
                        live[*twin] == live[duplicate])
                << step;
        }
    }
}

} // namespace
} // namespace wtarvel
