#include "export/sheet/StringTable.h"

#include "export/sheet/CompactText.h"
#include "export/sheet/LargeBlockAllocator.h"

#include <cstdint>
#include <functional>
#include <new>
#include <utility>

namespace wtarvel {

namespace {

constexpr std::size_t InitialCapacity = 1024;

// Chunks are aligned to their size, so an entry finds its chunk from its own
// address.
constexpr std::size_t ChunkSize = largeBlocks::HugePageSize;
// Larger entries get blocks of their own.
constexpr std::size_t MaxChunkedEntry = 64 << 10;
constexpr std::size_t BlockAlignment = alignof(StringTableEntry);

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

struct alignas(16) StringTable::Chunk {
    std::size_t liveEntries = 0;
    bool retired = false; // the table no longer adds to it
};

StringTable::~StringTable() {
    detachAll();
}

void StringTable::detachAll() {
    for (const Slot& slot : slots_) {
        if (slot.entry)
            slot.entry->table_ = nullptr;
    }
    slots_ = {};
    freeIds_ = {};
    count_ = 0;
    retireChunk();
}

void* StringTable::allocateBlock(std::size_t size) {
    if (size > MaxChunkedEntry)
        return nullptr;
    size = (size + BlockAlignment - 1) & ~(BlockAlignment - 1);
    if (!chunk_ || chunkUsed_ + size > ChunkSize) {
        retireChunk();
        chunk_ = new (largeBlocks::allocate(ChunkSize)) Chunk();
        chunkUsed_ = sizeof(Chunk);
    }
    void* block = reinterpret_cast<char*>(chunk_) + chunkUsed_;
    chunkUsed_ += size;
    ++chunk_->liveEntries;
    return block;
}

void StringTable::retireChunk() {
    Chunk* chunk = std::exchange(chunk_, nullptr);
    if (!chunk)
        return;
    chunk->retired = true;
    if (chunk->liveEntries == 0) {
        chunk->~Chunk();
        largeBlocks::free(chunk, ChunkSize);
    }
}

void StringTable::releaseBlock(StringTableEntry* entry) {
    auto* chunk =
        reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(entry) & ~(ChunkSize - 1));
    if (--chunk->liveEntries == 0 && chunk->retired) {
        chunk->~Chunk();
        largeBlocks::free(chunk, ChunkSize);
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
        StringTableEntry* entry = slots_[i].entry;
        if (entry->isFormatted() == (runs != nullptr) && entry->compactText() == compact_ &&
            (!runs || entry->runs() == *runs))
            return PoolRef<StringTableEntry>(entry);
    }
    std::uint32_t id;
    if (freeIds_.empty()) {
        id = nextId_++;
    } else {
        id = freeIds_.back();
        freeIds_.pop_back();
    }
    const std::size_t size = StringTableEntry::blockSize(compact_.size(), runs != nullptr);
    void* block = allocateBlock(size);
    const bool ownBlock = block == nullptr;
    if (ownBlock)
        block = ::operator new(size);
    StringTableEntry* entry =
        StringTableEntry::create(block, ownBlock, compact_, runs, hash, id, this);
    slots_[i] = Slot{entry, hash};
    ++count_;
    return PoolRef<StringTableEntry>(entry);
}

void StringTable::dispose(StringTableEntry* entry) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = entry->hash_ & mask;
    while (slots_[i].entry != entry)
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
    StringTableEntry::destroy(entry);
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
