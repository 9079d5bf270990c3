#include "login/TableSet.h"

namespace wtarvel {

namespace {

constexpr std::array<std::pair<RowState, const char*>, 5> StateNames{{
    {RowState::Detached, "Detached"},
    {RowState::Inserted, "Inserted"},
    {RowState::Deleted, "Deleted"},
    {RowState::Modified, "Modified"},
    {RowState::Unchanged, "Unchanged"},
}};

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

} // namespace

QString rowStateName(RowState state) {
    for (const auto& [value, name] : StateNames) {
        if (value == state)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<RowState> rowStateFromName(QStringView name) {
    for (const auto& [value, stateName] : StateNames) {
        if (equalsIgnoringAsciiCase(name, QString::fromLatin1(stateName)))
            return value;
    }
    return std::nullopt;
}

bool equalsIgnoringAsciiCase(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode()))
            return false;
    }
    return true;
}

} // namespace wtarvel
