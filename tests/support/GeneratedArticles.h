#pragma once

#include <QString>

namespace wtarvel::test {

// SQL that adds `count` generated articles to an existing articol table, made
// by the server itself (a million rows in seconds, no client round trips).
// They look like a large shop's: names of 25 to 60 characters from some sixty
// products, twelve brands and ten sizes, each ending in its own code
// " (G0000001)"; labels of 40 to 110 characters, half on several lines; six
// units; EAN-13 barcodes with their check digits, NULL in one row of ten,
// with a wrong check digit in one row of 200,000 and the code of the third
// row before in another; 48 groups, NULL in one row of twenty; one row of
// twenty-five discontinued. The same count always gives the same rows.
QString generatedArticlesSql(int count);

// A condition true for exactly the generated articles.
QString generatedArticlesCondition();

} // namespace wtarvel::test
