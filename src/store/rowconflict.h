#pragma once

#include "store/dberror.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

// The Italian words for a row another user changed or deleted while this program held
// it: "Il movimento è stato modificato da un altro utente: 03/05/2026 Affitto.", with
// the row's own words (date and operation, name, description) after the colon.
namespace RowConflict {

QString text(const QString &table, RowConflictError::Kind kind, const QStringList &columns,
             const QVector<QVariant> &values);
// The question that offers the other user's version instead of the one typed.
QString reloadQuestion(const QString &table);

} // namespace RowConflict
