#include "app_core/ErrorText.h"

#include <new>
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
        if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
            nested && nested->nested_ptr()) {
            const QString inner = innermostMessage(nested->nested_ptr());
            if (!inner.isEmpty())
                return inner;
        }
        // The library's own text, "std::bad_alloc", tells an operator nothing.
        if (dynamic_cast<const std::bad_alloc*>(&e))
            return QStringLiteral("Not enough memory");
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

QString errorBoxText(const std::exception_ptr& error) {
    return withClosingPeriod(innermostMessage(error));
}

} // namespace wtarvel
