#pragma once

#include "login/TableSet.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

namespace wtarvel {

// The storage formats the table can be saved in and loaded from.
enum StorageFormat { sfJSON };

// `dsLogin`: the in-memory table that remembers the last company and user
// name, one row at most, with the columns `company` and `username`, and its
// JSON file (TezVorsk.json).
//
// The login dialog binds its company and user boxes to the current row in
// both directions: it calls setCompany()/setUsername() on every change of a
// box's text, and it refills the boxes from company()/username() whenever
// rowChanged() is emitted. Typing into an empty table starts a new row;
// typing into a loaded row starts an edit. SaveToFile() posts what was typed
// and commits it at once, registering one change in the journal (SavePoint).
class LoginTable : public QObject {
    Q_OBJECT

  public:
    // Component name, also the table's name in the file.
    static constexpr const char* Name = "dsLogin";
    // Longest text a column holds, in UTF-16 code units; longer typed text is cut.
    static constexpr int ColumnSize = 200;
    // The largest file loaded, in bytes. The file the dialog writes holds
    // one row and stays under 5 KiB even when both texts are 200 escaped
    // control characters; 4 MiB leaves room for hundreds of rows written by
    // hand or by another tool, and still keeps a stray large file from
    // filling the memory before the loader could say what is wrong with it.
    static constexpr std::int64_t MaxFileSize = std::int64_t{4} << 20;

    // A closed table with the two columns and no rows.
    explicit LoginTable(QObject* parent = nullptr);
    ~LoginTable() override;

    // The table set in the state a file of it would be written from.
    static TableSet emptyDefinition();

    bool isOpen() const { return open_; }
    // Opens the table with its first row current; no-op when open. Throws
    // LoginTableError "dsLogin: Field 'company' not found" when the loaded
    // table lacks a column the boxes are bound to; the table then stays
    // closed and goes back to its empty definition.
    void open();

    // Replaces definition and rows with the file's and opens the table. On
    // failure (the loader's JsonStorageError, or LoginTableError when the
    // file cannot be opened, is no regular file, is larger than MaxFileSize
    // or lacks a column) the table is left closed and empty, and the file
    // untouched. A pipe or a device is refused without reading from it.
    void LoadFromFile(const QString& path, StorageFormat format = sfJSON);

    // Posts a pending insert or edit, then writes the whole document
    // through platform::SaveFile: the old file is replaced only once the new
    // one is completely written, so a failed save keeps the last remembered
    // login. Throws LoginTableError "Cannot create file "PATH". REASON" when
    // the file cannot be written, whichever step fails.
    void SaveToFile(const QString& path, StorageFormat format = sfJSON);

    // What the dialog does when shown: loads the file if it exists, then
    // opens the table. True when the file was loaded.
    bool loadIfExists(const QString& path);

    // The current row's values as the boxes show them (a pending edit
    // included); nothing for null or when there is no row.
    std::optional<QString> company() const;
    std::optional<QString> username() const;

    // A box's text after a change, as typed. Text equal to what the box
    // already shows changes nothing. Throws LoginTableError when closed.
    void setCompany(const QString& text);
    void setUsername(const QString& text);

    // Rows the table shows (deleted rows are hidden).
    int rowCount() const;
    // Changes ever registered in the table set.
    std::int64_t savePoint() const { return set_.journal.savePoint; }
    // An insert or edit is pending (typed but not yet saved).
    bool isEditing() const { return mode_ != Mode::Browse; }

    // The table set as it stands, pending typing not included.
    const TableSet& tableSet() const { return set_; }
    // The document SaveToFile() would write if nothing were pending.
    QByteArray document() const;

  signals:
    // The current row's values were replaced from outside the boxes
    // (opened, loaded, closed); the boxes must show company()/username().
    void rowChanged();

  private:
    enum class Mode { Browse, Insert, Edit };

    void resetToEmpty();
    void requireOpen() const;
    void setValue(int column, const QString& text);
    std::optional<QString> value(int column) const;
    RowValues currentRowValues() const;
    void post();
    void cancel();
    void commit(TableRow& row);
    int firstVisibleRow() const;
    std::int64_t nextRowId() const;

    TableSet set_;
    bool open_ = false;
    Mode mode_ = Mode::Browse;
    int currentRow_ = -1;    // index into the table's rows, -1 for none
    int companyColumn_ = -1; // bound column indices, valid while open
    int usernameColumn_ = -1;
    RowValues buffer_; // the pending insert or edit
    bool modified_ = false;
};

} // namespace wtarvel
