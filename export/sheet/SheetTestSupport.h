#pragma once

#include "base/ProgressReporter.h"
#include "export/sheet/ExportCellStyle.h"
#include "export/sheet/Workbook.h"
#include "export/sheet/WorkbookEnvironment.h"
#include "export/sheet/WorkbookWriter.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace wtarvel::test {

// 2025-04-15 08:30:05.120 UTC plus the given milliseconds.
inline UtcTime pinnedTime(int extraMilliseconds = 0) {
    using namespace std::chrono;
    return sys_days{year{2025} / April / 15} + hours{8} + minutes{30} + seconds{5} +
           milliseconds{120 + extraMilliseconds};
}

// A user and a clock pinned by the test; each clock reading advances by one
// second so that creation and modification times differ.
class FakeEnvironment : public WorkbookEnvironment {
  public:
    std::u16string displayName = u"Ana Popescu";
    std::u16string logonName = u"apopescu";
    mutable int clockReadings = 0;

    std::u16string userDisplayName() const override { return displayName; }
    std::u16string userLogonName() const override { return logonName; }
    UtcTime currentUtcTime() const override { return pinnedTime(1000 * clockReadings++); }
};

// Records every progress call as text: "begin 100", "step", "end".
class RecordingProgress : public ProgressReporter {
  public:
    std::vector<std::string> calls;
    void beginStage(int stepCount) override {
        calls.push_back("begin " + std::to_string(stepCount));
    }
    void advance() override { calls.push_back("step"); }
    void endStage() override { calls.push_back("end"); }
};

// A writer that runs a test's check (or throws) instead of writing.
class FakeWriter : public WorkbookWriter {
  public:
    std::function<void(Workbook&, ProgressReporter&)> onWrite;
    int writes = 0;
    void write(Workbook& workbook, ProgressReporter& progress) override {
        ++writes;
        if (onWrite)
            onWrite(workbook, progress);
    }
};

// The grid export's template look: centred, Tahoma 8, black text on white,
// thin borders in the button-shadow colour on all sides.
inline ExportCellStyle templateLook() {
    ExportCellStyle style;
    style.alignText = TextAlignment::catCenter;
    style.fontName = u"Tahoma";
    style.fontSize = 8;
    style.fontCharset = 0;
    style.fontColor = 0x000000;
    style.brushBkColor = 0xFFFFFF;
    style.brushFgColor = 0;
    style.brushStyle = BrushStyle::cbsSolid;
    for (CellBorder& border : style.borders)
        border = CellBorder{false, 1, 0xA0A0A0};
    return style;
}

// Sample looks of these tests' own, built on the template look: a default
// look (Arial 10 on RGB #F2F2F2, left, no borders), a header look (Arial 10
// bold, white on RGB #1F4E79, left) and row looks in Georgia 9 on a given
// background, left; the header and rows keep the template's borders.
inline ExportCellStyle sampleDefaultLook() {
    ExportCellStyle style = templateLook();
    style.alignText = TextAlignment::catLeft;
    style.fontName = u"Arial";
    style.fontSize = 10;
    style.brushBkColor = 0xF2F2F2; // RGB #F2F2F2
    for (CellBorder& border : style.borders)
        border = CellBorder{true, 0, 0};
    return style;
}

inline ExportCellStyle sampleHeaderLook() {
    ExportCellStyle style = templateLook();
    style.alignText = TextAlignment::catLeft;
    style.fontName = u"Arial";
    style.fontSize = 10;
    style.fontStyle = {FontStyle::fsBold};
    style.fontColor = 0xFFFFFF;
    style.brushBkColor = 0x794E1F; // RGB #1F4E79
    return style;
}

inline ExportCellStyle sampleRowLook(Color background) {
    ExportCellStyle style = templateLook();
    style.alignText = TextAlignment::catLeft;
    style.fontName = u"Georgia";
    style.fontSize = 9;
    style.brushBkColor = background;
    return style;
}

} // namespace wtarvel::test
