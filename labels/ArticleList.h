#pragma once

#include "data/BatchedSelect.h"
#include "data/UpdatableQuery.h"
#include "grid/GridViewEngine.h"
#include "grid/RecordSource.h"
#include "labels/ArticleListObserver.h"
#include "labels/BarcodeIndex.h"

#include <QString>
#include <limits>
#include <optional>

namespace wtarvel {

class Connection;

// The article list behind the article labels window, without the window:
// the updatable query dsArticole on conTez and the grid's view of its
// records. Its columns are the query's declared fields, articleColumns() in
// their order. The window, its export and the command line all work through
// it.
//
// Editing follows the view's current row: a change is made to the current
// record, and moving to another row, inserting, deleting or Cauta posts it
// first; when that post fails, its error passes and nothing else happens,
// and the list keeps the change as refused (refusal()) until it is written
// or dropped.
// A write that finds the article changed by someone else since it was read
// fails with "Articolul a fost modificat de alt utilizator. Apasati "Cauta"
// pentru valorile actuale." (RowChangedError), and a read or write that
// waited the connection's lock time-out for articles someone else keeps
// locked with "Articolele sunt blocate de alt utilizator. Incercati din nou."
// (DatabaseError, SQLSTATE 55P03). An inserted article is written as not
// discontinued, so that it stays listed.
//
// Every change goes through the list's operations, which tell the observer
// what changed (see ArticleListObserver); the data set and the view are
// read-only from outside.
//
// The list also checks the articles' barcodes (cod_bare) as the grid shows
// them: wrong check digits, white space around a code, codes that two listed
// articles share (restricted in-store numbers apart). The check follows the
// rows as a load brings them and every change of a code; a record whose
// barcode fault comes or goes with another record's change is told of as
// changed (after a load, every record that shares its code).
class ArticleList : private RecordSource {
  public:
    explicit ArticleList(Connection& conTez);
    ArticleList(const ArticleList&) = delete;
    ArticleList& operator=(const ArticleList&) = delete;

    // One observer at a time; nullptr for none.
    void setObserver(ArticleListObserver* observer) { observer_ = observer; }
    // How posts and deletes make their trip to the server (see
    // UpdatableQuery::setWriteSender): the window sends them from another
    // thread; without a sender they are sent on the caller's. While a write
    // is on its way the list is only read: an operation started meanwhile
    // (from inside the sender) throws std::logic_error and changes nothing.
    void setWriteSender(UpdatableQuery::WriteSender sender);

    const UpdatableQuery& dsArticole() const { return dsArticole_; }
    const GridViewEngine& view() const { return view_; }

    int columnCount() const { return dsArticole_.fieldCount(); }
    // The column's name, which is also its header text ("articol").
    const QString& columnName(int column) const;
    // How the grid edits a column, which also tells the export how to take
    // its values: a mask editor for bounded text (the value itself), a memo
    // editor for long text (the text it shows).
    enum class EditorKind { Mask, Memo };
    EditorKind editorKind(int column) const;
    // The most characters a column holds (its declared size); 0 for text of
    // any length.
    int maxLength(int column) const;
    // -1 for a name that is not one of the columns (compared exactly).
    int columnIndex(const QString& name) const;
    // The value the grid shows: the pending one for the record being edited.
    CellText cell(RecordId record, int column) const override;
    // The values as the view engine and the export read them.
    const RecordSource& cells() const { return *this; }

    // The barcode column (cod_bare).
    int barcodeColumn() const { return barcodeColumn_; }
    // The filter value that keeps the articles whose barcode is at fault, the
    // list's one named condition.
    static constexpr QStringView ProblemsText = u"(Coduri de bare cu probleme)";
    QStringList namedConditions() const override;
    bool meetsCondition(int condition, RecordId record, int column) const override;
    // What is wrong with a record's barcode (see readBarcode).
    struct BarcodeProblems {
        std::optional<int> checkDigit;  // the digit the code should end with
        std::optional<RecordId> sameAs; // another article with the same GTIN
        bool spaces = false;            // white space around the code
        bool any() const { return checkDigit || sameAs || spaces; }
    };
    BarcodeProblems barcodeProblems(RecordId record) const;
    // The same as the operator reads it, one line each: "Cifra de control
    // gresita: ar trebui sa fie 7", "Acelasi cod de bare ca "Surub M4"",
    // "Spatii in jurul codului".
    QStringList barcodeProblemTexts(RecordId record) const;

    // What there is to export: throws "Nu aveti inregistrari, apasati
    // butonul "Cauta"" when the query was not run or returned no rows (a
    // filter that hides every row does not count).
    void requireRecords() const;

    // Cauta: opens the query when it is closed; otherwise posts a pending
    // change and runs it again. The view keeps its filter, sorting, grouping
    // and expanded groups, and the current row stays on the same article
    // when it is still listed (else the first row). A failure leaves the list
    // as it was.
    void cauta();

    // The view's filter, sorting and grouping (see GridViewEngine).
    void setFilter(int column, const QString& value);
    void setSortKeys(std::vector<GridViewEngine::SortKey> keys);
    void setGrouping(std::vector<int> columns);
    // Groups expanded or collapsed (see GridViewEngine).
    void setExpanded(int group, bool expanded);
    void expandAll();
    void collapseAll();

    // Cauta in the background, the rows fetched in batches by a
    // BatchedSelect made with loadRequest() on conTez's settings.
    // beginLoad() posts a pending change (a failed post throws and nothing
    // else happens) and empties the list; the view keeps its filter,
    // sorting, grouping and expanded groups, which may change while the rows
    // arrive. restartLoad(), for a select run again during a load, drops the
    // rows that arrived. appendLoaded() adds a batch's rows to the data set;
    // showLoaded() shows those that arrived since it last did, after the
    // view's rows (a sorted or grouped view arranges them among its rows,
    // up to arrangedUpTo records in all), which the caller may do less often
    // than they arrive. endLoad() shows
    // the rest and finds the current article again, as cauta() does.
    // failLoad() and abandonLoad() bring the list back as it was before
    // beginLoad(); failLoad() then throws the error with the article list's
    // messages.
    // The rows come in from outside: whatever made the batches (a select on
    // conTez in the programs, rows made in the client in tests), the list
    // does the same with them, without a trip to the server.
    BatchedSelect::Request loadRequest() const;
    Connection& connection() const;
    void beginLoad();
    void restartLoad();
    void appendLoaded(RowBatch batch);
    void showLoaded(int arrangedUpTo = std::numeric_limits<int>::max());
    void endLoad(QStringList keyFields, bool tableHasInsertedValueColumn);
    void abandonLoad();
    [[noreturn]] void failLoad(std::exception_ptr error);
    bool isLoading() const { return dsArticole_.isFetching(); }
    // Rows of the load that arrived since showLoaded() last ran.
    bool hasArrivalsNotShown() const {
        return isLoading() && view_.totalRecordCount() < dsArticole_.recordCount();
    }

    // The record of the current row; nullopt for none or a group row.
    std::optional<RecordId> currentRecord() const;
    // Moves the current row, posting a pending change of another record
    // first.
    void setCurrentRow(int viewRow);
    // The same for a record that passes the filter (its groups expand).
    void setCurrentRecord(RecordId record);

    // Sets a value of the current record, starting to edit it. Throws when
    // there is no current record.
    void setValue(int column, std::optional<QString> value);
    void post();
    // Posts as post() does, but a change that cannot be written (changed by
    // someone else, a required value missing, a value the server refuses,
    // the server out of reach: any DataError) is kept as refused instead of
    // throwing: false then.
    bool tryPost();
    // Why the pending change could not be written when it was last posted
    // (its error's message); nullopt while it was not refused, or when there
    // is no pending change.
    std::optional<QString> refusal() const;
    void cancel();
    // A new, empty record before the current row (at the end when there is
    // none), made the current row.
    void insert();
    // Deletes the current record from the table and the list (the window
    // asks first).
    void deleteCurrent();

  private:
    // What the observer hears of besides the rows, compared before and after
    // an operation.
    struct Observed {
        int currentRow = -1;
        std::optional<RecordId> currentRecord;
        std::uint64_t resets = 0;
        UpdatableQuery::State state = UpdatableQuery::State::Browse;
        RecordId editRecord = 0;
        bool operator==(const Observed&) const = default;
    };
    Observed observed() const;
    // Runs an operation, then tells the observer of the current row and the
    // edit state, also when it failed half-way. Operations inside another
    // are told of with it.
    template <typename Operation> void announcing(Operation&& operation);
    // Runs a change that may rearrange every row between rowsAboutToBeReset()
    // and rowsReset(), also when it fails half-way.
    template <typename Change> void rearranging(Change&& change);
    void announceRecordChanged(RecordId record);
    // Expands or collapses a group (-1: every group) and tells so.
    template <typename Change> void changeExpansion(int group, Change&& change);

    // Tells the barcodes of a change that may alter a record's code (or
    // remove the record), and the observer of the records whose barcode
    // fault changed with it.
    template <typename Change> void followingBarcode(RecordId record, Change&& change);
    BarcodeIndex::Key barcodeKey(RecordId record) const;
    void rebuildBarcodes();
    bool hasProblem(RecordId record, int column) const;

    void postChange();
    // Posts a pending change unless it is the record's.
    void postUnless(std::optional<RecordId> record);
    void restoreCurrent(const std::vector<std::optional<QString>>& key);
    std::vector<std::optional<QString>> keyOf(RecordId record) const;
    std::vector<int> keyColumns() const;

    UpdatableQuery dsArticole_;
    GridViewEngine view_;
    int articolColumn_;
    int barcodeColumn_;
    BarcodeIndex barcodes_;
    // The barcodes of the records a load put aside, for when it is
    // abandoned.
    BarcodeIndex barcodesBeforeLoad_;
    // The current article's key when a load began, to find it again.
    std::vector<std::optional<QString>> keyBeforeLoad_;
    // Why the pending change was last refused.
    std::optional<QString> refusal_;

    ArticleListObserver* observer_ = nullptr;
    bool sending_ = false;     // a write on its way to the server
    int announcing_ = 0;       // operations under way
    int rearranging_ = 0;      // changes under way that make the rows anew
    std::uint64_t resets_ = 0; // rows made anew so far
};

} // namespace wtarvel
