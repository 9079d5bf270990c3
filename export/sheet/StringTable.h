#pragma once

#include "export/sheet/LargeBlockAllocator.h"
#include "export/sheet/StringTableEntry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wtarvel {

// The workbook's interned, reference-counted strings: cells with equal text
// refer to one entry, which lives while a cell refers to it.
//
// A sheet of a million articles holds millions of distinct strings, met
// once per cell: the lookup is an open-addressed table of entries with each
// entry's hash beside it, so that probes and growing never touch an entry
// that is not the one sought; and entries are laid one after the other into
// large chunks instead of each being allocated on its own, the table pointer
// their chunk's, not each one's. A slot names its entry by its chunk's
// number and its place in the chunk, in 32 bits: eight bytes a slot instead
// of sixteen. A chunk goes when the table has moved on to the next one and
// its last entry is freed.
class StringTable {
  public:
    StringTable() = default;
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;
    // Entries still referenced stay with their references.
    ~StringTable();

    PoolRef<StringTableEntry> add(std::u16string_view text) { return intern(text, nullptr); }
    PoolRef<StringTableEntry> addFormatted(std::u16string_view text, std::vector<TextRun> runs) {
        return intern(text, &runs);
    }

    // Empties the table; entries still referenced stay with their
    // references, each freed with its last one.
    void detachAll();

    // From now on an entry stays while the table does, also once nothing
    // refers to it: the cells of a sheet's rows go once the rows are
    // written, and their texts must keep their entries (and ids) for the
    // shared strings written later and for equal texts met later. One way
    // only; the entries go with detachAll() or the table.
    void keepUnreferenced() { keepUnreferenced_ = true; }

    // Number of distinct entries alive.
    std::size_t size() const { return count_; }
    // One more than the greatest entry id given so far.
    std::uint32_t idLimit() const { return nextId_; }

  private:
    friend class StringTableEntry;
    struct Chunk;

    PoolRef<StringTableEntry> intern(std::u16string_view text, std::vector<TextRun>* runs);
    // The last reference to the entry is gone.
    static void released(StringTableEntry* entry);
    void dispose(StringTableEntry* entry);
    void grow();
    // A block for an entry of `size` bytes in the current chunk (a new one
    // when it is full).
    void* allocateInChunk(std::size_t size, std::size_t alignment);
    // A block of its own for an entry too large for chunks.
    void* allocateOwnBlock(std::size_t size);
    void retireChunk();
    // The head of the block the entry lives in.
    static Chunk* chunkOf(const StringTableEntry* entry);
    // Ends the entry and gives back its room.
    static void freeEntry(StringTableEntry* entry);
    static void freeChunk(Chunk* chunk);

    // What a slot names an entry by: for an entry in a chunk, the chunk's
    // number and the entry's offset in it in units of four bytes; for one in
    // a block of its own, OwnBlock and the block's number. Never 0: a chunk
    // starts with its head.
    using Handle = std::uint32_t;
    static constexpr Handle OwnBlock = 0x80000000u;
    static constexpr unsigned OffsetBits = 19; // a chunk's 2 MiB in units of four bytes
    Handle handleOf(const StringTableEntry* entry) const;
    StringTableEntry* entryAt(Handle handle) const;
    // Numbers a new block: its place in blocks.
    std::uint32_t numberBlock(Chunk* chunk, std::vector<Chunk*>& blocks,
                              std::vector<std::uint32_t>& freeNumbers, std::size_t limit);
    // A freed block's number is free again.
    void forgetBlock(const Chunk* chunk);

    // An entry with its hash, side by side so that a probe reads one place.
    struct Slot {
        Handle entry = 0; // 0: free
        std::uint32_t hash = 0;
    };
    std::vector<Slot, LargeBlockAllocator<Slot>> slots_; // a power of two of them, or none
    std::size_t count_ = 0;
    std::uint32_t nextId_ = 0;
    bool keepUnreferenced_ = false;
    std::vector<std::uint32_t> freeIds_;
    Chunk* chunk_ = nullptr; // where new entries go
    std::size_t chunkUsed_ = 0;
    // The chunks and own blocks by number; null where one was freed, its
    // number free again.
    std::vector<Chunk*> chunks_;
    std::vector<std::uint32_t> freeChunkNumbers_;
    std::vector<Chunk*> ownBlocks_;
    std::vector<std::uint32_t> freeOwnBlockNumbers_;
    std::string compact_; // the text being added, in its compact form
};

} // namespace wtarvel
