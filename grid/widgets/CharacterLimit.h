#pragma once

#include <QValidator>

namespace wtarvel {

// Keeps a line editor's text to at most a number of characters (code
// points, as the database counts them, not UTF-16 units). Text typed or
// pasted past the limit is cut: what was just inserted, which ends at the
// cursor, loses its end, and what the editor held stays.
class CharacterLimit : public QValidator {
    Q_OBJECT
  public:
    CharacterLimit(int limit, QObject* parent);

    // The value the editor is given, which it holds whole even when it is
    // longer than the limit (a column wider than declared): the text may
    // then be as long as that value.
    void setGiven(const QString& value);

    State validate(QString& input, int& position) const override;

  private:
    qsizetype declared_;
    qsizetype limit_;
};

} // namespace wtarvel
