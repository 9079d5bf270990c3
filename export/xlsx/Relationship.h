#pragma once

#include <string>

namespace wtarvel {

// One reference from a package part (or the package root) to another part or
// to an external target.
struct Relationship {
    std::string Id;
    std::string Type;
    std::string Target;
    std::string TargetMode; // empty, or "External"
};

} // namespace wtarvel
