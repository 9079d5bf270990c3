/*
 * Turns the grid export's looks and values into interned cell styles and typed cells of a
 * one-sheet workbook, then passes that workbook to the writer. A look is registered first and gets
 * an index; cells are then styled by that index, which resolves to a shared style reference in the
 * registered list. Values choose both the stored cell type and the number format, and styling a
 * cell later carries that format over to the new style. The workbook stays in batch-update state
 * from construction until commit(), which ends that state before writing.
 */
#include "export/sheet/SheetBuilder.h"

#include "base/ProgressReporter.h"
#include "export/sheet/ArgumentOutOfRangeError.h"
#include "export/sheet/Cell.h"
#include "export/sheet/ConvertError.h"
#include "export/sheet/FormatCodeConverter.h"
#include "export/sheet/Sheet.h"
#include "export/sheet/WorkbookWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace wtarvel {

namespace {

// The day count that stands for "no date".
constexpr double NullDate = -700000;

// Stands in when commit() gets no reporter, so the code there and the writer can report without
// testing for null.
class NullProgressReporter : public ProgressReporter {
  public:
    void beginStage(int) override {}
    void advance() override {}
    void endStage() override {}
};

// Merges several lambdas into one visitor for std::visit. The using-declaration brings each base's
// call operator into one overload set; without it the calls would be ambiguous.
template <class... F> struct Overloaded : F... { using F::operator()...; };
// Lets the template arguments be deduced from the lambdas listed in braces.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Widths outside 0, 2 and 3 come out thin, negative ones included, so widths 1 and 4 build the
// same border.
CellBorderStyle borderStyleForWidth(int width) {
    switch (width) {
    case 0:
        return CellBorderStyle::sscbsNone;
    case 2:
        return CellBorderStyle::sscbsMedium;
    case 3:
        return CellBorderStyle::sscbsThick;
    default:
        return CellBorderStyle::sscbsThin;
    }
}

// Left is also the result for a value outside the enumeration, since the switch then falls through
// to the last return.
HorizontalAlignment horizontalAlignment(TextAlignment align) {
    switch (align) {
    case TextAlignment::catCenter:
        return HorizontalAlignment::ssahCenter;
    case TextAlignment::catRight:
        return HorizontalAlignment::ssahRight;
    case TextAlignment::catLeft:
        break;
    }
    return HorizontalAlignment::ssahLeft;
}

VerticalAlignment verticalAlignment(TextAlignmentVert align) {
    switch (align) {
    case TextAlignmentVert::atvTop:
        return VerticalAlignment::ssavTop;
    case TextAlignmentVert::atvCenter:
        return VerticalAlignment::ssavCenter;
    case TextAlignmentVert::atvBottom:
        return VerticalAlignment::ssavBottom;
    case TextAlignmentVert::atvDefault:
        break;
    }
    return SheetBuilder::DefaultVerticalAlignment;
}

// Whether a magnitude given as decimal digits (no leading zeros) fits a
// signed 64-bit integer with the given sign.
bool fitsInt64(const std::string& digits, bool negative) {
    // The negative range reaches one further than the positive one. With equal lengths, comparing
    // the strings gives the same order as comparing the numbers; with unequal lengths the shorter
    // number is smaller, which holds only without leading zeros.
    const std::string limit = negative ? "9223372036854775808" : "9223372036854775807";
    if (digits.size() != limit.size())
        return digits.size() < limit.size();
    return digits <= limit;
}

// Call only after fitsInt64() accepted the same digits and sign: nothing here checks for overflow.
std::int64_t toInt64(const std::string& digits, bool negative) {
    std::uint64_t magnitude = 0;
    for (char c : digits)
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (!negative)
        return static_cast<std::int64_t>(magnitude);
    // 9223372036854775808 has no positive signed counterpart to negate, so the minimum is returned
    // directly.
    if (magnitude == std::uint64_t{1} << 63)
        return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

// "00500" gives "500"; "000" and an empty string both give "0", so the result has at least one
// digit.
std::string withoutLeadingZeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// Equal in everything registerStyle() reads (the reference aside).
bool sameLook(const ExportCellStyle& a, const ExportCellStyle& b) {
    for (std::size_t i = 0; i < a.borders.size(); ++i) {
        const CellBorder& x = a.borders[i];
        const CellBorder& y = b.borders[i];
        if (x.isDefault != y.isDefault || x.width != y.width || x.color != y.color)
            return false;
    }
    // The test is stricter than the style that gets built: brushStyle, for one, does not reach it.
    // A difference here merely sends registerStyle() on to interning, which still finds the shared
    // index.
    return a.alignText == b.alignText && a.alignTextVert == b.alignTextVert &&
           a.brushBkColor == b.brushBkColor && a.brushFgColor == b.brushFgColor &&
           a.brushStyle == b.brushStyle && a.fontCharset == b.fontCharset &&
           a.fontColor == b.fontColor && a.fontSize == b.fontSize && a.fontStyle == b.fontStyle &&
           a.singleLine == b.singleLine && a.fontName == b.fontName;
}

} // namespace

SheetBuilder::SheetBuilder(WorkbookWriter& writer, const WorkbookEnvironment& environment)
    : writer_(&writer), workbook_(environment) {
    workbook_.optionsView().cellAutoHeight = false;
    // The matching endUpdate() is in commit().
    workbook_.beginUpdate();
    sheet().cell(0, 0);
}

SheetBuilder::~SheetBuilder() = default;

// Normalizing comes first, so the sheet compares the cleaned name, not the raw one, with its
// current caption.
void SheetBuilder::setName(const std::u16string& name) {
    sheet().setCaption(Sheet::normalizedName(name));
}

// Starts from the pools' default entries, overwrites what the record specifies and interns the
// parts before the whole. Equal looks therefore end in the same pooled style, and callers can
// compare references instead of contents.
PoolRef<CellStyle> SheetBuilder::makeCellStyle(const ExportCellStyle& style) {
    CellBorders borders = *workbook_.borderSets().defaultEntry();
    for (std::size_t i = 0; i < borders.sides.size(); ++i) {
        const CellBorder& border = style.borders[i];
        CellBorderSide& side = borders.sides[i];
        if (border.isDefault) {
            // The record's width and colour are ignored for a default side, so two records that
            // differ only there get one style.
            side.borderStyle = CellBorderStyle::sscbsDefault;
        } else {
            side.borderColor = border.color;
            side.borderStyle = borderStyleForWidth(border.width);
        }
    }

    CellBrush brush = *workbook_.brushes().defaultEntry();
    // The reserved values NoColor and DefaultColor leave the pool's default colour in place.
    if (isExplicitColor(style.brushBkColor))
        brush.backgroundColor = style.brushBkColor;
    if (isExplicitColor(style.brushFgColor))
        brush.foregroundColor = style.brushFgColor;
    // The fill is solid whatever brushStyle the record has.
    brush.style = CellFillStyle::sscfsSolid;

    CellFont font = *workbook_.fonts().defaultEntry();
    font.charset = 1;
    font.name = style.fontName;
    font.charset = style.fontCharset;
    font.color = style.fontColor;
    font.size = style.fontSize;
    font.pitch = FontPitch::Default;
    font.style = style.fontStyle;

    CellStyle result;
    result.font = workbook_.fonts().intern(std::move(font));
    result.dataFormat = workbook_.numberFormats().defaultFormat();
    result.brush = workbook_.brushes().intern(brush);
    result.borders = workbook_.borderSets().intern(borders);
    result.alignHorz = horizontalAlignment(style.alignText);
    result.alignVert = verticalAlignment(style.alignTextVert);
    // Only the wrap flag is touched; the other states keep what a new CellStyle starts with.
    result.states.set(CellState::csWordWrap, !style.singleLine);
    return workbook_.cellStyles().intern(std::move(result));
}

void SheetBuilder::setDefaultStyle(const ExportCellStyle& style) {
    const PoolRef<CellStyle> built = makeCellStyle(style);
    // The content is copied into the existing default object, so cells that already refer to it
    // take the new look without being visited.
    if (built != workbook_.defaultCellStyle())
        workbook_.cellStyles().setDefaultContent(*built);
    // Interning consults the default object's content, so a look may now
    // build another style than before.
    lastRegistered_ = -1;
}

int SheetBuilder::registerStyle(const ExportCellStyle& style) {
    // The grid export registers the look of every cell it lays out, mostly
    // the same few looks over and over: a look equal to the one registered
    // last builds the same interned style, so it gets the same index.
    if (lastRegistered_ >= 0 && sameLook(style, lastLook_))
        return lastRegistered_;
    PoolRef<CellStyle> built = makeCellStyle(style);
    int index = -1;
    // Comparing references is enough because the styles are interned. The list only grows, so an
    // index once handed out keeps its meaning.
    for (std::size_t i = 0; i < registered_.size() && index < 0; ++i) {
        if (registered_[i].reference == built)
            index = static_cast<int>(i);
    }
    if (index < 0) {
        ExportCellStyle record = style;
        record.reference = std::move(built);
        registered_.push_back(std::move(record));
        index = static_cast<int>(registered_.size() - 1);
    }
    lastLook_ = style;
    // The remembered look must not hold the style as well, or it would add one to the style's
    // reference count.
    lastLook_.reference.reset();
    lastRegistered_ = index;
    return index;
}

const ExportCellStyle& SheetBuilder::registered(int index) const {
    // The negative test has to come before the cast, which would turn -1 into a huge unsigned
    // value. The returned reference lasts until the next registerStyle() call, which may
    // reallocate the list.
    if (index < 0 || static_cast<std::size_t>(index) >= registered_.size())
        throw ArgumentOutOfRangeError();
    return registered_[static_cast<std::size_t>(index)];
}

ExportCellStyle SheetBuilder::getStyle(int index) const {
    return registered(index);
}

void SheetBuilder::setRange(int columnCount, int rowCount, bool) {
    // Nothing of the workbook changes; the sheet just makes room for the
    // rows and their cells at once.
    sheet().setRowCountHint(rowCount);
    sheet().setCellsPerRowHint(columnCount);
}

void SheetBuilder::setColumnWidth(int column, int pixels) {
    sheet().column(column).setSize(pixels);
}

void SheetBuilder::setRowHeight(int row, int pixels) {
    sheet().row(row).setSize(pixels);
}

void SheetBuilder::setCellValue(int column, int row, const Value& value,
                                const std::u16string& displayFormat, DisplayFormatKind kind) {
    // No rich-text reader is offered, so rich text is stored as a plain value.
    Cell& cell = sheet().cell(column, row);
    // Text leaves early, so a display format passed along with it has no effect.
    if (value.isText()) {
        cell.setString(workbook_.strings().add(value.as<std::u16string>()));
        return;
    }

    // Integers that fit a signed 32-bit value stay integers; wider types go in as double, which is
    // exact for whole numbers up to 2^53. The empty text case is there because std::visit needs a
    // handler for each alternative.
    std::visit(Overloaded{
                   [&](std::monostate) { cell.setBlank(); },
                   [&](NullValue) { cell.setBlank(); },
                   [&](bool v) { cell.setBoolean(v); },
                   [&](std::int8_t v) { cell.setInteger(v); },
                   [&](std::uint8_t v) { cell.setInteger(v); },
                   [&](std::int16_t v) { cell.setInteger(v); },
                   [&](std::uint16_t v) { cell.setInteger(v); },
                   [&](std::int32_t v) { cell.setInteger(v); },
                   [&](std::uint32_t v) { cell.setFloat(v); },
                   [&](std::int64_t v) { cell.setFloat(static_cast<double>(v)); },
                   [&](std::uint64_t v) { cell.setFloat(static_cast<double>(v)); },
                   [&](float v) { cell.setFloat(v); },
                   [&](double v) { cell.setFloat(v); },
                   [&](Currency v) { setCurrency(cell, v.scaled); },
                   [&](DateTime v) { storeDate(cell, v.days); },
                   [&](const SqlTimeStamp& v) { storeDate(cell, v.toDateTime().days); },
                   [&](const Decimal& v) { storeDecimal(cell, v); },
                   [&](const std::u16string&) {},
               },
               value.storage());

    // The type is read from the cell after storing, so a time stamp counts as a date, while a null
    // date, by then blank, counts as a number.
    if (kind == DisplayFormatKind::NotGiven) {
        kind = cell.dataType() == CellDataType::cdtDateTime ? DisplayFormatKind::DateTime
                                                            : DisplayFormatKind::Number;
    }
    std::u16string code;
    if (kind == DisplayFormatKind::DateTime) {
        if (!displayFormat.empty()) {
            code = FormatCodeConverter::dateTimeFormatCode(displayFormat);
        } else {
            // Other cell types, such as blank, have no day count to derive a format from; the code
            // stays empty for them.
            switch (cell.dataType()) {
            case CellDataType::cdtDateTime:
            case CellDataType::cdtCurrency:
            case CellDataType::cdtFloat:
            case CellDataType::cdtInteger:
                code = FormatCodeConverter::defaultDateTimeFormatCode(cell.numberValue());
                break;
            default:
                break;
            }
        }
    } else if (kind == DisplayFormatKind::Number && !displayFormat.empty()) {
        code = FormatCodeConverter::numberFormatCode(displayFormat);
    }
    // This runs after the value is stored, so a display format given for a currency replaces the
    // currency format, and an empty code leaves that format alone.
    setFormatCode(cell, code);
}

void SheetBuilder::setCellValue(int column, int row, std::u16string_view text) {
    sheet().cell(column, row).setString(workbook_.strings().add(text));
}

void SheetBuilder::storeDate(Cell& cell, double days) {
    // The marker is a whole number that a double holds exactly, so plain equality works.
    if (days == NullDate) {
        cell.setBlank();
        return;
    }
    // Day counts here start at 1899-12-30; spreadsheets count 1900-02-29 as a
    // day, so dates before 1900-03-01 (day 61 here), hours included, move
    // one day down.
    double rounded = std::nearbyint(days * 1e9) / 1e9;
    // Day 60.5, noon on 1900-02-28, becomes 59.5, while 61 stays 61. Values below 1, such as a
    // bare time of 0.5, are not moved. Rounding to a billionth of a day first makes 60.9999999999
    // count as 61, so it is not shifted.
    if (rounded >= 1 && rounded < 61)
        rounded -= 1;
    cell.setDateTime(rounded);
}

// The amount is in ten-thousandths: 12.5 arrives as 125000.
void SheetBuilder::setCurrency(Cell& cell, std::int64_t scaled) {
    cell.setCurrency(scaled);
    setFormatCode(cell, std::u16string(
                            *NumberFormatPool::predefinedCode(NumberFormatPool::CurrencyFormatId)));
}

// Tries three forms in turn: currency when at most four decimals fit the scaled 64-bit range, then
// a whole number converted through a 64-bit integer, then a parsed double.
void SheetBuilder::storeDecimal(Cell& cell, const Decimal& value) {
    const std::string text = value.text();
    const bool negative = !text.empty() && text.front() == '-';
    const std::string magnitude = negative ? text.substr(1) : text;
    const std::size_t point = magnitude.find('.');
    const std::string integerPart = magnitude.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : magnitude.substr(point + 1);

    // "-12.5" splits into "12" and "5", is padded to "125000" and stored as -125000. For "0.05"
    // the joined digits "00500" must lose their zeros, because fitsInt64() judges by length.
    if (fraction.size() <= 4) {
        const std::string scaled =
            withoutLeadingZeros(integerPart + fraction + std::string(4 - fraction.size(), '0'));
        if (fitsInt64(scaled, negative)) {
            setCurrency(cell, toInt64(scaled, negative));
            return;
        }
    }
    // Reached by whole numbers too large once scaled: 1000000000000000 times 10000 needs 20
    // digits, yet the number itself fits.
    if (fraction.empty() && fitsInt64(integerPart, negative)) {
        cell.setFloat(static_cast<double>(toInt64(integerPart, negative)));
        return;
    }
    // from_chars ignores the locale, so the point is the decimal sign everywhere. Text left over
    // after the number is an error too.
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        throw ConvertError("'" + text + "' is not a valid floating point value");
    cell.setFloat(number);
}

void SheetBuilder::setFormatCode(Cell& cell, const std::u16string& code) {
    if (code.empty() || code == cell.style()->dataFormat->formatCode)
        return;
    // The current style may be shared with other cells, so a copy is changed and interned; only
    // this cell moves to the result.
    CellStyle style = *cell.style();
    style.dataFormat = workbook_.numberFormats().formatForCode(code);
    cell.setStyle(workbook_.cellStyles().intern(std::move(style)));
}

void SheetBuilder::setCellStyle(int column, int row, int styleIndex) {
    // Looking up the index first means a bad one throws before a cell is created.
    const ExportCellStyle& record = registered(styleIndex);
    Cell& cell = sheet().cell(column, row);
    // Held by value, so the format survives when the next line replaces the style that refers to
    // it.
    const PoolRef<NumberFormat> format = cell.style()->dataFormat;
    cell.setStyle(record.reference);
    // The same format object has the same code: nothing to keep.
    if (cell.style()->dataFormat != format)
        setFormatCode(cell, format->formatCode);
}

void SheetBuilder::setCellStyle(const CellRect& area, int styleIndex) {
    // Both sides must be at least 1, so an area three wide and zero high is not merged. MergedArea
    // takes inclusive ends: left 2 with width 3 ends at column 4.
    if (area.width() >= 1 && area.height() >= 1 && (area.width() > 1 || area.height() > 1)) {
        sheet().addMergedArea(MergedArea{area.left, area.top, area.left + area.width() - 1,
                                         area.top + area.height() - 1});
    }
    // Cells hidden under the merge are created and styled as well, and this happens even when the
    // sheet drops an overlapping merge.
    for (int column = area.left; column < area.right; ++column) {
        for (int row = area.top; row < area.bottom; ++row)
            setCellStyle(column, row, styleIndex);
    }
}

void SheetBuilder::setGridLines(bool on) {
    workbook_.optionsView().gridLines = on;
}

void SheetBuilder::freezePanes(int frozenColumn, int frozenRow) {
    sheet().setFrozenPanes(frozenColumn, frozenRow);
}

// Looks the cell up without creating it, so asking leaves the sheet unchanged.
std::u16string SheetBuilder::getFormatCode(int column, int row) const {
    const Cell* cell = sheet().findCell(column, row);
    const PoolRef<CellStyle>& style = cell ? cell->style() : workbook_.defaultCellStyle();
    return style->dataFormat->formatCode;
}

void SheetBuilder::commit(ProgressReporter* progress, const std::function<void(Workbook&)>& handler,
                          SheetRowFeed* rows) {
    // The handler runs while the batch update is still open, so its changes belong to the same
    // batch.
    if (handler)
        handler(workbook_);
    workbook_.endUpdate();
    NullProgressReporter noProgress;
    ProgressReporter& reporter = progress ? *progress : noProgress;
    reporter.beginStage(100);
    // The stage and the feed end on every path.
    struct Writing {
        ProgressReporter& reporter;
        Sheet& sheet;
        ~Writing() {
            // Clearing the feed leaves the sheet without a pointer to an object of the caller's
            // that may not outlive this call.
            sheet.setRowFeed(nullptr);
            reporter.endStage();
        }
    } writing{reporter, sheet()};
    sheet().setRowFeed(rows);
    // The handler may have switched auto height on, so the constructor's setting is repeated
    // before writing.
    workbook_.optionsView().cellAutoHeight = false;
    workbook_.applyPendingModification();
    writer_->write(workbook_, reporter);
}

} // namespace wtarvel
