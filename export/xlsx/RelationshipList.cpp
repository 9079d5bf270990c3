/*
 * Keeps the references of one package part, hands out their ids and finally rewrites their targets
 * relative to the owner's folder. Ids are looked up by the target as it was stored, so lookups by
 * full path belong before convertToRelativePaths. That conversion should run once: a second pass
 * would treat "../a.xml" as a path from the root and prefix it again.
 */
#include "export/xlsx/RelationshipList.h"

#include "export/xlsx/XlsxError.h"

#include <algorithm>

namespace wtarvel {

namespace {

// Folds ASCII letters only; other bytes must match exactly, independent of the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The pieces are views into the given path, which must outlive them. There is at least one piece,
// even for an empty path.
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Includes the end position, so a trailing slash yields a final empty segment.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        parts.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

} // namespace

std::string RelationshipList::addNew(std::string_view target, std::string_view type,
                                     std::string_view mode) {
    std::string id = "rId" + std::to_string(items_.size() + 1);
    // An entry that already holds this id is overwritten, so the id stays unique.
    for (Relationship& item : items_) {
        if (equalsIgnoringCase(item.Id, id)) {
            item.Target = target;
            item.Type = type;
            item.TargetMode = mode;
            return id;
        }
    }
    items_.push_back(Relationship{id, std::string(type), std::string(target), std::string(mode)});
    return id;
}

// The first match wins, and a missing target is an error rather than an empty id.
const std::string& RelationshipList::getIdByTarget(std::string_view target) const {
    for (const Relationship& item : items_) {
        if (equalsIgnoringCase(item.Target, target))
            return item.Id;
    }
    throw XlsxError("The " + std::string(target) + " is not registered");
}

void RelationshipList::convertToRelativePaths(std::string_view root) {
    for (Relationship& item : items_) {
        if (item.TargetMode == "External")
            continue;
        std::string_view target = item.Target;
        // Left in place, the slash would give an empty first segment that matches no folder of the
        // root.
        if (!target.empty() && target.front() == '/')
            target.remove_prefix(1);
        item.Target = relativePath(target, root);
    }
}

std::string RelationshipList::relativePath(std::string_view target, std::string_view root) {
    // Folders of the root: "xl/worksheets/" gives {"xl", "worksheets"}.
    std::vector<std::string_view> rootFolders = segments(root);
    // Whatever follows the last slash is a file name or empty, not a folder.
    rootFolders.pop_back();
    const std::vector<std::string_view> targetParts = segments(target);

    std::size_t common = 0;
    // The second condition keeps the target's file name out of the shared folders. For
    // "xl/styles.xml" from "xl/worksheets/", one folder is shared and one is left to climb, giving
    // "../styles.xml".
    while (common < rootFolders.size() && common + 1 < targetParts.size() &&
           equalsIgnoringCase(rootFolders[common], targetParts[common]))
        ++common;

    std::string result;
    for (std::size_t i = common; i < rootFolders.size(); ++i)
        result += "../";
    for (std::size_t i = common; i < targetParts.size(); ++i) {
        if (i > common)
            result += '/';
        result += targetParts[i];
    }
    return result;
}

} // namespace wtarvel
