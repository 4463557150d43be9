/*
 * Keeps the VAT number of the archive's own business in a single row, ID 1, and tells whether an
 * invoice party is that business. Numbers are normalised when stored and again when compared, so
 * isParty() also takes text that did not come from the table.
 */
#include "einvoices/ownbusiness.h"

#include "einvoices/contactfiscal.h"
#include "einvoices/einvoice.h"
#include "store/query.h"

#include <QRegularExpression>

namespace OwnBusiness {

QString vatNumber(Transaction &tr)
{
    return Query::scalar(tr, QStringLiteral("SELECT PARTITAIVA FROM TFATTUREAZIENDA WHERE ID = 1"))
        .toString();
}

void setVatNumber(Transaction &tr, const QString &vat)
{
    Query::run(tr, QStringLiteral("DELETE FROM TFATTUREAZIENDA WHERE ID = 1"));
    // 30 characters hold the longest number isValidVatNumber() accepts: two letters and 28 more.
    Query::run(tr, QStringLiteral("INSERT INTO TFATTUREAZIENDA (ID, PARTITAIVA) VALUES (1, ?)"),
               {ContactFiscalStore::normalise(vat).left(30)});
}

bool isParty(const QString &ownText, const EInvoiceParty &party)
{
    const QString own = ContactFiscalStore::normalise(ownText);
    // Without a number of our own, nobody matches.
    if (own.isEmpty())
        return false;
    const bool withCountry = own.size() > 2 && own[0].isLetter() && own[1].isLetter();
    if (!party.vatCode.isEmpty()) {
        if (withCountry ? own == party.vatNumber() : own == party.vatCode)
            return true;
    }
    // "IT01234567890" becomes "01234567890", so a tax code matches with or without the prefix.
    const QString bare = withCountry ? own.mid(2) : own;
    return !party.taxCode.isEmpty() && (party.taxCode == own || party.taxCode == bare);
}

bool isValidVatNumber(const QString &text)
{
    // An Italian number is eleven digits, with or without its "IT"; a foreign one
    // (IdCodice) up to 28 letters and digits after its country.
    static const QRegularExpression shape(
        QStringLiteral("^((IT)?[0-9]{11}|(?!IT)[A-Z]{2}[A-Z0-9]{2,28})$"));
    // The (?!IT) keeps a wrong Italian number, such as "IT123", from passing as a foreign one.
    return shape.match(ContactFiscalStore::normalise(text)).hasMatch();
}

} // namespace OwnBusiness
