/*
 * Sets up a workbook with its default style, user name and first sheet, and takes it down in an
 * order that suits its string table. Later changes go through small state: an update depth, and a
 * pending flag that becomes the modification stamp when applied.
 */
#include "export/sheet/Workbook.h"

#include "export/sheet/WorkbookEnvironment.h"

#include <algorithm>

namespace wtarvel {

namespace {

// Runs while the workbook is still being constructed, so the four pools must be declared before
// cellStyles_.
CellStyle defaultStyleContent(const Pool<CellFont>& fonts, const Pool<CellBrush>& brushes,
                              const Pool<CellBorders>& borderSets,
                              const NumberFormatPool& numberFormats) {
    CellStyle style;
    style.font = fonts.defaultEntry();
    style.brush = brushes.defaultEntry();
    style.borders = borderSets.defaultEntry();
    style.dataFormat = numberFormats.defaultFormat();
    return style;
}

} // namespace

Workbook::Workbook(const WorkbookEnvironment& environment)
    : environment_(&environment),
      cellStyles_(defaultStyleContent(fonts_, brushes_, borderSets_, numberFormats_)) {
    userName_ = environment.userDisplayName();
    if (userName_.empty())
        userName_ = environment.userLogonName();
    properties_.setTime(DocumentTime::Created, environment.currentUtcTime());
    properties_.setText(DocumentText::Creator, userName_);
    sheets_.push_back(std::make_unique<Sheet>(*this, u"Sheet1"));
}

Workbook::~Workbook() {
    // The strings go with their last cells, without keeping the table in
    // order on the way; cells go before the strings and styles they refer
    // to.
    strings_.detachAll();
    sheets_.clear();
}

Sheet& Workbook::addSheet() {
    const std::string number = std::to_string(sheets_.size() + 1);
    // Sheets are held by pointer, so references handed out earlier survive the vector's growth.
    sheets_.push_back(
        std::make_unique<Sheet>(*this, u"Sheet" + std::u16string(number.begin(), number.end())));
    return *sheets_.back();
}

bool Workbook::hasVisibleSheet() const {
    return std::ranges::any_of(sheets_, [](const auto& sheet) { return sheet->visible(); });
}

void Workbook::endUpdate() {
    // A surplus call is ignored, so the depth never drops below zero.
    if (updateCount_ > 0)
        --updateCount_;
}

void Workbook::applyPendingModification() {
    if (!modificationPending_)
        return;
    // Cleared so that a second save without a new change keeps the old stamp.
    modificationPending_ = false;
    properties_.setTime(DocumentTime::Modified, environment_->currentUtcTime());
    properties_.setText(DocumentText::LastModifiedBy, userName_);
}

} // namespace wtarvel
