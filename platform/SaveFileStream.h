#pragma once

#include "export/grid/ExportGridAsWorkbook.h"
#include "platform/SaveFile.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace wtarvel::platform {

// The file an export writes: a SaveFile behind a write buffer, so the
// workbook is written as a whole or not at all. A stream released without
// commit() (an export that failed half-way) leaves no file and an older one
// untouched, but for a file written in place (see SaveFile). Errors are
// SaveFile's, naming the target: "Cannot create file "%s". %s", "Cannot
// write to file "%s". %s".
class SaveFileStream : public ExportFile {
  public:
    explicit SaveFileStream(const QString& path);
    ~SaveFileStream() override;

    void write(const void* data, std::size_t count) override;
    std::int64_t position() const override { return position_; }
    std::int64_t size() const override { return position_; }
    const char* className() const override { return "SaveFileStream"; }
    bool canRewrite() const override { return true; }
    void rewrite(std::int64_t position, const void* data, std::size_t count) override;

    // Writes what is buffered, flushes it to the disk and replaces the
    // target with it.
    void commit() override;

    // What the exports create their files with.
    static ExportFileFactory factory() {
        return [](const std::u16string& name) {
            return std::make_unique<SaveFileStream>(QString::fromStdU16String(name));
        };
    }

  private:
    void flushBuffer();

    SaveFile file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffered_ = 0;
    std::int64_t position_ = 0;
    bool committed_ = false;
};

} // namespace wtarvel::platform
