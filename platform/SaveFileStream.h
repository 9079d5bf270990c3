#pragma once

#include "export/grid/ExportGridAsWorkbook.h"

#include <QString>
#include <memory>
#include <string>

class QTemporaryFile;

namespace wtarvel::platform {

// A file written as a whole or not at all: the bytes go to a temporary file
// beside the target, which commit() puts in the target's place. Until then
// an existing target stays untouched, and a stream released without commit()
// (an export that failed half-way) removes its temporary file, so no
// truncated workbook is ever left under the target's name. Errors name the
// target: "Cannot create file "%s". %s", "Cannot write to file "%s". %s".
class SaveFileStream : public ExportFile {
  public:
    explicit SaveFileStream(const QString& path);
    ~SaveFileStream() override;

    void write(const void* data, std::size_t count) override;
    std::int64_t position() const override { return position_; }
    std::int64_t size() const override { return position_; }
    const char* className() const override { return "SaveFileStream"; }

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
    [[noreturn]] void fail(const char* what, const QString& reason) const;

    QString path_;
    std::unique_ptr<QTemporaryFile> file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffered_ = 0;
    std::int64_t position_ = 0;
};

} // namespace wtarvel::platform
