/*
 * Pairs the rows of a statement preview with open due dates, and later settles those pairs as the
 * entries are written. The proposal leaves a due date's ID and name in the preview row. The import
 * step gets such an ID with the stored entry, loads the due date afresh and passes both to
 * DueDatePayments.
 */
#include "journal/statementsettling.h"

#include "duedatescore/duedatestore.h"
#include "formats/formats.h"
#include "paymentscore/duedatematch.h"
#include "paymentscore/duedatepayments.h"
#include "paymentscore/paymentrefused.h"
#include "statements/importpreview.h"
#include "store/recordwrite.h"
#include "store/tdm.h"

#include <QSet>

#include <algorithm>

namespace StatementSettling {

// Rows are served in order, so an earlier row has first claim on a due date.
void propose(ImportPreview &preview)
{
    QSet<int> taken;
    const QVector<DueDateMatch::Candidate> open = DueDateMatch::openDueDates(*DM);
    for (int i = 0; i < preview.size(); ++i) {
        const ImportRow &row = preview.row(i);
        // Cleared before the tests below, so a row they skip keeps no earlier proposal; ID 0 means
        // none.
        preview.setSettles(i, 0, {});
        if (open.isEmpty() || !row.tickable() || row.movement.cents == 0)
            continue;
        QVector<DueDateMatch::Candidate> found = DueDateMatch::best(
            open, Money::fromCents(row.movement.cents), row.counterpart, row.movement.text);
        // The open list is read once and never shrinks, so due dates given to earlier rows are
        // dropped here. With two equal matches, one already taken, the other remains alone and is
        // chosen without a question.
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const DueDateMatch::Candidate &c) {
                                       return taken.contains(c.dueDate.id);
                                   }),
                    found.end());
        // Points into `found`, which must stay unchanged until the row is done.
        const DueDateMatch::Candidate *chosen = found.size() == 1 ? &found[0] : nullptr;
        // Two equal matches: the user says which, if either.
        for (int c = 0; !chosen && c < found.size(); ++c)
            if (DM->Conferma(QStringLiteral("Il movimento del %1 di %2 (\"%3\") può saldare più "
                                            "scadenze. Saldare la scadenza %4?")
                                 .arg(Formats::date(row.movement.booking),
                                      Formats::money(Money::fromCents(row.movement.cents)),
                                      row.movement.text.left(60),
                                      DueDatePayments::nameOf(found[c].dueDate))))
                chosen = &found[c];
        if (!chosen)
            continue;
        taken.insert(chosen->dueDate.id);
        preview.setSettles(i, chosen->dueDate.id, DueDatePayments::nameOf(chosen->dueDate));
        // The entry is the due date's payment: its counterpart, unless one was proposed.
        if (row.counterpart.isEmpty())
            preview.setCounterpart(i, chosen->dueDate.counterpart);
    }
}

StatementImport::SettleStep step()
{
    return [](RecordWrite &write, int dueDate, const JournalEntry &stored) {
        // Empty when the due date has gone since the proposal; the throw then comes before any
        // settling.
        const std::optional<DueDate> now = DueDateStore(*DM, &write).load(dueDate);
        if (!now)
            throw PaymentRefused(QStringLiteral("una scadenza da saldare è stata eliminata; "
                                                "rileggere il file."));
        // The amounts matched when the file was read; the rest is checked again here.
        DueDatePayments(*DM, write).settle(*now, stored);
    };
}

} // namespace StatementSettling
