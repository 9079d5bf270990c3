#pragma once

#include "base/CellText.h"
#include "grid/RomanianText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace wtarvel {

// Sorts positions 0 .. count - 1 by the values valueOf(position, key) of
// one or more keys (descending[key] for each), stably.
//
// Entries hold sixteen bytes of one key's sort key (RomanianText::sortKey)
// as a 128-bit prefix, so that comparisons are of two integers. Sorted by
// prefix, each run of equal prefixes is refined: by the next sixteen bytes
// of the same keys, or by the next key once the keys ended. Texts with long
// shared beginnings thus cost a few cheap passes over their run, never a
// comparison of whole texts.
//
// The first HeldBytes bytes of a key's sort keys are made once, in position
// order, when the key is first needed, so that refining only copies bytes
// (one record's length and bytes side by side: one cache miss); beyond them
// they are made from the texts again, from the start of the character that
// the last prefix cut: the entries of a run share its first bytes, so making
// them again changes nothing in their order. All of it is freed on return.
template <typename ValueOf>
std::vector<std::uint32_t> sortPositions(std::uint32_t count, const std::vector<bool>& descending,
                                         ValueOf valueOf) {
    using Prefix = RomanianText::SortPrefix;
    constexpr std::size_t ChunkBytes = 16;
    constexpr std::size_t HeldBytes = 3 * ChunkBytes;
    struct HeldKey {
        // Per record: the number of bytes, then the bytes.
        std::unique_ptr<std::uint8_t[]> bytes;
        std::vector<std::uint32_t> start; // by position
        std::vector<std::uint32_t> rest;  // text offset where the held bytes end
    };
    struct Entry {
        Prefix prefix;
        std::uint32_t position;
        std::uint32_t offset; // of the record's held bytes, then in its text
    };
    // Entries [begin, end) have the same values of the keys before key and
    // the same first depth bytes of its sort key.
    struct Range {
        std::size_t begin, end, key, depth;
    };

    const std::size_t keyCount = descending.size();
    std::vector<HeldKey> held(keyCount);
    const auto heldKey = [&](std::size_t key) -> const HeldKey& {
        HeldKey& h = held[key];
        if (h.bytes)
            return h;
        // Left uninitialised: only what is written is ever touched. The
        // padding lets every load copy sixteen bytes.
        h.bytes.reset(new std::uint8_t[std::size_t(count) * (HeldBytes + 1) + ChunkBytes]);
        h.start.resize(count);
        h.rest.resize(count);
        std::size_t used = 0;
        for (std::uint32_t position = 0; position < count; ++position) {
            const CellText value = valueOf(position, key);
            RomanianText::SortKeyPosition at;
            const std::size_t n =
                value.isNull ? 0
                             : RomanianText::sortKey(value.utf8, at, &h.bytes[used + 1], HeldBytes);
            h.bytes[used] = std::uint8_t(n);
            h.start[position] = std::uint32_t(used);
            h.rest[position] = std::uint32_t(at.offset);
            used += 1 + n;
        }
        std::memset(&h.bytes[used], 0, ChunkBytes);
        return h;
    };
    const auto bigEndian = [](const std::uint8_t* bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | bytes[i];
        return value;
    };
    const auto loadPrefix = [&](Entry& entry, std::size_t key, std::size_t depth) {
        Prefix prefix;
        if (depth < HeldBytes) {
            const HeldKey& h = heldKey(key);
            if (depth == 0)
                entry.offset = h.start[entry.position];
            const std::uint8_t* const bytes = &h.bytes[entry.offset];
            if (bytes[0] > depth) {
                const std::size_t n = std::min<std::size_t>(ChunkBytes, bytes[0] - depth);
                std::uint8_t chunk[ChunkBytes];
                std::memcpy(chunk, bytes + 1 + depth, ChunkBytes);
                std::memset(chunk + n, 0, ChunkBytes - n);
                prefix = {bigEndian(chunk), bigEndian(chunk + 8)};
            }
        } else {
            RomanianText::SortKeyPosition at{depth == HeldBytes ? heldKey(key).rest[entry.position]
                                                                : entry.offset};
            prefix = RomanianText::sortPrefix(valueOf(entry.position, key).utf8, at);
            entry.offset = std::uint32_t(at.offset);
        }
        entry.prefix = descending[key] ? ~prefix : prefix;
    };

    std::vector<Entry> entries(count);
    for (std::uint32_t position = 0; position < count; ++position) {
        entries[position].position = position;
        loadPrefix(entries[position], 0, 0);
    }
    std::vector<Range> ranges{{0, count, 0, 0}};
    const auto refineByKey = [&](std::size_t begin, std::size_t end, std::size_t key) {
        if (end - begin < 2 || key >= keyCount)
            return;
        for (std::size_t i = begin; i < end; ++i)
            loadPrefix(entries[i], key, 0);
        ranges.push_back({begin, end, key, 0});
    };
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        const auto first = entries.begin() + std::ptrdiff_t(range.begin);
        const auto last = entries.begin() + std::ptrdiff_t(range.end);
        std::sort(first, last, [](const Entry& a, const Entry& b) {
            return a.prefix != b.prefix ? a.prefix < b.prefix : a.position < b.position;
        });
        for (auto run = first; run != last;) {
            auto end = run + 1;
            while (end != last && end->prefix == run->prefix)
                ++end;
            const std::size_t begin = std::size_t(run - entries.begin());
            const std::size_t stop = std::size_t(end - entries.begin());
            const Prefix prefix = descending[range.key] ? ~run->prefix : run->prefix;
            if (stop - begin < 2) {
                // settled
            } else if (range.depth == 0 && prefix == Prefix{}) {
                // NULL and empty text: NULL first (last when descending),
                // either part equal in this key.
                const auto split = std::stable_partition(run, end, [&](const Entry& e) {
                    return valueOf(e.position, range.key).isNull != descending[range.key];
                });
                const std::size_t middle = std::size_t(split - entries.begin());
                refineByKey(begin, middle, range.key + 1);
                refineByKey(middle, stop, range.key + 1);
            } else if (prefix.endsKey()) {
                refineByKey(begin, stop, range.key + 1);
            } else {
                for (auto entry = run; entry != end; ++entry)
                    loadPrefix(*entry, range.key, range.depth + ChunkBytes);
                ranges.push_back({begin, stop, range.key, range.depth + ChunkBytes});
            }
            run = end;
        }
    }
    std::vector<std::uint32_t> positions(count);
    for (std::uint32_t i = 0; i < count; ++i)
        positions[i] = entries[i].position;
    return positions;
}

} // namespace wtarvel
