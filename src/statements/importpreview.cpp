#include "importpreview.h"

#include "journalcore/closedperiod.h"
#include "statements/statementtext.h"
#include "store/namelists.h"
#include "store/query.h"
#include "store/tdm.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <cmath>

namespace {

// A day and a signed amount in cents, the way a hand-typed entry is recognised.
QString dayAmount(const QDate &day, qint64 cents)
{
    return day.toString(Qt::ISODate) + QLatin1Char('|') + QString::number(cents);
}

// Rounds rather than truncates: 1.15 times 100 is just under 115 as a double and would lose a
// cent.
qint64 centsOf(const QVariant &v)
{
    return v.isNull() ? 0 : std::llround(v.toDouble() * 100.0);
}

} // namespace

namespace {

QString sha1Key(const QString &bank, const QString &source)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((bank + QLatin1Char('\n') + source).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex());
}

} // namespace

QString ImportPreview::movementKey(const QString &bank, const StatementMovement &m, int occurrence)
{
    // Without a reference the form is the one archives already hold.
    if (m.reference.isEmpty())
        return sha1Key(bank, QStringLiteral("M|%1|%2|%3|%4")
                                 .arg(m.booking.toString(Qt::ISODate))
                                 .arg(m.cents)
                                 .arg(m.text)
                                 .arg(occurrence));
    return sha1Key(bank, QStringLiteral("D|%1|%2|%3|%4")
                             .arg(m.reference, m.booking.toString(Qt::ISODate))
                             .arg(m.cents)
                             .arg(occurrence));
}

QString ImportPreview::oldReferenceKey(const QString &bank, const QString &reference)
{
    return sha1Key(bank, QStringLiteral("R|") + reference);
}

void ImportPreview::build(const QString &bank, const QString &fileName, const StatementRead &read)
{
    m_bank = bank;
    m_fileName = fileName;
    m_format = read.format;
    m_rows.clear();
    m_rows.reserve(read.movements.size());
    QHash<QString, int> seen; // equal movements, counted
    for (const StatementMovement &m : read.movements) {
        ImportRow row;
        row.movement = m;
        row.cut = m.text.size() > kOperationWidth;
        row.operation = m.text.left(kOperationWidth).trimmed();
        if (m.readable()) {
            const QString equal = dayAmount(m.booking, m.cents) + QLatin1Char('|') +
                                  (m.reference.isEmpty() ? QStringLiteral("M|") + m.text
                                                         : QStringLiteral("R|") + m.reference);
            row.key = movementKey(bank, m, seen[equal]++);
            if (!m.reference.isEmpty())
                row.oldKey = oldReferenceKey(bank, m.reference);
        }
        m_rows << row;
    }
    m_defaultCategory =
        Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT FIRST 1 TDESCRIZIONI FROM TDEF"))
            .toString();
    markPresent();
    markClosed();
    propose();
    for (ImportRow &row : m_rows)
        row.ticked = row.tickable() && !row.probable;
}

void ImportPreview::markClosed()
{
    // The archive would refuse the whole import for one of them: left out, saying why.
    const QDate closed = ClosedPeriod(m_dm).closedUpTo();
    if (!closed.isValid())
        return;
    for (ImportRow &row : m_rows)
        if (row.movement.readable() && row.movement.booking <= closed)
            row.closedReason = QStringLiteral("periodo chiuso (fino al %1)")
                                   .arg(closed.toString(QStringLiteral("dd/MM/yyyy")));
}

void ImportPreview::markPresent()
{
    // The movements imported before, by key, with the day and amount of the entries
    // they became (empty for an entry deleted since).
    QHash<QString, QString> imported;
    QSet<qlonglong> importedIds;
    {
        Query q(*m_dm.TSGenerico,
                QStringLiteral("SELECT t.CHIAVE, p.DATA, p.BANCAAVERE, p.BANCADARE, t.ID FROM "
                               "TIMPORTATI t JOIN TIMPORTAZIONI i ON i.ID = t.IMPORTAZIONE "
                               "LEFT JOIN TPNOTA p ON p.ID = t.ID WHERE i.BANCA = ?"));
        q.bind(0, m_bank);
        q.execute();
        while (q.next()) {
            importedIds.insert(q.value(4).toLongLong());
            imported.insert(
                q.value(0).toString(),
                q.value(1).isNull()
                    ? QString()
                    : dayAmount(q.value(1).toDate(), centsOf(q.value(2)) - centsOf(q.value(3))));
        }
    }
    for (ImportRow &row : m_rows)
        if (!row.key.isEmpty() && imported.contains(row.key))
            row.present = true;
    // An earlier version keyed a movement by its reference alone, and so imported one
    // movement per reference. Each such key stands for one movement: the one of its
    // entry's day and amount, else (the entry changed or deleted since) the first
    // movement with the reference.
    for (const bool sameDayAndAmount : {true, false})
        for (ImportRow &row : m_rows) {
            if (row.present || row.oldKey.isEmpty())
                continue;
            const auto old = imported.constFind(row.oldKey);
            if (old == imported.constEnd())
                continue;
            if (!sameDayAndAmount || *old == dayAmount(row.movement.booking, row.movement.cents)) {
                row.present = true;
                imported.remove(row.oldKey);
            }
        }
    QDate first;
    QDate last;
    for (const ImportRow &row : m_rows)
        if (row.movement.readable() && !row.present) {
            if (!first.isValid() || row.movement.booking < first)
                first = row.movement.booking;
            if (!last.isValid() || row.movement.booking > last)
                last = row.movement.booking;
        }
    if (!first.isValid())
        return;
    // The bank's entries typed by hand over the file's days, each able to stand for
    // one movement. Imported entries are known by their keys, never by their day and
    // amount: two coffees of one day with their own references are two movements.
    QHash<QString, int> entries;
    {
        Query q(*m_dm.TSGenerico,
                QStringLiteral("SELECT DATA, BANCAAVERE, BANCADARE, ID FROM TPNOTA WHERE "
                               "BANCA = ? AND DATA BETWEEN ? AND ?"));
        q.bindAll({m_bank, first, last});
        q.execute();
        while (q.next()) {
            if (importedIds.contains(q.value(3).toLongLong()))
                continue;
            const qint64 in = centsOf(q.value(1));
            const qint64 out = centsOf(q.value(2));
            // An entry of both columns is its net amount.
            if (in == 0 && out == 0)
                continue;
            ++entries[dayAmount(q.value(0).toDate(), in - out)];
        }
    }
    for (ImportRow &row : m_rows) {
        if (row.present || !row.movement.readable())
            continue;
        auto it = entries.find(dayAmount(row.movement.booking, row.movement.cents));
        if (it != entries.end() && it.value() > 0) {
            --it.value();
            row.probable = true;
        }
    }
}

void ImportPreview::propose()
{
    // The bank's most recent entry for each operation text, in the form texts compare.
    QHash<QString, QPair<QString, QString>> byText;
    {
        Query q(*m_dm.TSGenerico,
                QStringLiteral("SELECT DESCRIZIONE, GRUPPO, CONTROPARTE FROM TPNOTA WHERE "
                               "BANCA = ? ORDER BY DATA DESC, ID DESC"));
        q.bind(0, m_bank);
        q.execute();
        while (q.next()) {
            const QString form = StatementText::matchForm(q.value(0).toString());
            if (!form.isEmpty() && !byText.contains(form))
                byText.insert(form, {q.value(1).toString(), q.value(2).toString()});
        }
    }
    // Contact names by their first word, longest first, to be found in the texts as
    // whole words.
    QHash<QString, QVector<QPair<QStringList, QString>>> byFirstWord;
    for (const QString &name : m_dm.Names->contacts()) {
        const QStringList words =
            StatementText::matchForm(name).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || (words.size() == 1 && words[0].size() < 4))
            continue; // a lone short word ("BAR") would be found everywhere
        byFirstWord[words[0]].append({words, name});
    }
    for (auto &list : byFirstWord)
        std::sort(list.begin(), list.end(),
                  [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });

    for (ImportRow &row : m_rows) {
        if (!row.movement.readable())
            continue;
        const auto found = byText.constFind(StatementText::matchForm(row.operation));
        if (found != byText.constEnd()) {
            row.category = found->first;
            row.counterpart = found->second;
        }
        if (!row.counterpart.isEmpty())
            continue;
        const QStringList words =
            StatementText::matchForm(row.movement.text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString best;
        int bestWords = 0;
        for (int w = 0; w < words.size(); ++w) {
            const auto it = byFirstWord.constFind(words[w]);
            if (it == byFirstWord.constEnd())
                continue;
            for (const auto &[nameWords, name] : *it) {
                if (int(nameWords.size()) <= bestWords || w + nameWords.size() > words.size())
                    continue;
                if (std::equal(nameWords.cbegin(), nameWords.cend(), words.cbegin() + w)) {
                    best = name;
                    bestWords = int(nameWords.size());
                    break;
                }
            }
        }
        row.counterpart = best;
    }
}

// Unticking works for any valid row, ticking only for one that tickable() accepts.
bool ImportPreview::setTicked(int i, bool ticked)
{
    if (i < 0 || i >= size() || (ticked && !m_rows[i].tickable()))
        return false;
    m_rows[i].ticked = ticked;
    return true;
}

void ImportPreview::setCategory(int i, const QString &category)
{
    if (i >= 0 && i < size())
        m_rows[i].category = category.trimmed();
}

void ImportPreview::setCounterpart(int i, const QString &counterpart)
{
    if (i >= 0 && i < size())
        m_rows[i].counterpart = counterpart.trimmed();
}

void ImportPreview::setSettles(int i, int dueDate, const QString &text)
{
    if (i < 0 || i >= size())
        return;
    m_rows[i].settles = dueDate;
    m_rows[i].settlesText = dueDate == 0 ? QString() : text;
}

void ImportPreview::markWritten()
{
    for (ImportRow &row : m_rows)
        if (row.ticked) {
            row.ticked = false;
            row.present = true;
            // Settled with its entry: nothing left to settle.
            row.settles = 0;
            row.settlesText.clear();
        }
}

int ImportPreview::tickedCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](auto &r) { return r.ticked; }));
}

int ImportPreview::presentCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](auto &r) { return r.present; }));
}

int ImportPreview::probableCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](auto &r) { return r.probable && !r.present; }));
}

int ImportPreview::unreadableCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](auto &r) { return !r.movement.readable(); }));
}

// Equal notes are given once, in the order first met.
QStringList ImportPreview::replacedCharacters() const
{
    QStringList all;
    for (const ImportRow &row : m_rows)
        for (const QString &note : row.movement.replaced)
            if (!all.contains(note))
                all << note;
    return all;
}
