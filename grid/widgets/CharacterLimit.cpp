#include "grid/widgets/CharacterLimit.h"

#include <algorithm>

namespace wtarvel {

namespace {

// The start of the code point that ends at an index.
qsizetype codePointBefore(const QString& text, qsizetype end) {
    return end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate()
               ? end - 2
               : end - 1;
}

} // namespace

CharacterLimit::CharacterLimit(int limit, QObject* parent)
    : QValidator(parent), declared_(limit), limit_(limit) {}

void CharacterLimit::setGiven(const QString& value) {
    limit_ = std::max(declared_, value.toUcs4().size());
}

QValidator::State CharacterLimit::validate(QString& input, int& position) const {
    qsizetype excess = input.toUcs4().size() - limit_;
    if (excess <= 0)
        return Acceptable;
    qsizetype start = std::clamp<qsizetype>(position, 0, input.size());
    const qsizetype end = start;
    for (; excess > 0 && start > 0; --excess)
        start = codePointBefore(input, start);
    input.remove(start, end - start);
    position = int(start);
    // Only when the cursor stood too near the start: the end goes.
    for (; excess > 0 && !input.isEmpty(); --excess)
        input.truncate(codePointBefore(input, input.size()));
    return Acceptable;
}

} // namespace wtarvel
