#pragma once

#include "statements/statementmovement.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

class ImportPreview;
class TDM;
class Transaction;

// One movement of a statement as its import kept it, written into the journal or not.
struct ImportedMovement
{
    int line = 0; // its place in the file's readable movements, from 0
    QDate date;
    qint64 cents = 0; // signed: money into the account positive
    QString text;
    QString reference;
    QString key;     // the movement's key (TIMPORTATI.CHIAVE when it was written)
    int entryId = 0; // the journal entry an import wrote from it; 0 when none did
};

// A statement file as an import kept it: the balances it stated and every readable
// movement it held, so that the bank can be reconciled with it later.
struct ImportedStatement
{
    int importId = 0;
    QString bank;
    QString fileName;
    QDateTime when;
    std::optional<StatementBalance> opening;
    std::optional<StatementBalance> closing;
    QVector<ImportedMovement> movements;
};

// The writer and reader of TESTRATTI and TESTRATTIMOVIMENTI, called by the import.
namespace ImportedStatements {

// Keeps the preview's balances and readable movements under the import, in `tr`.
void write(Transaction &tr, int importId, const ImportPreview &preview);
// Forgets what the import kept, in `tr`.
void forget(Transaction &tr, int importId);
// The last import of the bank that kept its statement.
std::optional<ImportedStatement> last(Transaction &tr, const QString &bank);

} // namespace ImportedStatements
