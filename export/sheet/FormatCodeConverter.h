#pragma once

#include <string>

namespace wtarvel {

// Turns the grid's display formats (the application's own format strings)
// into spreadsheet number format codes.
class FormatCodeConverter {
  public:
    // A numeric display format ("0.00", "#,##0.00;-#,##0.00", ",0.00",
    // 'quoted' text): placeholders and sections carry over; a thousands
    // separator anywhere in a section groups that section's integer digits
    // ("#,##0" form);
    // literal text is quoted or escaped.
    static std::u16string numberFormatCode(const std::u16string& displayFormat);

    // A date-time display format ("dd/mm/yyyy hh:nn:ss", "c", "t", ...),
    // letters compared ignoring case: "n" minutes become "m", "z"
    // milliseconds "0", "ddddd" the reader's short date (predefined
    // "mm-dd-yy"), "dddddd" a long date, "c" the reader's date and time
    // (predefined "m/d/yy h:mm"), "t"/"tt" short and long time, "am/pm",
    // "a/p" and "ampm" the 12-hour markers.
    static std::u16string dateTimeFormatCode(const std::u16string& displayFormat);

    // The code for a date cell without a display format: a whole day count
    // shows as a date (predefined "mm-dd-yy"), a count below one day as a
    // time ("h:mm:ss"), anything else as date and time ("m/d/yy h:mm").
    static std::u16string defaultDateTimeFormatCode(double dayCount);
};

} // namespace wtarvel
