/*
 * Builds the Italian sentences shown to a user whose row was changed or deleted by someone else.
 * Both functions look the table up in one constant list, which gives the subject, its grammatical
 * gender and the columns that identify the row, so that article, participle and pronoun agree. A
 * table outside the list is worded as a generic feminine row. The archive is not read here: the
 * row's values come from the caller.
 */
#include "store/rowconflict.h"

#include <QDate>

namespace {

struct Noun
{
    const char *table;
    const char *noun;      // with its article
    bool feminine;         // "modificata", "eliminata"
    const char *fields[2]; // what names the row for the user
};

// The article and the flag must agree, since participle and pronoun follow the flag alone. A null
// second field is skipped by text().
const Noun kNouns[] = {
    {"TPNOTA", "Il movimento", false, {"DATA", "DESCRIZIONE"}},
    {"TRUBRICA", "La scheda", true, {"DENOMINAZIONE", nullptr}},
    {"TSCADENZE", "La scadenza", true, {"DATA", "DESCRIZIONE"}},
    {"TBANCHE", "La banca", true, {"BANCA", nullptr}},
    {"TDESCRIZIONI", "La categoria", true, {"DESCRIZIONE", nullptr}},
    {"TOPERAZIONI", "L'operazione", true, {"OPERAZIONE", nullptr}},
};

const Noun *nounOf(const QString &table)
{
    for (const Noun &n : kNouns)
        if (table.compare(QLatin1String(n.table), Qt::CaseInsensitive) == 0)
            return &n;
    return nullptr;
}

} // namespace

namespace RowConflict {

QString text(const QString &table, RowConflictError::Kind kind, const QStringList &columns,
             const QVector<QVariant> &values)
{
    const Noun *n = nounOf(table);
    const bool feminine = n ? n->feminine : true;
    QString subject = n ? QString::fromUtf8(n->noun) : QStringLiteral("La riga");
    QStringList words;
    if (n) {
        for (const char *field : n->fields) {
            if (!field)
                continue;
            // `columns` and `values` run in parallel, so the position found in one indexes the
            // other. A column the view does not select adds no words.
            const int at = int(columns.indexOf(QLatin1String(field), 0));
            const QVariant v = at >= 0 ? values.value(at) : QVariant();
            if (v.typeId() == QMetaType::QDate)
                words << v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
            else if (!v.isNull() && !v.toString().trimmed().isEmpty())
                words << v.toString().simplified().left(80);
        }
    }
    const QString done =
        kind == RowConflictError::Kind::Gone
            ? (feminine ? QStringLiteral("eliminata") : QStringLiteral("eliminato"))
            : (feminine ? QStringLiteral("modificata") : QStringLiteral("modificato"));
    const QString verb = feminine ? QStringLiteral("è stata") : QStringLiteral("è stato");
    // For TPNOTA and Gone this gives "Il movimento è stato eliminato da un altro utente".
    QString out = QStringLiteral("%1 %2 %3 da un altro utente").arg(subject, verb, done);
    if (!words.isEmpty())
        out += QStringLiteral(": ") + words.join(QLatin1Char(' '));
    return out + QLatin1Char('.');
}

QString reloadQuestion(const QString &table)
{
    const Noun *n = nounOf(table);
    const bool feminine = n ? n->feminine : true;
    return feminine ? QStringLiteral("Ricaricarla come l'altro utente l'ha salvata? Le modifiche "
                                     "scritte qui andranno perse.")
                    : QStringLiteral("Ricaricarlo come l'altro utente l'ha salvato? Le modifiche "
                                     "scritte qui andranno perse.");
}

} // namespace RowConflict
