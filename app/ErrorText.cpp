#include "app/ErrorText.h"

#include <stdexcept>

namespace wtarvel {

QString withClosingPeriod(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

namespace {

// Walks std::nested_exception chains; the deepest non-empty message wins.
QString innermostMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const QString own = QString::fromUtf8(e.what());
        if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
            nested && nested->nested_ptr()) {
            const QString inner = innermostMessage(nested->nested_ptr());
            if (!inner.isEmpty())
                return inner;
        }
        return own;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

QString errorBoxText(const std::exception_ptr& error) {
    return withClosingPeriod(innermostMessage(error));
}

} // namespace wtarvel
