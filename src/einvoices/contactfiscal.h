#pragma once

#include <QString>

#include <optional>

class Transaction;

// A contact's fiscal data, kept in TRUBRICAFISCALE beside its TRUBRICA row (same ID).
struct ContactFiscal
{
    QString vatNumber; // "IT01234567890", as the invoices give it
    QString taxCode;
    QString pec;
    QString recipientCode; // seven characters, the exchange system's address

    bool isEmpty() const
    {
        return vatNumber.isEmpty() && taxCode.isEmpty() && pec.isEmpty() && recipientCode.isEmpty();
    }
    bool operator==(const ContactFiscal &o) const
    {
        return vatNumber == o.vatNumber && taxCode == o.taxCode && pec == o.pec &&
               recipientCode == o.recipientCode;
    }
};

// The one writer of TRUBRICAFISCALE, and its reads. Every call runs in the caller's
// transaction. Throws DbError.
namespace ContactFiscalStore {

// A VAT number as compared and kept: upper case, without blanks, points or dashes.
QString normalise(const QString &code);

std::optional<ContactFiscal> read(Transaction &tr, int contactId);
// Writes the contact's row; an empty value removes it.
void write(Transaction &tr, int contactId, const ContactFiscal &fiscal);
void remove(Transaction &tr, int contactId);
// The contact with this VAT number, else with this tax code (either may be empty).
std::optional<int> find(Transaction &tr, const QString &vatNumber, const QString &taxCode);

} // namespace ContactFiscalStore
