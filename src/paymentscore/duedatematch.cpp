/*
 * Finds the open due dates a bank movement may settle, in two stages. openDueDates() reads the
 * candidates from the archive with what is left of each; best() then works on that list in memory,
 * so one reading serves many movements. An amount equal to the cent is the condition, while
 * counterpart and document number only add points. For the latter, documentNumbers() takes the
 * numbers out of a due date's description and standsIn() looks for each in the movement's text.
 */
#include "paymentscore/duedatematch.h"

#include "store/query.h"
#include "store/tdm.h"

#include <QRegularExpression>

namespace DueDateMatch {

QStringList documentNumbers(const QString &description)
{
    // A word after "n.", "nr", "num." or "fattura", holding a digit.
    static const QRegularExpression numbered(
        QStringLiteral("(?:\\bn\\.?|\\bnr\\.?|\\bnum(?:ero)?\\.?|\\bfatt(?:ura)?\\.?)\\s*"
                       "(?:n\\.?\\s*)?([A-Za-z0-9/\\-_.]*[0-9][A-Za-z0-9/\\-_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    auto it = numbered.globalMatch(description);
    while (it.hasNext()) {
        QString n = it.next().captured(1);
        while (n.endsWith(QLatin1Char('.')))
            n.chop(1);
        // A number named twice is kept once, in the order of first appearance.
        if (!n.isEmpty() && !out.contains(n))
            out << n;
    }
    return out;
}

namespace {

// Only letters and digits count as part of the word, so "15" does stand in "2026/15". The number
// is escaped because it may hold characters, such as a dot, that mean something in a pattern.
bool standsIn(const QString &number, const QString &text)
{
    // Whole: "15" is not found in "2015" nor in "150".
    const QRegularExpression word(
        QStringLiteral("(?<![A-Za-z0-9])%1(?![A-Za-z0-9])").arg(QRegularExpression::escape(number)),
        QRegularExpression::CaseInsensitiveOption);
    return word.match(text).hasMatch();
}

} // namespace

QVector<Candidate> openDueDates(TDM &dm)
{
    // The sum is null for a due date nobody has paid yet and reads as 0, which leaves the whole
    // amount as the rest.
    Query q(*dm.TSGenerico,
            QStringLiteral("SELECT S.ID, S.DATA, S.DESCRIZIONE, S.CONTROPARTE, S.IMPORTO, "
                           "(SELECT SUM(P.IMPORTO) FROM TPAGAMENTI P WHERE P.SCADENZA = S.ID) "
                           "FROM TSCADENZE S WHERE S.ID <> 0 AND COALESCE(S.COMPLETATO, 0) <> 1 "
                           "AND S.IMPORTO > 0 ORDER BY S.DATA, S.ID"));
    q.execute();
    QVector<Candidate> out;
    while (q.next()) {
        Candidate c;
        c.dueDate.id = q.value(0).toInt();
        c.dueDate.date = q.value(1).toDate();
        c.dueDate.description = q.value(2).toString();
        c.dueDate.counterpart = q.value(3).toString();
        c.dueDate.amount = Money::fromDouble(q.value(4).toDouble());
        // IMPORTO is single precision: what is due is in cents.
        c.rest = c.dueDate.amount->roundedToCents() -
                 Money::fromDouble(q.value(5).toDouble()).roundedToCents();
        if (!c.rest.isNegative() && !c.rest.isZero())
            out << c;
    }
    return out;
}

QVector<Candidate> best(const QVector<Candidate> &open, Money amount, const QString &counterpart,
                        const QString &text)
{
    // The rest of a candidate is above 0, so a movement of -84.20 is compared as 84.20.
    if (amount.isNegative())
        amount = -amount;
    amount = amount.roundedToCents();
    QVector<Candidate> found;
    int top = 0;
    // Taken by copy: the points go on the copy, and the caller's list stays as it was for the next
    // movement.
    for (Candidate c : open) {
        if (c.rest != amount)
            continue;
        if (!counterpart.isEmpty() &&
            c.dueDate.counterpart.compare(counterpart, Qt::CaseInsensitive) == 0)
            c.score += 2;
        for (const QString &n : documentNumbers(c.dueDate.description))
            if (standsIn(n, text)) {
                // One point however many numbers are found, so that a number never weighs as much
                // as the counterpart.
                c.score += 1;
                break;
            }
        // An equal amount alone scores 0 and is no match. With scores 1, 3, 2, 3 in turn, the 1 is
        // cleared by the first 3, the 2 is dropped and the second 3 joins: two results.
        if (c.score == 0 || c.score < top)
            continue;
        if (c.score > top) {
            top = c.score;
            found.clear();
        }
        found << c;
    }
    return found;
}

} // namespace DueDateMatch
