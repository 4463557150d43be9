#pragma once

#include <QString>

class Transaction;
struct EInvoiceParty;

// The archive's own business: its VAT number, set once in the import window and kept
// in TFATTUREAZIENDA, tells a received invoice (the business is the buyer) from an
// issued one (the business is the seller). This is the table's one writer.
namespace OwnBusiness {

QString vatNumber(Transaction &tr);
// Throws DbError.
void setVatNumber(Transaction &tr, const QString &vatNumber);

// True when the party is the business of `own` ("01234567890" or "IT01234567890"): by
// its VAT number, or by its tax code, which for most companies is the same number.
bool isParty(const QString &own, const EInvoiceParty &party);

// True when the text can be a VAT number: an Italian one, eleven digits with or
// without "IT", or two letters of another country and up to 28 letters and digits.
bool isValidVatNumber(const QString &text);

} // namespace OwnBusiness
