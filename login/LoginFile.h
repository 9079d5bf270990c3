#pragma once

#include <QString>
#include <optional>

namespace wtarvel {

// The remembered company and user name: the current row of the table, each
// value absent when null.
struct LoginValues {
    std::optional<QString> company;
    std::optional<QString> username;
};

// The remembered-login file as a whole, for callers without a dialog.
class LoginFile {
  public:
    // "TezVorsk.json"
    static QString fileName();
    // The file in the given folder, with a separator added unless the folder
    // ends in one; the bare file name when the folder is unknown (empty).
    static QString pathIn(const QString& folder);

    // Loads the file as the dialog does and returns the current row.
    // Throws the loader's error.
    static LoginValues show(const QString& path);

    // Loads the file when it exists, applies the given texts as if typed
    // into the company and user boxes, and saves as the Login button does.
    static void set(const QString& path, const std::optional<QString>& company,
                    const std::optional<QString>& username);
};

} // namespace wtarvel
