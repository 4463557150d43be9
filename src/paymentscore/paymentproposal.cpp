/*
 * Prepares the journal entry that would pay a due date, and remembers how the user pays.
 * entryFor() only fills an entry in memory, with a category looked up in the archive and the bank
 * given by lastBank(); rememberFrom() sets that bank from an entry that has paid.
 */
#include "paymentscore/paymentproposal.h"

#include "store/query.h"
#include "store/settings.h"
#include "store/tdm.h"

namespace {

const QString kBankKey = QStringLiteral("Pagamenti/Banca");

// TPNOTA.DESCRIZIONE's width.
constexpr int kOperationWidth = 255;

} // namespace

namespace PaymentProposal {

QString lastBank(TDM &dm)
{
    return dm.settings().value(kBankKey).toString();
}

void rememberFrom(TDM &dm, const JournalEntry &paid)
{
    const bool bank = !paid.bankOut.isZero() || !paid.bankIn.isZero();
    // A payment in cash stores an empty name, so the next proposal goes back to the cash.
    dm.settings().setValue(kBankKey, bank ? paid.bank : QString());
}

JournalEntry entryFor(TDM &dm, const DueDate &d, Money rest, const QDate &today)
{
    JournalEntry e;
    e.date = d.date.isValid() && d.date < today ? d.date : today;
    e.counterpart = d.counterpart;
    e.operation = d.description.simplified().left(kOperationWidth);
    // Stays null both without a counterpart and when the counterpart has no entry with a category;
    // either way the predefined one is read next.
    QVariant category;
    if (!d.counterpart.isEmpty())
        category = Query::scalar(*dm.TSGenerico,
                                 QStringLiteral("SELECT FIRST 1 GRUPPO FROM TPNOTA WHERE "
                                                "CONTROPARTE = ? AND GRUPPO IS NOT NULL AND "
                                                "ID <> 0 ORDER BY DATA DESC, ID DESC"),
                                 {d.counterpart});
    if (category.isNull())
        category =
            Query::scalar(*dm.TSGenerico, QStringLiteral("SELECT FIRST 1 TDESCRIZIONI FROM TDEF"));
    e.category = category.toString();
    e.bank = lastBank(dm);
    if (e.bank.isEmpty())
        e.cashOut = rest;
    else
        e.bankOut = rest;
    return e;
}

} // namespace PaymentProposal
