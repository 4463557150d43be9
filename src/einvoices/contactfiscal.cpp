/*
 * Keeps one row of fiscal data per contact, under the contact's own ID, and finds a contact by its
 * codes. Codes pass through normalise both when written and when searched, so "it 012-345" and
 * "IT012345" are the same code. A write deletes and inserts in the caller's transaction, so it
 * lasts only if the caller commits.
 */
#include "einvoices/contactfiscal.h"

#include "store/query.h"

namespace ContactFiscalStore {

namespace {

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

QString normalise(const QString &code)
{
    QString out;
    for (const QChar c : code) {
        if (c.isLetterOrNumber())
            out += c.toUpper();
    }
    return out;
}

std::optional<ContactFiscal> read(Transaction &tr, int contactId)
{
    Query q(tr, QStringLiteral("SELECT PARTITAIVA, CODICEFISCALE, PEC, CODICEDESTINATARIO FROM "
                               "TRUBRICAFISCALE WHERE ID = ?"));
    q.bind(0, contactId);
    q.execute();
    if (!q.next())
        return std::nullopt;
    return ContactFiscal{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         q.value(3).toString()};
}

void remove(Transaction &tr, int contactId)
{
    Query::run(tr, QStringLiteral("DELETE FROM TRUBRICAFISCALE WHERE ID = ?"), {contactId});
}

void write(Transaction &tr, int contactId, const ContactFiscal &fiscal)
{
    // Done first in both cases: an empty value then leaves no row, and the insert cannot meet the
    // old row with the same ID.
    remove(tr, contactId);
    if (fiscal.isEmpty())
        return;
    // Codes are normalised before the cut, so separators take no room. The PEC is only trimmed:
    // normalise would strip its "@" and points.
    Query::run(tr,
               QStringLiteral("INSERT INTO TRUBRICAFISCALE (ID, PARTITAIVA, CODICEFISCALE, PEC, "
                              "CODICEDESTINATARIO) VALUES (?, ?, ?, ?, ?)"),
               {contactId, textOrNull(normalise(fiscal.vatNumber).left(30)),
                textOrNull(normalise(fiscal.taxCode).left(16)), textOrNull(fiscal.pec.trimmed()),
                textOrNull(normalise(fiscal.recipientCode).left(7))});
}

std::optional<int> find(Transaction &tr, const QString &vatNumber, const QString &taxCode)
{
    const QString vat = normalise(vatNumber);
    const QString tax = normalise(taxCode);
    // The VAT number first: a business's tax code may be another's VAT code.
    for (const auto &[column, value] : {std::pair{QStringLiteral("PARTITAIVA"), vat},
                                        std::pair{QStringLiteral("CODICEFISCALE"), tax}}) {
        // With both codes empty no query runs and nothing is found.
        if (value.isEmpty())
            continue;
        // The join skips fiscal rows without a contact; among contacts sharing a code the lowest
        // ID wins.
        const QVariant id = Query::scalar(
            tr,
            QStringLiteral("SELECT FIRST 1 f.ID FROM TRUBRICAFISCALE f JOIN TRUBRICA r ON r.ID = "
                           "f.ID WHERE f.%1 = ? ORDER BY f.ID")
                .arg(column),
            {value});
        if (id.isValid() && !id.isNull())
            return id.toInt();
    }
    return std::nullopt;
}

} // namespace ContactFiscalStore
