#pragma once

#include <cstddef>
#include <vector>

namespace wtarvel {

class Cell;

// Room for the cells of many rows, handed out one block after the other from
// large chunks: a sheet of a million rows would otherwise allocate (and
// free) a million small blocks. Blocks are never given back one by one: all
// at once with reuse(), or with the arena.
class CellArena {
  public:
    CellArena() = default;
    CellArena(const CellArena&) = delete;
    CellArena& operator=(const CellArena&) = delete;
    ~CellArena();

    // Uninitialised room for `count` cells.
    Cell* allocate(std::size_t count);
    // Takes every block back, once no cell lives in any: the first chunk is
    // handed out again, the others go.
    void reuse();

  private:
    std::vector<char*> chunks_;
    std::size_t used_ = 0; // bytes handed out from the last chunk
};

} // namespace wtarvel
