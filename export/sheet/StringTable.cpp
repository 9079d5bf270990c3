#include "export/sheet/StringTable.h"

#include <cstdint>
#include <functional>
#include <new>
#include <utility>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace wtarvel {

namespace {

constexpr std::size_t InitialCapacity = 1024;

// Chunks are aligned to their size, so an entry finds its chunk from its own
// address. Two MiB is a huge page of the usual machines: the system can back
// a chunk with one page instead of five hundred.
constexpr std::size_t ChunkSize = std::size_t{2} << 20;
// Larger entries get blocks of their own.
constexpr std::size_t MaxChunkedEntry = 64 << 10;
constexpr std::size_t BlockAlignment = alignof(StringTableEntry);

std::uint32_t hashOf(std::u16string_view text, const std::vector<TextRun>* runs) {
    std::size_t seed = std::hash<std::u16string_view>{}(text);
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
    for (StringTableEntry* entry : slots_) {
        if (entry)
            entry->table_ = nullptr;
    }
    slots_ = {};
    hashes_ = {};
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
        void* memory = ::operator new(ChunkSize, std::align_val_t(ChunkSize));
#ifdef __linux__
        ::madvise(memory, ChunkSize, MADV_HUGEPAGE); // a hint; refusal changes nothing
#endif
        chunk_ = new (memory) Chunk();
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
        ::operator delete(static_cast<void*>(chunk), std::align_val_t(ChunkSize));
    }
}

void StringTable::releaseBlock(StringTableEntry* entry) {
    auto* chunk =
        reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(entry) & ~(ChunkSize - 1));
    if (--chunk->liveEntries == 0 && chunk->retired) {
        chunk->~Chunk();
        ::operator delete(static_cast<void*>(chunk), std::align_val_t(ChunkSize));
    }
}

PoolRef<StringTableEntry> StringTable::intern(std::u16string_view text,
                                              std::vector<TextRun>* runs) {
    if (runs && runs->empty())
        runs = nullptr; // a formatted string without runs is a plain one
    if ((count_ + 1) * 4 > slots_.size() * 3)
        grow();
    const std::uint32_t hash = hashOf(text, runs);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i]; i = (i + 1) & mask) {
        if (hashes_[i] != hash)
            continue;
        StringTableEntry* entry = slots_[i];
        if (entry->isFormatted() == (runs != nullptr) && entry->text() == text &&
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
    const std::size_t size = StringTableEntry::blockSize(text.size(), runs != nullptr);
    void* block = allocateBlock(size);
    const bool ownBlock = block == nullptr;
    if (ownBlock)
        block = ::operator new(size);
    StringTableEntry* entry = StringTableEntry::create(block, ownBlock, text, runs, hash, id, this);
    slots_[i] = entry;
    hashes_[i] = hash;
    ++count_;
    return PoolRef<StringTableEntry>(entry);
}

void StringTable::dispose(StringTableEntry* entry) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = entry->hash_ & mask;
    while (slots_[i] != entry)
        i = (i + 1) & mask;
    // Backward-shift deletion keeps every probe sequence unbroken: later
    // entries of the cluster move into the gap when it lies on their way.
    for (std::size_t j = (i + 1) & mask; slots_[j]; j = (j + 1) & mask) {
        const std::size_t home = hashes_[j] & mask;
        const bool homeInGap = i <= j ? (home <= i || home > j) : (home <= i && home > j);
        if (homeInGap) {
            slots_[i] = slots_[j];
            hashes_[i] = hashes_[j];
            i = j;
        }
    }
    slots_[i] = nullptr;
    --count_;
    freeIds_.push_back(entry->id_);
    StringTableEntry::destroy(entry);
}

void StringTable::grow() {
    const std::size_t capacity = slots_.empty() ? InitialCapacity : slots_.size() * 2;
    std::vector<StringTableEntry*> slots(capacity, nullptr);
    std::vector<std::uint32_t> hashes(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (!slots_[k])
            continue;
        std::size_t i = hashes_[k] & mask;
        while (slots[i])
            i = (i + 1) & mask;
        slots[i] = slots_[k];
        hashes[i] = hashes_[k];
    }
    slots_ = std::move(slots);
    hashes_ = std::move(hashes);
}

} // namespace wtarvel
