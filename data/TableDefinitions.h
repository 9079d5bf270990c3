#pragma once

#include "data/TableDef.h"

#include <QStringList>
#include <vector>

namespace wtarvel {

// The tables the tool reads, with every column it expects: the contract
// between the tool and both databases. A table may have more columns; these
// must exist with a compatible type.

// Registry database "tez_mob": the companies (statement dsTezMobil).
const TableDef& mFirmaTable();
// Company database: operators (dsEmitent).
const TableDef& emitentTable();
// Company database: applications the company allows (dsAplicatieMob).
const TableDef& aplicatieMobTable();
// Company database: applications granted to operators (dsAplicatieMobEmitent).
const TableDef& aplicatieMobEmitentTable();
// Company database: the company's own profile, one row (dsEu).
const TableDef& euTable();
// Company database: the articles (dsArticole): the columns it selects, those
// of articleColumns(), plus "discontinued", which it only filters on
// (declared false).
const TableDef& articolTable();

// All six, in the order above.
const std::vector<const TableDef*>& tableDefinitions();

// The article query's text (dsArticole), one line an item; its declared
// fields are articolTable()'s declared columns.
const QStringList& dsArticoleSql();

} // namespace wtarvel
