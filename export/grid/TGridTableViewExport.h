#pragma once

#include "export/grid/TGridCustomExport.h"

#include <vector>

namespace wtarvel {

// The exporter of a table view: lays out the header, the data rows and,
// while grouped, the group rows with their indent cells, then writes them.
class TGridTableViewExport : public TGridCustomExport {
  public:
    using TGridCustomExport::TGridCustomExport;

  protected:
    void layOut() override;

  private:
    void layOutHeader();
    void layOutRow(int viewRow);
    void layOutDataRow(int viewRow, int indentEnd);
    void layOutGroupRow(int viewRow, const GridRow& row, int indentEnd);
    // The indent cells left of a row; returns where its content starts.
    int layOutIndent(const GridRow& row);
    std::array<bool, 4> gridLineSides() const;

    int y_ = 0;
    int dataWidth_ = 0;

    struct CachedLook {
        bool valid = false;
        GridCellLook look;
        ExportCellStyle style;
    };
    std::vector<CachedLook> cellLooks_; // by pattern
    std::vector<int> cellStyles_;       // the row being laid out
};

} // namespace wtarvel
