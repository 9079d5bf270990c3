#pragma once

#include <QString>

namespace wtarvel {

// A label text as stored and as the text box shows it. The box turns every
// line break into one of its own (and a few characters it reserves into line
// breaks too), so its text cannot be written back as it is: the stored text
// would lose its CR LF. Instead, what the operator changes in the box is
// applied to the stored text, so every character nobody touched is written
// back exactly as stored.
//
// The box shows each line break of the stored text (CR LF, CR, LF, U+2028,
// U+2029) as one '\n'. A line break typed or pasted into the box is stored in
// the form the label already uses: that of its first line break, CR LF for a
// label without one.
class LabelText {
  public:
    explicit LabelText(QString stored = {});

    // The stored text with the operator's changes.
    const QString& text() const { return text_; }
    // What the box is to show, and what the next change is measured from.
    const QString& shown() const { return shown_; }

    // The box's whole text after the operator changed it; its line breaks
    // may take any of the forms above. changeStart: where in shown() the box
    // says the change begins, which tells apart changes that leave the same
    // text (deleting the first or the second of two line breaks); -1 when
    // unknown. Returns whether text() changed.
    bool apply(const QString& boxText, qsizetype changeStart = -1);

    // How the box shows a text: every line break as '\n', the characters the
    // box reserves as U+FFFD.
    static QString shownForm(const QString& text);

  private:
    // The index in text_ where the character shown at shownIndex starts.
    qsizetype storedIndex(qsizetype shownIndex) const;

    QString text_;
    QString shown_;
    QString lineBreak_;
};

} // namespace wtarvel
