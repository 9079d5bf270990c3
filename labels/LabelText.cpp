#include "labels/LabelText.h"

#include <algorithm>

namespace wtarvel {

namespace {

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The box takes these for the start and the end of a frame and shows them as
// line breaks.
bool isReserved(QChar c) {
    return c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// The length of the line break at text[i]: 2 for CR LF, 1 for another, 0
// for none.
qsizetype lineBreakLength(const QString& text, qsizetype i) {
    if (!isLineBreak(text[i]))
        return 0;
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
}

QString firstLineBreak(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (const qsizetype length = lineBreakLength(text, i))
            return text.mid(i, length);
    return QStringLiteral("\r\n");
}

} // namespace

LabelText::LabelText(QString stored)
    : text_(std::move(stored)), shown_(shownForm(text_)), lineBreak_(firstLineBreak(text_)) {}

// Written in place, character by character: the box's whole text goes
// through here at every key, a megabyte for a long label.
QString LabelText::shownForm(const QString& text) {
    QString shown(text.size(), Qt::Uninitialized);
    QChar* out = shown.data();
    for (qsizetype i = 0; i < text.size();) {
        if (const qsizetype length = lineBreakLength(text, i)) {
            *out++ = u'\n';
            i += length;
            continue;
        }
        *out++ = isReserved(text[i]) ? QChar(QChar::ReplacementCharacter) : text[i];
        ++i;
    }
    shown.truncate(out - shown.constData());
    return shown;
}

qsizetype LabelText::storedIndex(qsizetype shownIndex) const {
    // Only a CR LF shows shorter than it is stored.
    if (text_.size() == shown_.size())
        return shownIndex;
    qsizetype stored = 0;
    for (qsizetype shown = 0; shown < shownIndex; ++shown)
        stored += std::max<qsizetype>(1, lineBreakLength(text_, stored));
    return stored;
}

bool LabelText::apply(const QString& boxText, qsizetype changeStart) {
    const QString box = shownForm(boxText);
    if (box == shown_)
        return false;
    // What the box and shown_ have in common at the start and at the end was
    // not touched; the span between was replaced.
    const qsizetype common = std::min(box.size(), shown_.size());
    qsizetype prefix = 0;
    while (prefix < common && box[prefix] == shown_[prefix])
        ++prefix;
    if (changeStart >= 0)
        prefix = std::min(prefix, changeStart);
    qsizetype suffix = 0;
    while (suffix < common - prefix &&
           box[box.size() - 1 - suffix] == shown_[shown_.size() - 1 - suffix])
        ++suffix;

    const QString before = text_.left(storedIndex(prefix));
    QString typed = box.mid(prefix, box.size() - suffix - prefix);
    typed.replace(u'\n', lineBreak_);
    QString after = text_.mid(storedIndex(shown_.size() - suffix));
    // A CR ending one part and an LF starting the next would be read as one
    // line break where the box shows two: that LF becomes CR LF. Only a
    // label that mixes lone CRs with LFs meets this.
    QString& next = typed.isEmpty() ? after : typed;
    if (before.endsWith(u'\r') && next.startsWith(u'\n'))
        next.prepend(u'\r');
    if (typed.endsWith(u'\r') && after.startsWith(u'\n'))
        typed += u'\n';

    text_ = before + typed + after;
    shown_ = box;
    return true;
}

} // namespace wtarvel
