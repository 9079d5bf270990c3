#pragma once

#include "export/sheet/CellFont.h"
#include "export/sheet/Pool.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wtarvel {

class StringTable;

// A run of a formatted string: from its 1-based start position up to the
// next run's start (the last run to the end of the text), in its font (an
// empty reference: no font of its own).
struct TextRun {
    int start = 1;
    PoolRef<CellFont> font;

    bool operator==(const TextRun&) const = default;
};

// An entry of the string table: a plain string (no runs) or a formatted one.
// The text comes back exactly as given, whatever UTF-16 units it holds.
//
// A sheet may hold millions of distinct strings, so an entry is one block:
// this header, the runs of a formatted string, then the text in its compact
// form (CompactText). What all entries of a block of the table's store share
// (their table, how the block is freed) is kept once, at the block's start,
// and the hash only in the table's slots. Only its table makes and frees
// entries; cells hold them through PoolRef.
class StringTableEntry {
  public:
    StringTableEntry(const StringTableEntry&) = delete;
    StringTableEntry& operator=(const StringTableEntry&) = delete;

    std::u16string text() const;
    // Replaces `text` with the entry's text, reusing its room.
    void readText(std::u16string& text) const;
    // Empty for a plain string.
    const std::vector<TextRun>& runs() const;
    bool isFormatted() const { return formatted_ != 0; }

    // A number from 0 that no other live entry of the table has; numbers of
    // freed entries are given again, so they stay below the greatest number
    // of entries alive at once. Writers number the strings they meet by it.
    std::uint32_t id() const { return id_; }

  private:
    friend class StringTable;
    friend class PoolRef<StringTableEntry>;

    using Runs = std::vector<TextRun>;

    StringTableEntry(std::size_t compactLength, bool formatted, bool ownBlock, std::uint32_t id)
        : length_(static_cast<std::uint32_t>(compactLength)), id_(id),
          formatted_(formatted ? 1 : 0), ownBlock_(ownBlock ? 1 : 0) {}
    ~StringTableEntry() = default;

    // The alignment an entry's block needs: the runs of a formatted string
    // need that of a vector, a plain string only that of the header.
    static constexpr std::size_t blockAlignment(bool formatted) {
        return formatted ? alignof(Runs) : alignof(StringTableEntry);
    }
    // The bytes an entry for the compact text takes.
    static std::size_t blockSize(std::size_t compactLength, bool formatted) {
        return textOffset(formatted) + compactLength;
    }
    // Makes the entry in `block` (blockSize() bytes, aligned to
    // blockAlignment()): in a block of its own or in a chunk of the table's
    // store.
    static StringTableEntry* create(void* block, bool ownBlock, std::string_view compact,
                                    std::vector<TextRun>* runs, std::uint32_t id);
    // Ends the entry; its table then gives back its room.
    static void destroy(StringTableEntry* entry);
    // The last reference is gone: the table frees the entry, or the entry
    // frees itself when the table is gone.
    static void released(StringTableEntry* entry);

    static constexpr std::size_t runsOffset() {
        return (sizeof(StringTableEntry) + alignof(Runs) - 1) & ~(alignof(Runs) - 1);
    }
    static constexpr std::size_t textOffset(bool formatted) {
        return formatted ? runsOffset() + sizeof(Runs) : sizeof(StringTableEntry);
    }
    std::string_view compactText() const {
        return {reinterpret_cast<const char*>(this) + textOffset(formatted_ != 0), length_};
    }

    int references_ = 0;
    std::uint32_t length_; // of the compact text
    std::uint32_t id_ : 30;
    std::uint32_t formatted_ : 1;
    // Where the head of its block is: right before it, else at the start of
    // its chunk of the table's store.
    std::uint32_t ownBlock_ : 1;
};

// A counted reference to a string table entry, as PoolRef is to other pool
// entries: copies share the entry; when the last reference goes, the entry
// leaves its table and is freed. Entries are interned, so equal references
// mean equal strings.
template <> class PoolRef<StringTableEntry> {
  public:
    PoolRef() = default;
    PoolRef(const PoolRef& other) : entry_(other.entry_) { acquire(); }
    PoolRef(PoolRef&& other) noexcept : entry_(std::exchange(other.entry_, nullptr)) {}
    PoolRef& operator=(const PoolRef& other) {
        PoolRef copy(other);
        swap(copy);
        return *this;
    }
    PoolRef& operator=(PoolRef&& other) noexcept {
        PoolRef moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~PoolRef() { release(); }

    void swap(PoolRef& other) noexcept { std::swap(entry_, other.entry_); }
    void reset() { PoolRef().swap(*this); }

    const StringTableEntry* get() const { return entry_; }
    const StringTableEntry& operator*() const { return *entry_; }
    const StringTableEntry* operator->() const { return entry_; }
    explicit operator bool() const { return entry_ != nullptr; }

    int referenceCount() const { return entry_ ? entry_->references_ : 0; }

    friend bool operator==(const PoolRef& a, const PoolRef& b) { return a.entry_ == b.entry_; }

  private:
    friend class StringTable;
    explicit PoolRef(StringTableEntry* entry) : entry_(entry) { acquire(); }

    void acquire() {
        if (entry_)
            ++entry_->references_;
    }
    void release() {
        StringTableEntry* entry = std::exchange(entry_, nullptr);
        if (entry && --entry->references_ == 0)
            StringTableEntry::released(entry);
    }

    StringTableEntry* entry_ = nullptr;
};

} // namespace wtarvel
