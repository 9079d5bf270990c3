#pragma once

// The database of generated articles that the article benchmarks share, on
// the server scripts/bench starts.

#include <optional>
#include <string>

namespace wtarvel {
class Connection;
}

namespace wtarvel::bench {

extern const std::string articleDatabase;

// Makes the database unless it already holds that many generated articles.
void prepareArticleDatabase(int records);

struct ArticleBenchSize {
    int records = 1000000;
    int runs = 5;
};

// Reads "[records [runs]]" from a benchmark's command line and prepares the
// database for that many records; prints the usage and gives nothing when
// the arguments are wrong or there is no server.
std::optional<ArticleBenchSize> prepareArticleBench(int argc, char** argv);

// conTez as sign-in leaves it, pointed at the benchmark database.
void setUpConTez(Connection& conTez);

} // namespace wtarvel::bench
