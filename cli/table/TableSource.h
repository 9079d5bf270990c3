#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wtarvel::cli {

// A table as the article grid shows it: column captions and rows of texts,
// each text possibly null.
class TableSource {
  public:
    virtual ~TableSource() = default;

    virtual int columnCount() const = 0;
    virtual std::u16string caption(int column) const = 0;
    virtual int rowCount() const = 0;
    // The row's values in column order (std::nullopt for a null); `values`
    // is resized to the column count. The texts stay valid until the next
    // call.
    virtual void readRow(int row, std::vector<std::optional<std::u16string_view>>& values) = 0;
};

} // namespace wtarvel::cli
