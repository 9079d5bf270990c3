#pragma once

#include "export/sheet/CellBorders.h"
#include "export/sheet/CellBrush.h"
#include "export/sheet/CellFont.h"
#include "export/sheet/CellStylePool.h"
#include "export/sheet/DocumentProperties.h"
#include "export/sheet/NumberFormatPool.h"
#include "export/sheet/Pool.h"
#include "export/sheet/Sheet.h"
#include "export/sheet/StringTable.h"
#include "export/sheet/WorkbookOptionsView.h"

#include <memory>
#include <string>
#include <vector>

namespace wtarvel {

class WorkbookEnvironment;

// The in-memory workbook: its sheets (one, "Sheet1", at creation, active),
// the interning style pools and string table, view options and document
// properties.
//
// Pool defaults: font "Calibri" 11, character set 1; brush with default
// colours, solid; border set sscbsDefault on all sides; number format
// "General" (id 0); and the default cell style made of these four, which is
// the workbook's default cell style object itself.
//
// Pool references handed out must not outlive the workbook.
class Workbook {
  public:
    // Reads the user name and the creation time from the environment, which
    // must outlive the workbook.
    explicit Workbook(const WorkbookEnvironment& environment);
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    ~Workbook();

    int sheetCount() const { return static_cast<int>(sheets_.size()); }
    Sheet& sheet(int index) { return *sheets_.at(static_cast<std::size_t>(index)); }
    const Sheet& sheet(int index) const { return *sheets_.at(static_cast<std::size_t>(index)); }
    // Appends a sheet named "Sheet" + its position + 1.
    Sheet& addSheet();
    int activeSheetIndex() const { return activeSheetIndex_; }
    void setActiveSheetIndex(int index) { activeSheetIndex_ = index; }
    bool hasVisibleSheet() const;

    Pool<CellFont>& fonts() { return fonts_; }
    const Pool<CellFont>& fonts() const { return fonts_; }
    Pool<CellBrush>& brushes() { return brushes_; }
    const Pool<CellBrush>& brushes() const { return brushes_; }
    Pool<CellBorders>& borderSets() { return borderSets_; }
    const Pool<CellBorders>& borderSets() const { return borderSets_; }
    NumberFormatPool& numberFormats() { return numberFormats_; }
    const NumberFormatPool& numberFormats() const { return numberFormats_; }
    CellStylePool& cellStyles() { return cellStyles_; }
    const CellStylePool& cellStyles() const { return cellStyles_; }
    StringTable& strings() { return strings_; }
    const StringTable& strings() const { return strings_; }

    // The style pool's default object (not a copy).
    const PoolRef<CellStyle>& defaultCellStyle() const { return cellStyles_.defaultStyle(); }

    WorkbookOptionsView& optionsView() { return optionsView_; }
    const WorkbookOptionsView& optionsView() const { return optionsView_; }

    // Day counts start 1904-01-01 instead of 1900-01-01; false unless set.
    bool date1904() const { return date1904_; }
    void setDate1904(bool on) { date1904_ = on; }

    // Batch-update state: nests; the workbook makes no layout work meanwhile.
    void beginUpdate() { ++updateCount_; }
    void endUpdate();
    bool isUpdating() const { return updateCount_ > 0; }

    // At creation: created = the creation time, creator = the user name.
    DocumentProperties& documentProperties() { return properties_; }
    const DocumentProperties& documentProperties() const { return properties_; }
    // The user's display name, or the logon name when there is none.
    const std::u16string& userName() const { return userName_; }

    // A change marks the workbook modified; the modification stamp is
    // pending until the workbook is saved.
    void markModified() { modificationPending_ = true; }
    bool hasPendingModification() const { return modificationPending_; }
    // Saving applies a pending stamp: modified = now, lastModifiedBy = the
    // user name. Without a pending stamp nothing changes.
    void applyPendingModification();

  private:
    const WorkbookEnvironment* environment_;
    std::u16string userName_;
    DocumentProperties properties_;
    bool modificationPending_ = false;
    WorkbookOptionsView optionsView_;
    bool date1904_ = false;
    int updateCount_ = 0;

    // Declared in dependency order: styles refer to fonts, brushes, border
    // sets and formats; strings to fonts; sheets to styles and strings.
    Pool<CellFont> fonts_{CellFont{}};
    Pool<CellBrush> brushes_{CellBrush{}};
    Pool<CellBorders> borderSets_{CellBorders{}};
    NumberFormatPool numberFormats_;
    CellStylePool cellStyles_;
    StringTable strings_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    int activeSheetIndex_ = 0;
};

} // namespace wtarvel
