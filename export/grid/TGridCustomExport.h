#pragma once

#include "export/grid/ExportGridView.h"
#include "export/grid/ExportItem.h"
#include "export/grid/GridExportOptions.h"
#include "export/grid/LayoutAdapter.h"
#include "export/sheet/ExportCellStyle.h"

#include <array>
#include <string>
#include <vector>

namespace wtarvel {

class ExportProvider;
class ProgressReporter;

// What every grid exporter shares: the target, the layout with its two
// scales, the collected rows, the default look and the items laid out; the
// run from collecting the rows to the target's commit. The view kind's
// exporter lays the items out.
class TGridCustomExport {
  public:
    // Nothing is read of the grid before doExport(). The provider, grid and
    // progress reporter (may be null) stay the caller's.
    TGridCustomExport(ExportProvider& provider, ExportGridView& grid, GridExportOptions options,
                      ProgressReporter* progress = nullptr);
    TGridCustomExport(const TGridCustomExport&) = delete;
    TGridCustomExport& operator=(const TGridCustomExport&) = delete;
    virtual ~TGridCustomExport();

    // Collects the rows, registers the default look, lays everything out,
    // sizes the columns and rows, writes the cells, sets the grid lines and
    // commits the target.
    void doExport();

  protected:
    virtual void layOut() = 0;

    ExportGridView& grid() { return m_grid; }
    const ExportGridView& grid() const { return m_grid; }
    const GridExportOptions& options() const { return m_options; }
    // The view rows exported, in view order.
    const std::vector<int>& records() const { return m_records; }
    LayoutAdapter& adapter() { return m_adapter; }
    ExportItems& items() { return m_items; }
    std::vector<ColumnPattern>& patterns() { return m_patterns; }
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
    ProgressReporter& progress() { return *m_progress; }
    // The height the column patterns' vertical ranges are given in: 19
    // until the header layout sets it.
    int defaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int pixels) { m_defaultRowHeight = pixels; }

  private:
    void collectRecords();
    void registerDefaultStyle();
    void prepareToExport();
    void writeItems();
    void writeItem(const ExportItem& item);
    void writeDataCell(const ExportItem& item, const CellRect& range);
    void writeBackground(const ExportItem& item, const CellRect& range);

    ExportProvider& m_provider;
    ExportGridView& m_grid;
    GridExportOptions m_options;
    ProgressReporter* m_progress; // never null: a silent one when none is given
    ExportLayout m_layout;
    LayoutAdapter m_adapter;
    std::vector<int> m_records;
    std::vector<ColumnPattern> m_patterns;
    ExportItems m_items;
    int m_defaultStyle = 0;
    int m_defaultRowHeight = 19;
};

} // namespace wtarvel
