#pragma once

// The database of generated articles that the article benchmarks share, on
// the server scripts/bench starts.

#include <string>

namespace wtarvel {
class Connection;
}

namespace wtarvel::bench {

extern const std::string articleDatabase;

// Makes the database unless it already holds that many generated articles.
void prepareArticleDatabase(int records);

// conTez as sign-in leaves it, pointed at the benchmark database.
void setUpConTez(Connection& conTez);

} // namespace wtarvel::bench
