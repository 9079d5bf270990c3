/*
 * Hands out cell blocks by moving an offset through the last of its fixed-size chunks. No Cell is
 * constructed or destroyed here, so cells must be destroyed before their chunk goes.
 */
#include "export/sheet/CellArena.h"

#include "export/sheet/Cell.h"
#include "export/sheet/LargeBlockAllocator.h"

namespace wtarvel {

namespace {

constexpr std::size_t ChunkSize = largeBlocks::HugePageSize;

} // namespace

CellArena::~CellArena() {
    for (char* chunk : chunks_)
        largeBlocks::free(chunk, ChunkSize);
}

void CellArena::reuse() {
    while (chunks_.size() > 1) {
        largeBlocks::free(chunks_.back(), ChunkSize);
        chunks_.pop_back();
    }
    used_ = 0;
}

Cell* CellArena::allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(Cell);
    if (bytes > ChunkSize / 16)
        return nullptr; // not worth a chunk's room; the row allocates itself
    if (chunks_.empty() || used_ + bytes > ChunkSize) {
        // Room in the list comes first, so that push_back cannot throw and leak the new chunk.
        chunks_.reserve(chunks_.size() + 1);
        chunks_.push_back(static_cast<char*>(largeBlocks::allocate(ChunkSize)));
        used_ = 0;
    }
    Cell* block = reinterpret_cast<Cell*>(chunks_.back() + used_);
    used_ += bytes;
    return block;
}

} // namespace wtarvel
