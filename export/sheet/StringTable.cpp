#include "export/sheet/StringTable.h"

#include "export/sheet/CompactText.h"
#include "export/sheet/LargeBlockAllocator.h"

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

namespace wtarvel {

namespace {

constexpr std::size_t InitialCapacity = 1024;

// Chunks are aligned to their size, so an entry finds its chunk from its own
// address.
constexpr std::size_t ChunkSize = largeBlocks::HugePageSize;
// Larger entries get blocks of their own.
constexpr std::size_t MaxChunkedEntry = 64 << 10;

std::uint32_t hashOf(std::string_view compact, const std::vector<TextRun>* runs) {
    std::size_t seed = std::hash<std::string_view>{}(compact);
    if (runs) {
        for (const TextRun& run : *runs) {
            hashCombine(seed, static_cast<std::size_t>(run.start));
            hashCombine(seed, std::hash<const void*>{}(run.font.get()));
        }
    }
    return static_cast<std::uint32_t>(seed ^ (seed >> 32));
}

} // namespace

// The head of a block of the store: of a chunk, with its entries after it,
// or of the block of one entry too large for chunks, right before the entry
// (one that is retired from the start).
struct StringTable::Chunk {
    StringTable* table; // null once the table is gone
    std::uint32_t liveEntries = 0;
    bool retired = false;     // the table no longer adds to it
    bool ownBlock = false;    // the block of one entry
    std::uint32_t number = 0; // among the table's chunks, or its own blocks
};

StringTable::~StringTable() {
    detachAll();
}

void StringTable::detachAll() {
    for (const Slot& slot : slots_) {
        if (slot.entry && entryAt(slot.entry)->references_ == 0)
            freeEntry(entryAt(slot.entry)); // kept unreferenced
    }
    slots_ = {};
    freeIds_ = {};
    count_ = 0;
    retireChunk();
    // What is left is referenced, and goes with its last reference.
    for (std::vector<Chunk*>* blocks : {&chunks_, &ownBlocks_})
        for (Chunk* chunk : *blocks)
            if (chunk)
                chunk->table = nullptr;
    chunks_ = {};
    freeChunkNumbers_ = {};
    ownBlocks_ = {};
    freeOwnBlockNumbers_ = {};
}

std::uint32_t StringTable::numberBlock(Chunk* chunk, std::vector<Chunk*>& blocks,
                                       std::vector<std::uint32_t>& freeNumbers, std::size_t limit) {
    if (!freeNumbers.empty()) {
        const std::uint32_t number = freeNumbers.back();
        freeNumbers.pop_back();
        blocks[number] = chunk;
        return number;
    }
    if (blocks.size() >= limit)
        throw std::length_error("StringTable: more strings than a table can name");
    blocks.push_back(chunk);
    return static_cast<std::uint32_t>(blocks.size() - 1);
}

void StringTable::forgetBlock(const Chunk* chunk) {
    std::vector<Chunk*>& blocks = chunk->ownBlock ? ownBlocks_ : chunks_;
    blocks[chunk->number] = nullptr;
    (chunk->ownBlock ? freeOwnBlockNumbers_ : freeChunkNumbers_).push_back(chunk->number);
}

StringTable::Handle StringTable::handleOf(const StringTableEntry* entry) const {
    static_assert(ChunkSize >> 2 == std::size_t{1} << OffsetBits);
    const Chunk* chunk = chunkOf(entry);
    if (chunk->ownBlock)
        return OwnBlock | chunk->number;
    const auto offset = static_cast<Handle>(reinterpret_cast<const char*>(entry) -
                                            reinterpret_cast<const char*>(chunk));
    return (chunk->number << OffsetBits) | (offset >> 2);
}

StringTableEntry* StringTable::entryAt(Handle handle) const {
    if (handle & OwnBlock)
        return reinterpret_cast<StringTableEntry*>(ownBlocks_[handle & ~OwnBlock] + 1);
    char* chunk = reinterpret_cast<char*>(chunks_[handle >> OffsetBits]);
    return reinterpret_cast<StringTableEntry*>(
        chunk + (static_cast<std::size_t>(handle & ((Handle{1} << OffsetBits) - 1)) << 2));
}

void* StringTable::allocateInChunk(std::size_t size, std::size_t alignment) {
    std::size_t offset = (chunkUsed_ + alignment - 1) & ~(alignment - 1);
    if (!chunk_ || offset + size > ChunkSize) {
        retireChunk();
        void* block = largeBlocks::allocate(ChunkSize);
        auto* chunk = new (block) Chunk{this};
        try {
            chunk->number =
                numberBlock(chunk, chunks_, freeChunkNumbers_, std::size_t{1} << (31 - OffsetBits));
        } catch (...) {
            largeBlocks::free(block, ChunkSize);
            throw;
        }
        chunk_ = chunk;
        offset = sizeof(Chunk);
    }
    chunkUsed_ = offset + size;
    ++chunk_->liveEntries;
    return reinterpret_cast<char*>(chunk_) + offset;
}

void* StringTable::allocateOwnBlock(std::size_t size) {
    // The entry follows the head directly, aligned as any entry needs.
    static_assert(sizeof(Chunk) % StringTableEntry::blockAlignment(true) == 0);
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= StringTableEntry::blockAlignment(true));
    void* block = ::operator new(sizeof(Chunk) + size);
    auto* chunk = new (block) Chunk{this, 1, true, true};
    try {
        chunk->number = numberBlock(chunk, ownBlocks_, freeOwnBlockNumbers_, OwnBlock);
    } catch (...) {
        ::operator delete(block);
        throw;
    }
    return chunk + 1;
}

void StringTable::retireChunk() {
    Chunk* chunk = std::exchange(chunk_, nullptr);
    if (!chunk)
        return;
    chunk->retired = true;
    if (chunk->liveEntries == 0)
        freeChunk(chunk);
}

StringTable::Chunk* StringTable::chunkOf(const StringTableEntry* entry) {
    if (entry->ownBlock_)
        return reinterpret_cast<Chunk*>(const_cast<StringTableEntry*>(entry)) - 1;
    return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(entry) & ~(ChunkSize - 1));
}

void StringTable::freeEntry(StringTableEntry* entry) {
    Chunk* chunk = chunkOf(entry);
    StringTableEntry::destroy(entry);
    if (--chunk->liveEntries == 0 && chunk->retired)
        freeChunk(chunk);
}

void StringTable::freeChunk(Chunk* chunk) {
    if (chunk->table)
        chunk->table->forgetBlock(chunk);
    const bool ownBlock = chunk->ownBlock;
    chunk->~Chunk();
    if (ownBlock)
        ::operator delete(static_cast<void*>(chunk));
    else
        largeBlocks::free(chunk, ChunkSize);
}

void StringTable::released(StringTableEntry* entry) {
    if (StringTable* table = chunkOf(entry)->table) {
        if (!table->keepUnreferenced_)
            table->dispose(entry);
    } else {
        freeEntry(entry);
    }
}

PoolRef<StringTableEntry> StringTable::intern(std::u16string_view text,
                                              std::vector<TextRun>* runs) {
    if (runs && runs->empty())
        runs = nullptr; // a formatted string without runs is a plain one
    if ((count_ + 1) * 4 > slots_.size() * 3)
        grow();
    compactText::encode(text, compact_);
    const std::uint32_t hash = hashOf(compact_, runs);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].entry; i = (i + 1) & mask) {
        if (slots_[i].hash != hash)
            continue;
        StringTableEntry* entry = entryAt(slots_[i].entry);
        if (entry->isFormatted() == (runs != nullptr) && entry->compactText() == compact_ &&
            (!runs || entry->runs() == *runs))
            return PoolRef<StringTableEntry>(entry);
    }
    const bool formatted = runs != nullptr;
    const std::size_t size = StringTableEntry::blockSize(compact_.size(), formatted);
    const bool ownBlock = size > MaxChunkedEntry;
    void* block = ownBlock ? allocateOwnBlock(size)
                           : allocateInChunk(size, StringTableEntry::blockAlignment(formatted));
    std::uint32_t id;
    if (freeIds_.empty()) {
        id = nextId_++;
    } else {
        id = freeIds_.back();
        freeIds_.pop_back();
    }
    StringTableEntry* entry = StringTableEntry::create(block, ownBlock, compact_, runs, id);
    slots_[i] = Slot{handleOf(entry), hash};
    ++count_;
    return PoolRef<StringTableEntry>(entry);
}

void StringTable::dispose(StringTableEntry* entry) {
    // The entry does not keep its hash (four bytes in each of millions):
    // hashing its text again is a small cost once per entry freed here, and
    // a workbook frees its entries with detachAll() instead.
    const std::uint32_t hash =
        hashOf(entry->compactText(), entry->isFormatted() ? &entry->runs() : nullptr);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    const Handle handle = handleOf(entry);
    while (slots_[i].entry != handle)
        i = (i + 1) & mask;
    // Backward-shift deletion keeps every probe sequence unbroken: later
    // entries of the cluster move into the gap when it lies on their way.
    for (std::size_t j = (i + 1) & mask; slots_[j].entry; j = (j + 1) & mask) {
        const std::size_t home = slots_[j].hash & mask;
        const bool homeInGap = i <= j ? (home <= i || home > j) : (home <= i && home > j);
        if (homeInGap) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Slot{};
    --count_;
    freeIds_.push_back(entry->id_);
    freeEntry(entry);
}

void StringTable::grow() {
    const std::size_t capacity = slots_.empty() ? InitialCapacity : slots_.size() * 2;
    std::vector<Slot, LargeBlockAllocator<Slot>> slots(capacity);
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : slots_) {
        if (!slot.entry)
            continue;
        std::size_t i = slot.hash & mask;
        while (slots[i].entry)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    slots_ = std::move(slots);
}

} // namespace wtarvel
