#pragma once
#include "data/Connection.h"

#include <QDate>
#include <QString>

// The deletions of the product, worker, operation and operation-kind lists.
// Each takes the connection and typed values, is one call of the database's
// function for it (one transaction, one round trip) and throws on failure;
// the list windows ask the user and tell the outcome.
// The database refuses to delete an object with entries in a closed month
// (SQLSTATE TB001, "Удаление невозможно: есть записи за закрытый месяц
// ноябрь 2026."); the windows ask DeleteRefusal first so that the user is
// told before any question.
namespace ListDeletes {

// The objects whose deletion a closed month holds.
enum class Reference { Worker, Product, Operation, OperationKind, NomenclatureGroup };

// Why the object may not be deleted, as the database words it; empty when
// it may.
QString DeleteRefusal(Connection &conn, Reference what, qint64 id);

// What hangs on a product: its journal entries dated on or after a bound,
// and its operations (with their rates).
struct ProductLinks {
    qint64 entries = 0;
    qint64 operations = 0;
};
// One query.
ProductLinks CountProductLinks(Connection &conn, int product, const QDate &entriesFrom);

// Deletes the product (accounts_dep.product_remove) in one transaction, with
// its operations when withOperations and with all its journal entries when
// withEntries (the journal's triggers keep the timesheet days they leave in
// step): all of it or, on any refusal, nothing.
void DeleteProduct(Connection &conn, int product, bool withOperations, bool withEntries);

// Deletes a worker (accounts_dep.person).
void DeleteWorker(Connection &conn, int worker);

// Deletes an operation kind (accounts_dep.vid_oper).
void DeleteOperationKind(Connection &conn, int kind);

} // namespace ListDeletes
