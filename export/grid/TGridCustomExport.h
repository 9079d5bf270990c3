#pragma once

#include "export/grid/ExportGridView.h"
#include "export/grid/ExportItem.h"
#include "export/grid/GridExportOptions.h"
#include "export/grid/LayoutAdapter.h"
#include "export/sheet/ExportCellStyle.h"
#include "export/sheet/SheetRowFeed.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace wtarvel {

class ExportProvider;
class ProgressReporter;

// What every grid exporter shares: the target, the layout with its two
// scales, the collected rows, the default look and the items laid out; the
// run from collecting the rows to the target's commit. The view kind's
// exporter lays the items out.
class TGridCustomExport : private SheetRowFeed {
  public:
    // Nothing is read of the grid before doExport(). The provider, grid and
    // progress reporter (may be null) stay the caller's.
    TGridCustomExport(ExportProvider& provider, ExportGridView& grid, GridExportOptions options,
                      ProgressReporter* progress = nullptr);
    TGridCustomExport(const TGridCustomExport&) = delete;
    TGridCustomExport& operator=(const TGridCustomExport&) = delete;
    virtual ~TGridCustomExport();

    // Collects the rows (refusing more than the sheet holds, before anything
    // goes to the target), registers the default look, lays everything out,
    // sizes the columns, sets the grid lines and commits the target, which
    // asks for the rows (their sizes and cells) as it writes them.
    void doExport();

  protected:
    virtual void layOut() = 0;

    ExportGridView& grid() { return grid_; }
    const ExportGridView& grid() const { return grid_; }
    const GridExportOptions& options() const { return options_; }
    // The view rows exported, in view order.
    const std::vector<int>& records() const { return records_; }
    LayoutAdapter& adapter() { return adapter_; }
    ExportItems& items() { return items_; }
    std::vector<ColumnPattern>& patterns() { return patterns_; }
    int registerStyle(const ExportCellStyle& style);
    // The export's template look: centred, "Tahoma" 8, the system colours,
    // thin button-shadow borders on every side.
    ExportCellStyle templateLook() const;
    // A cell look built from a grid look on the template (see the .cpp).
    ExportCellStyle cellLook(const GridCellLook& look, TextAlignment alignment,
                             const std::array<bool, 4>& borderSides, Color borderColor) const;
    // Borders of width 1 in the colour on the sides given, none elsewhere
    // (none at all for the default colour).
    static void setBorders(ExportCellStyle& style, const std::array<bool, 4>& sides, Color color);
    Color gridLineColor() const;
    ProgressReporter& progress() { return *progress_; }
    // The height the column patterns' vertical ranges are given in: 19
    // until the header layout sets it.
    int defaultRowHeight() const { return defaultRowHeight_; }
    void setDefaultRowHeight(int pixels) { defaultRowHeight_ = pixels; }

  private:
    void collectRecords();
    void registerDefaultStyle();
    void prepareToExport();
    CellArea usedArea() const override;
    bool makeMoreRows() override;
    // Sizes the sheet rows up to `end` (excluded) and gives those inside the
    // laid-out area the default look.
    void makeRowsBefore(int end);
    void writeItem(const ExportItem& item);
    void writeDataCell(const ExportItem& item, const CellRect& range);
    void writeBackground(const ExportItem& item, const CellRect& range);

    ExportProvider& provider_;
    ExportGridView& grid_;
    GridExportOptions options_;
    ProgressReporter* progress_; // never null: a silent one when none is given
    ExportLayout layout_;
    LayoutAdapter adapter_;
    std::vector<int> records_;
    std::vector<ColumnPattern> patterns_;
    ExportItems items_;
    // Writing the items: where it stands, the item it stopped before, the
    // laid-out area and how many sheet rows are made.
    std::optional<ExportItems::Cursor> cursor_;
    const ExportItem* nextItem_ = nullptr;
    CellRect area_;
    int rowsMade_ = 0;
    int defaultStyle_ = 0;
    int defaultRowHeight_ = 19;
};

} // namespace wtarvel
