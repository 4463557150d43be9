/*
 * Turns a due date into a stored payment after asking the user. It works out what is left to pay,
 * builds a proposed entry, describes it in a question and hands it to payDueDate, with
 * confirmOverpayment as the question for an excess. A refusal gives back an empty QVariant, while
 * a lost connection is thrown on to the caller.
 */
#include "journal/paymententry.h"

#include "formats/formats.h"
#include "journalcore/journalentry.h"
#include "paymentscore/duedatepayments.h"
#include "paymentscore/paymentproposal.h"
#include "store/dberror.h"
#include "store/recordwrite.h"
#include "store/tdm.h"

namespace PaymentEntry {

bool confirmOverpayment(Money paid, Money rest)
{
    return DM->Conferma(QStringLiteral("Il pagamento di %1 supera quanto resta da pagare della "
                                       "scadenza (%2). Registrarlo comunque?")
                            .arg(Formats::money(paid), Formats::money(rest)));
}

QVariant open(const DueDate &dueDate, QWidget *parent)
{
    Q_UNUSED(parent)
    Money rest;
    {
        // The block ends the RecordWrite before any question opens, so it is not held while the
        // user decides.
        RecordWrite look(*DM, *DM->TSGenerico);
        rest = DueDatePayments(*DM, look).restOf(dueDate);
    }
    // A due date with no amount, or a zero one, counts as having nothing left, which leads to the
    // notice below instead of a payment.
    if (!dueDate.amount || dueDate.amount->isZero())
        rest = Money();
    const JournalEntry proposal =
        PaymentProposal::entryFor(*DM, dueDate, rest, QDate::currentDate());
    if (rest.isZero()) {
        DM->Notifica(QStringLiteral("La scadenza non ha un importo da pagare: %1.")
                         .arg(DueDatePayments::nameOf(dueDate)));
        return {};
    }
    const QString where = proposal.bank.isEmpty()
                              ? QStringLiteral("Uscite Cassa")
                              : QStringLiteral("Uscite Banca, %1").arg(proposal.bank);
    if (!DM->Conferma(QStringLiteral("Registrare in Prima Nota il pagamento di %1 (%2) del %3 "
                                     "per \"%4\"?")
                          .arg(Formats::money(rest), where, Formats::date(proposal.date),
                               proposal.operation)))
        return {};
    try {
        const JournalEntry stored = payDueDate(*DM, dueDate, proposal, confirmOverpayment);
        // Reached only once payDueDate has returned, so a refused payment leaves nothing
        // remembered. It takes the stored entry, not the proposal.
        PaymentProposal::rememberFrom(*DM, stored);
        return QVariant::fromValue(stored);
    } catch (const ConnectionLostError &) {
        throw;
    } catch (const DbError &e) {
        // Refused (completed or deleted since, the closed period, another user first):
        // nothing was written.
        DM->Notifica(e.message());
        return {};
    }
}

} // namespace PaymentEntry
