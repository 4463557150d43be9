/*
 * Makes changes to the history and closing rows detectable: a sealed row's IMPRONTA is a keyed
 * hash over its columns and the hash of the row before it, and one row of TSIGILLO records where
 * both chains end, under a hash of its own. unlock() comes first, since it turns the password into
 * the chain key in g_key that the hashing needs. check() then compares the archive with the seal
 * and, if nothing is wrong, seals the rows added since; extend() and sealClosings() carry the
 * chains on afterwards. recordBreak() keeps a break's text until acknowledge() accepts the rows as
 * they stand.
 */
#include "store/historyseal.h"

#include "crypto/archivekey.h"
#include "crypto/historymac.h"
#include "store/archivepassword.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/win1252.h"
#include "store/writeguard.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QVector>

#include <limits>
#include <optional>

namespace {

// The chain key of the archive open now, once the password opened it.
std::optional<HistoryMac::Key> g_key;
// Set by unlock() whatever its result, so a refused password differs from no attempt; lock()
// leaves it alone and forget() clears it.
bool g_tried = false;

// Hashed with the chain key into VERIFICA, which is how unlock() recognizes the right key. With
// another text here, seals already written would no longer open.
const QString kCheckText = QStringLiteral("TACCURO-STORICO");
// The lower bound of rowsOf() is exclusive and the upper one inclusive; check() also uses this
// value to mean that a round starts before the first row.
constexpr qint64 kBeforeAll = std::numeric_limits<qint64>::min();
constexpr qint64 kAfterAll = std::numeric_limits<qint64>::max();

// What differs between the two chains, so that reading, sealing and checking share the same
// functions.
struct Chain
{
    // Pasted into the SQL text together with the columns, not bound as a parameter, so both must
    // come from constants of the program.
    QString table;
    QString columns; // every column the hash covers, ID first
    QString what;    // as the messages name a row
};

// The column order is part of what is hashed: adding, dropping or moving a column makes the hashes
// already stored stop matching. ID must stay first because rowsOf() reads it from position 0.
const Chain kHistory{QStringLiteral("TSTORICO"),
                     ClosingSchema::historyColumns().join(QStringLiteral(", ")),
                     QStringLiteral("la riga %1 dello storico")};
// TRANSAZIONE is hashed like the rest, and is also what sealClosings() filters on to find the rows
// of its own transaction.
const Chain kClosings{QStringLiteral("TCHIUSURE"),
                      QStringLiteral("ID, AZIONE, DATA, PRECEDENTE, MOMENTO, UTENTE, UTENTESO, "
                                     "MACCHINA, INDIRIZZO, TRANSAZIONE"),
                      QStringLiteral("la riga %1 delle chiusure")};

// The row of TSIGILLO in memory. The hash in `seal` covers the fields listed in stateText(); salt,
// wrapped, check and pending stay outside it.
struct State
{
    bool present = false;
    // Salt and wrapped key are hex text: wrapped is the chain key XORed with the key derived from
    // password and salt, check is the hash of kCheckText.
    QString salt, wrapped, check;
    // ID of the last sealed row and number of sealed rows; they differ when IDs have gaps. An end
    // of 0 means nothing is sealed yet.
    qint64 historyEnd = 0, historyCount = 0;
    // Hash of the last sealed row, from which the next row is chained.
    QString historyLast;
    qint64 closingsEnd = 0, closingsCount = 0;
    QString closingsLast;
    QDate closing;
    // ID of the last older row checked in the current round, 0 when the next check starts a new
    // round.
    qint64 verified = 0;
    // Rows found altered and acknowledged: history IDs, closings' with a "C", "1,5,C2".
    QString altered;
    QString reopening; // the hash of the reopening password's verifier, empty: none
    QString seal;
    QString pending;
};

// One fixed spelling for each value, because the hash is taken over text: the same stored value
// must give the same characters at each reading, whatever the locale.
QString text(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("~");
    QString t;
    switch (v.typeId()) {
    case QMetaType::QDate:
        t = v.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::QDateTime:
        t = v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        break;
    case QMetaType::Double:
        // Seventeen significant digits tell any two different doubles apart, so a change in the
        // last bit still changes the hash.
        t = QString::number(v.toDouble(), 'g', 17);
        break;
    default:
        t = v.toString();
    }
    // Backslashes go first: a|b becomes a\|b, while in the other order the backslash just added
    // would be doubled. Escaping keeps the columns "a|b", "c" distinct from "a", "b|c" once they
    // are joined with bars.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    return t;
}

// The columns of the row `q` stands on, the hash left out (the last column).
std::string rowText(const Query &q)
{
    // The ID is among the parts, so a row's hash no longer fits if its content is moved under
    // another ID.
    QStringList parts;
    for (int i = 0; i + 1 < q.columnCount(); ++i)
        parts << text(q.value(i));
    return parts.join(QLatin1Char('|')).toStdString();
}

// With h1 = mac("\n" + row1), the next is h2 = mac(h1 + "\n" + row2). Removing row 2 leaves row 3
// to be checked against h1 instead of h2, and it fails. Needs g_key set: callers test it first.
std::string macOf(const QString &previous, const std::string &row)
{
    return HistoryMac::mac(*g_key, previous.toStdString() + '\n' + row);
}

// The fields and their order are fixed, since a seal already stored was computed over this exact
// text. Salt and wrapped key are left out, which lets rewrap() replace them without computing the
// seal again.
std::string stateText(const State &s)
{
    return QStringList{QString::number(s.historyEnd),
                       QString::number(s.historyCount),
                       s.historyLast,
                       QString::number(s.closingsEnd),
                       QString::number(s.closingsCount),
                       s.closingsLast,
                       text(s.closing),
                       QString::number(s.verified),
                       s.altered,
                       s.reopening}
        .join(QLatin1Char('|'))
        .toStdString();
}

// A missing row is no error: the state comes back with `present` false and zero counts. The column
// positions below follow the order of the SELECT, where RIAPERTURA comes last.
State readState(Transaction &tr)
{
    State s;
    Query q(tr, QStringLiteral("SELECT SALE, CHIAVE, VERIFICA, FINESTORICO, RIGHESTORICO, "
                               "ULTIMOSTORICO, FINECHIUSURE, RIGHECHIUSURE, ULTIMACHIUSURA, "
                               "DATACHIUSURA, VERIFICATO, ALTERATI, SIGILLO, ALTERAZIONE, "
                               "RIAPERTURA FROM TSIGILLO WHERE ID = 1"));
    q.execute();
    if (!q.next())
        return s;
    s.present = true;
    s.salt = q.value(0).toString();
    s.wrapped = q.value(1).toString();
    s.check = q.value(2).toString();
    s.historyEnd = q.value(3).toLongLong();
    s.historyCount = q.value(4).toLongLong();
    s.historyLast = q.value(5).toString();
    s.closingsEnd = q.value(6).toLongLong();
    s.closingsCount = q.value(7).toLongLong();
    s.closingsLast = q.value(8).toString();
    s.closing = q.value(9).toDate();
    s.verified = q.value(10).toLongLong();
    s.altered = q.value(11).toString();
    s.seal = q.value(12).toString();
    s.pending = q.value(13).toString();
    s.reopening = q.value(14).toString();
    return s;
}

// Computes the seal over the state as passed, so it must be the last step, after each field has
// its new value. It does not commit; the caller's transaction keeps the row hashes and the seal
// together.
void writeState(Transaction &tr, State &s)
{
    s.seal = QString::fromStdString(HistoryMac::mac(*g_key, stateText(s)));
    // Empty texts are stored as NULL and readState() turns NULL back into empty, so stateText()
    // gives the same text after the round trip.
    const auto orNull = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    // Inserts when there is no row with ID 1, as at the first opening or after acknowledge()
    // deleted it.
    Query::run(tr,
               QStringLiteral("UPDATE OR INSERT INTO TSIGILLO (ID, SALE, CHIAVE, VERIFICA, "
                              "FINESTORICO, RIGHESTORICO, ULTIMOSTORICO, FINECHIUSURE, "
                              "RIGHECHIUSURE, ULTIMACHIUSURA, DATACHIUSURA, VERIFICATO, "
                              "ALTERATI, SIGILLO, ALTERAZIONE, RIAPERTURA) VALUES (1, ?, ?, ?, ?, "
                              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) MATCHING (ID)"),
               {s.salt, s.wrapped, s.check, s.historyEnd, s.historyCount, orNull(s.historyLast),
                s.closingsEnd, s.closingsCount, orNull(s.closingsLast),
                s.closing.isValid() ? QVariant(s.closing) : QVariant(), s.verified,
                orNull(s.altered), s.seal, orNull(s.pending), orNull(s.reopening)});
}

// The reopening password's verifier as the archive holds it now, under the key.
QString reopeningHash(Transaction &tr)
{
    const QString verifier =
        Query::scalar(tr, QStringLiteral("SELECT RIAPERTURA FROM TCHIUSURA WHERE ID = 1"))
            .toString();
    // No verifier gives an empty text, so a password removed is seen as a difference from the
    // stored hash. The "R\n" in front keeps this input apart from a chain's, which starts with the
    // previous hash or a bare newline.
    return verifier.isEmpty()
               ? QString()
               : QString::fromStdString(HistoryMac::mac(*g_key, "R\n" + verifier.toStdString()));
}

QDate closingDate(Transaction &tr, bool *present = nullptr)
{
    // The placeholder 1800-01-01 stands for a NULL date, so `present` can tell a row without a
    // date from a missing row. Both return an invalid QDate.
    const QVariant row =
        Query::scalar(tr, QStringLiteral("SELECT COALESCE(DATA, CAST('1800-01-01' AS DATE)) "
                                         "FROM TCHIUSURA WHERE ID = 1"));
    if (present)
        *present = row.isValid();
    const QDate d = row.toDate();
    return d == QDate(1800, 1, 1) ? QDate() : d;
}

// The hash as saved, not computed again: check() resumes a round from it. If the row has gone it
// is empty, and the row after it fails its check.
QString stored(Transaction &tr, const Chain &c, qint64 id)
{
    return Query::scalar(tr, QStringLiteral("SELECT IMPRONTA FROM %1 WHERE ID = ?").arg(c.table),
                         {id})
        .toString();
}

// The hash of the row before `id`. IDs come from a generator and lie close together:
// looked for in a window that widens, so that the index on ID is read ascending, a
// few keys at a time.
QString before(Transaction &tr, const Chain &c, qint64 id)
{
    // The windows grow as 64, 4096, 262144 and so on up to 2^36. For ID 1000 the first one covers
    // 936 to 999.
    for (qint64 window = 64; window > 0 && window <= (qint64(1) << 40); window *= 64) {
        Query q(tr, QStringLiteral("SELECT IMPRONTA FROM %1 WHERE ID < ? AND ID >= ? ORDER BY ID")
                        .arg(c.table));
        // Near the smallest qint64 the subtraction would overflow; the bound then becomes `id`
        // itself, which selects nothing.
        q.bindAll({id, id > std::numeric_limits<qint64>::min() + window ? id - window : id});
        q.execute();
        QString last;
        bool any = false;
        // Read in ascending order, so the last row fetched is the nearest one below `id`.
        while (q.next()) {
            last = q.value(0).toString();
            any = true;
        }
        // Tested apart from the hash, because a row that exists without a hash also ends the
        // search.
        if (any)
            return last;
        // An empty window can be just a gap in the IDs. If no lower row exists at all, `id` is the
        // first of its chain and its previous hash is empty.
        if (!Query::scalar(tr, QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE ID < ?").arg(c.table),
                           {id})
                 .isValid())
            return {};
    }
    return {};
}

// `text` is made from the columns as they are now, `mac` is the hash stored with them, empty for a
// row never sealed. Comparing the two is the check.
struct Row
{
    qint64 id = 0;
    std::string text;
    QString mac;
};

// Rows of a chain after `after` and up to `upTo`, in order, with a
// condition of their own; reading stops once `stop` says so.
QVector<Row> rowsOf(Transaction &tr, const Chain &c, qint64 after, qint64 upTo,
                    const QString &condition = {}, const std::function<bool()> &stop = {})
{
    // IMPRONTA is selected last because rowText() drops the last column. The range excludes
    // `after`, so (4, 5] reads row 5 alone. A condition must begin with " AND".
    const QString sql = QStringLiteral("SELECT %1, IMPRONTA FROM %2 WHERE ID > ? AND ID <= ?")
                            .arg(c.columns, c.table) +
                        condition + QStringLiteral(" ORDER BY ID");
    const QVariantList params{after, upTo};
    Query q(tr, sql);
    q.bindAll(params);
    q.execute();
    QVector<Row> rows;
    // The stop is asked before each fetch, so the rows returned are an unbroken run from the start
    // of the range, possibly an empty one.
    while ((!stop || !stop()) && q.next())
        rows.append({q.value(0).toLongLong(), rowText(q), q.value(q.columnCount() - 1).toString()});
    return rows;
}

// Chains the rows given (none sealed yet) on from `last`; moves the end, count and
// last hash on.
void seal(Transaction &tr, const Chain &c, const QVector<Row> &rows, qint64 &end, qint64 &count,
          QString &last)
{
    // Rows must come in ascending ID order. From end 5 and count 5, rows 6 and 8 give end 8 and
    // count 7. The caller must then call writeState() in the same transaction: a hash beyond the
    // recorded end is reported by endProblems().
    for (const Row &r : rows) {
        const QString mac = QString::fromStdString(macOf(last, r.text));
        Query::run(tr, QStringLiteral("UPDATE %1 SET IMPRONTA = ? WHERE ID = ?").arg(c.table),
                   {mac, r.id});
        last = mac;
        end = r.id;
        ++count;
    }
}

// Starts with a space so that it can follow a message directly, and is empty if the row is gone.
// The names come from the row itself: they say who wrote it, not who changed it later.
QString who(Transaction &tr, const Chain &c, qint64 id)
{
    Query q(tr, QStringLiteral("SELECT MOMENTO, COALESCE(UTENTESO, UTENTE), MACCHINA FROM %1 "
                               "WHERE ID = ?")
                    .arg(c.table));
    q.bindAll({id});
    q.execute();
    if (!q.next())
        return {};
    QString t = QStringLiteral(" (scritta il %1 da %2")
                    .arg(q.value(0).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                         q.value(1).toString());
    if (!q.value(2).toString().isEmpty())
        t += QStringLiteral(" su ") + q.value(2).toString();
    return t + QLatin1Char(')');
}

// The history's end: its last sealed row as sealed, and after it only rows the
// program has not sealed yet (`fresh`).
QStringList endProblems(Transaction &tr, const State &s, const QVector<Row> &fresh)
{
    QStringList problems;
    if (s.historyEnd > 0) {
        // Compared twice: the stored hash with the one in the seal, which shows a replaced hash,
        // and the hash computed from the present columns, which shows changed content.
        const QVector<Row> last = rowsOf(tr, kHistory, s.historyEnd - 1, s.historyEnd);
        if (last.isEmpty() || last.first().id != s.historyEnd)
            problems << QStringLiteral("la riga %1 dello storico, l'ultima sigillata, è stata "
                                       "eliminata")
                            .arg(s.historyEnd);
        else if (!HistoryMac::same(last.first().mac.toStdString(), s.historyLast.toStdString()) ||
                 !HistoryMac::same(macOf(before(tr, kHistory, s.historyEnd), last.first().text),
                                   s.historyLast.toStdString()))
            problems << kHistory.what.arg(s.historyEnd) + QStringLiteral(" è stata modificata") +
                            who(tr, kHistory, s.historyEnd);
    }
    // Rows after the end should have no hash yet. One that has it is reported, because seal()
    // would simply overwrite it.
    for (const Row &r : fresh)
        if (!r.mac.isEmpty())
            problems << kHistory.what.arg(r.id) +
                            QStringLiteral(" porta un'impronta non scritta dal programma") +
                            who(tr, kHistory, r.id);
    return problems;
}

QString dayText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("nessuna");
}

QByteArray passwordBytes(const QString &password)
{
    // The key is derived from these bytes, so another encoding would give another key for a
    // password with accented letters.
    return Win1252::encode(password);
}

// The chain key opened with the key derived from the password: XOR.
HistoryMac::Key unwrap(const HistoryMac::Key &wrapped, const HistoryMac::Key &derived)
{
    // XOR undoes itself, so the same function also wraps the key in newSeal() and rewrap(): 5A ^
    // 33 = 69, and 69 ^ 33 = 5A.
    HistoryMac::Key k{};
    for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = wrapped[i] ^ derived[i];
    return k;
}

HistoryMac::Key derived(const QString &password, const HistoryMac::Salt &salt)
{
    QByteArray bytes = passwordBytes(password);
    HistoryMac::Key k =
        HistoryMac::derive(std::string_view(bytes.constData(), size_t(bytes.size())), salt);
    // The encoded password is cleared as soon as the key is derived, rather than left in freed
    // memory.
    ArchiveKey::wipe(bytes.data(), size_t(bytes.size()));
    return k;
}

// What other programs committed up to now, which a transaction started earlier
// would not see.
void freshSnapshot(Transaction &tr)
{
    // Work pending in the transaction is committed here, so this must not be called halfway
    // through a group of changes.
    if (tr.isActive())
        tr.commit();
    tr.start();
}

QString hex(const HistoryMac::Key &k)
{
    return QString::fromStdString(HistoryMac::toHex(k.data(), k.size()));
}

// A seal with a new random chain key, which becomes the session's, opened by
// `password`; nothing sealed yet.
State newSeal(const QString &password)
{
    // Sets g_key but writes nothing to the archive: the caller still has to seal the rows and call
    // writeState().
    HistoryMac::Key chainKey = HistoryMac::randomKey();
    g_key = chainKey;
    const HistoryMac::Salt salt = HistoryMac::randomSalt();
    State s;
    s.present = true;
    s.salt = QString::fromStdString(HistoryMac::toHex(salt.data(), salt.size()));
    s.wrapped = hex(unwrap(chainKey, derived(password, salt)));
    s.check = QString::fromStdString(HistoryMac::mac(chainKey, kCheckText.toStdString()));
    // g_key holds its own copy, so the local one is cleared.
    ArchiveKey::wipe(chainKey.data(), chainKey.size());
    return s;
}

} // namespace

bool HistorySeal::unlocked()
{
    return g_key.has_value();
}

bool HistorySeal::tried()
{
    return g_tried;
}

// Goes further than lock(): the attempt is forgotten too, so tried() is false again until the next
// unlock().
void HistorySeal::forget()
{
    lock();
    g_tried = false;
}

void HistorySeal::lock()
{
    // Cleared before the reset, which alone would leave the key's bytes in memory.
    if (g_key)
        ArchiveKey::wipe(g_key->data(), g_key->size());
    g_key.reset();
}

// True once the session has the chain key, from an existing seal or from a new one at the first
// opening. The old key is dropped first, so a refusal leaves none.
bool HistorySeal::unlock(const QString &password)
{
    lock();
    g_tried = true;
    Transaction &tr = *m_dm.TSDatabase;
    freshSnapshot(tr);
    State s = readState(tr);
    if (s.present) {
        HistoryMac::Salt salt{};
        HistoryMac::Key wrapped{};
        if (!HistoryMac::fromHex(s.salt.toStdString(), salt) ||
            !HistoryMac::fromHex(s.wrapped.toStdString(), wrapped))
            return false;
        // Any password unwraps to some key; only the comparison with VERIFICA tells whether it is
        // the right one.
        g_key = unwrap(wrapped, derived(password, salt));
        if (!HistoryMac::same(HistoryMac::mac(*g_key, kCheckText.toStdString()),
                              s.check.toStdString())) {
            lock();
            return false;
        }
        return true;
    }
    // A chain already sealed with a seal gone: not made again in silence, the check
    // says it and only the acknowledgement makes a new one.
    if (Query::scalar(tr, QStringLiteral("SELECT FIRST 1 1 FROM TSTORICO WHERE IMPRONTA IS NOT "
                                         "NULL"))
            .isValid() ||
        Query::scalar(tr, QStringLiteral("SELECT FIRST 1 1 FROM TCHIUSURE WHERE IMPRONTA IS NOT "
                                         "NULL"))
            .isValid())
        return false;
    // The first opening: a new key, and everything there is sealed as it stands.
    s = newSeal(password);
    WriteGuard write(tr);
    seal(tr, kHistory, rowsOf(tr, kHistory, kBeforeAll, kAfterAll), s.historyEnd, s.historyCount,
         s.historyLast);
    seal(tr, kClosings, rowsOf(tr, kClosings, kBeforeAll, kAfterAll), s.closingsEnd,
         s.closingsCount, s.closingsLast);
    // Date and reopening hash are taken before writeState(), whose seal covers them.
    s.closing = closingDate(tr);
    s.reopening = reopeningHash(tr);
    writeState(tr, s);
    write.commit();
    return true;
}

// Works in the caller's transaction without committing, so the new verifier and its hash take
// effect together. Call it after the verifier is written, because it reads it back from TCHIUSURA.
void HistorySeal::sealReopening(Transaction &tr)
{
    if (!g_key)
        return;
    State s = readState(tr);
    if (!s.present)
        return;
    s.reopening = reopeningHash(tr);
    writeState(tr, s);
}

// Only the wrapping changes. The chain key stays the same, so the row hashes, VERIFICA and the
// seal remain valid and no row has to be sealed again.
void HistorySeal::rewrap(const QString &newPassword)
{
    if (!g_key)
        return;
    Transaction &tr = *m_dm.TSDatabase;
    const HistoryMac::Salt salt = HistoryMac::randomSalt();
    WriteGuard write(tr);
    Query::run(tr, QStringLiteral("UPDATE TSIGILLO SET SALE = ?, CHIAVE = ? WHERE ID = 1"),
               {QString::fromStdString(HistoryMac::toHex(salt.data(), salt.size())),
                hex(unwrap(*g_key, derived(newPassword, salt)))});
    write.commit();
}

// An empty list means no break was found, and then the new rows are sealed too. The budget in
// milliseconds limits only the reading of older history rows; triggers, closings, dates and the
// chain's end are checked each time.
QStringList HistorySeal::check(int budgetMs)
{
    Transaction &tr = *m_dm.TSDatabase;
    freshSnapshot(tr);
    QStringList problems = ClosingSchema::triggerProblems(tr);
    State s = readState(tr);
    if (!s.present) {
        problems << QStringLiteral("il sigillo dello storico (tabella TSIGILLO) è stato "
                                   "eliminato");
        return problems;
    }
    if (!g_key)
        return problems << QStringLiteral("il sigillo dello storico non si apre con la "
                                          "password dell'archivio");
    // Before anything else is compared: the ends, counts and dates used below mean something only
    // if the seal over them holds.
    if (!HistoryMac::same(HistoryMac::mac(*g_key, stateText(s)), s.seal.toStdString()))
        return problems << QStringLiteral("il sigillo dello storico (tabella TSIGILLO) è "
                                          "stato modificato");
    QElapsedTimer clock;
    clock.start();
    const QSet<QString> altered = [&] {
        const QStringList ids = s.altered.split(QLatin1Char(','), Qt::SkipEmptyParts);
        return QSet<QString>(ids.cbegin(), ids.cend());
    }();
    // Rows sealed under a key lost with its seal, acknowledged: "~id" and "C~id".
    const auto floorOf = [&](const QString &prefix) {
        // With "~40" in the list the history floor is 40: rows up to 40 are not recomputed, and
        // row 41 is checked from row 40's stored hash. "C~40" does the same for the closings.
        qint64 floor = kBeforeAll;
        for (const QString &a : altered)
            if (a.startsWith(prefix + QLatin1Char('~')))
                floor = std::max(floor, a.mid(prefix.size() + 1).toLongLong());
        return floor;
    };
    const qint64 historyFloor = floorOf(QString());
    const qint64 closingsFloor = floorOf(QStringLiteral("C"));

    // The closings: few rows, all checked at every opening.
    {
        const QVector<Row> rows = rowsOf(tr, kClosings, kBeforeAll, kAfterAll);
        QString previous;
        qint64 count = 0;
        bool endFound = false;
        for (const Row &r : rows) {
            // sealClosings() moves the end in the transaction that writes a closing, so a row
            // beyond it was not sealed by the program. It is left out of the count.
            if (r.id > s.closingsEnd) {
                problems << QStringLiteral("la data di chiusura è stata cambiata fuori dal "
                                           "programma%1")
                                .arg(who(tr, kClosings, r.id));
                continue;
            }
            ++count;
            if (r.id > closingsFloor &&
                !HistoryMac::same(macOf(previous, r.text), r.mac.toStdString()) &&
                !altered.contains(QStringLiteral("C") + QString::number(r.id)))
                problems << kClosings.what.arg(r.id) + QStringLiteral(" è stata modificata");
            // The stored hash, not the computed one, goes on to the next row, so one altered row
            // is reported once instead of failing all those after it.
            previous = r.mac;
            endFound = endFound || r.id == s.closingsEnd;
        }
        // The count alone is not enough: with rows 1 and 3 sealed, deleting 3 and inserting 2
        // still leaves two rows, but the end is not found.
        if (count != s.closingsCount || (s.closingsEnd > 0 && !endFound))
            problems << QStringLiteral("%1 righe delle chiusure su %2 sono state eliminate")
                            .arg(std::max<qint64>(0, s.closingsCount - count))
                            .arg(s.closingsCount);
        // The current date is compared with the sealed one apart from the rows, since TCHIUSURA
        // can be changed without touching TCHIUSURE.
        bool present = false;
        const QDate now = closingDate(tr, &present);
        if (!present)
            problems << QStringLiteral("la tabella TCHIUSURA è stata svuotata (il periodo era "
                                       "chiuso fino al %1)")
                            .arg(dayText(s.closing));
        else if (!now.isValid() && s.closing.isValid())
            problems << QStringLiteral("la data di chiusura è stata tolta o la tabella "
                                       "TCHIUSURA svuotata (il periodo era chiuso fino al %1)")
                            .arg(dayText(s.closing));
        else if (now != s.closing)
            problems << QStringLiteral("la data di chiusura è stata spostata dal %1 al %2")
                            .arg(dayText(s.closing), dayText(now));
    }

    if (!HistoryMac::same(reopeningHash(tr).toStdString(), s.reopening.toStdString()))
        problems << QStringLiteral("la password di riapertura è stata cambiata o tolta fuori "
                                   "dal programma");

    // Read before the older rows and without a time limit, because these are the rows sealed at
    // the end if no problem turns up.
    const QVector<Row> fresh = rowsOf(tr, kHistory, s.historyEnd, kAfterAll);
    problems << endProblems(tr, s, fresh);

    // The older rows, a slice at each opening from where the last one stopped.
    {
        // From before the first row at the start of a round: a row forged with an ID
        // below every other is checked too.
        const qint64 from = s.verified == 0 || s.verified >= s.historyEnd ? kBeforeAll : s.verified;
        // Resuming after row 40, the first row read is checked against row 40's stored hash; a new
        // round starts from an empty one.
        QString previous = from == kBeforeAll ? QString() : stored(tr, kHistory, from);
        const QVector<Row> slice = rowsOf(tr, kHistory, from, s.historyEnd, {},
                                          [&] { return clock.elapsed() > budgetMs; });
        qint64 reached = from;
        for (const Row &r : slice) {
            if (r.id > historyFloor &&
                !HistoryMac::same(macOf(previous, r.text), r.mac.toStdString()) &&
                !altered.contains(QString::number(r.id)))
                problems << kHistory.what.arg(r.id) +
                                QStringLiteral(" è stata modificata, o quella prima di lei "
                                               "eliminata") +
                                who(tr, kHistory, r.id);
            previous = r.mac;
            reached = r.id;
        }
        // With the end at 100, a slice stopped after row 40 stores 40; one that reaches 100, or a
        // new round that read nothing, stores 0.
        s.verified = reached == kBeforeAll || reached >= s.historyEnd ? 0 : reached;
    }
    problems.removeDuplicates();
    // With a problem nothing is written: the new rows stay unsealed and `verified` does not
    // advance, so the next check covers the same slice and meets the break again.
    if (!problems.isEmpty())
        return problems;
    WriteGuard write(tr);
    seal(tr, kHistory, fresh, s.historyEnd, s.historyCount, s.historyLast);
    writeState(tr, s);
    write.commit();
    return problems;
}

// True only when rows were sealed. It checks the seal and the chain's end but not the older rows,
// which are left to check().
bool HistorySeal::extend()
{
    if (!g_key)
        return false;
    Transaction &tr = *m_dm.TSDatabase;
    freshSnapshot(tr);
    State s = readState(tr);
    if (!s.present ||
        !HistoryMac::same(HistoryMac::mac(*g_key, stateText(s)), s.seal.toStdString()))
        return false;
    const QVector<Row> fresh = rowsOf(tr, kHistory, s.historyEnd, kAfterAll);
    if (fresh.isEmpty() || !endProblems(tr, s, fresh).isEmpty())
        return false; // nothing new, or a break the next opening reports
    WriteGuard write(tr);
    seal(tr, kHistory, fresh, s.historyEnd, s.historyCount, s.historyLast);
    writeState(tr, s);
    write.commit();
    return true;
}

// Must run inside the transaction that wrote the closing, after TCHIUSURA has its new date and
// before the commit, so the closing and its seal are kept or undone together.
void HistorySeal::sealClosings(Transaction &tr)
{
    if (!g_key)
        return;
    State s = readState(tr);
    if (!s.present)
        return;
    // Only this transaction's own: a closing written behind the program's back stays
    // unsealed, and the next opening tells it.
    seal(tr, kClosings,
         rowsOf(tr, kClosings, s.closingsEnd, kAfterAll,
                QStringLiteral(" AND TRANSAZIONE = CURRENT_TRANSACTION")),
         s.closingsEnd, s.closingsCount, s.closingsLast);
    s.closing = closingDate(tr);
    writeState(tr, s);
}

// Empty when no break is recorded. An engine error is taken to mean that the table is gone, while
// a lost connection is passed on so that it is not mistaken for a deletion.
QString HistorySeal::pendingBreak() const
{
    try {
        return Query::scalar(*m_dm.TSGenerico,
                             QStringLiteral("SELECT ALTERAZIONE FROM TSIGILLO WHERE ID = 1"))
            .toString();
    } catch (const ConnectionLostError &) {
        throw;
    } catch (const DbError &) {
        return QStringLiteral("il sigillo dello storico (tabella TSIGILLO) è stato eliminato");
    }
}

QString HistorySeal::breakText(const QStringList &problems)
{
    return QStringLiteral("Lo storico dell'archivio è stato alterato: %1.")
        .arg(problems.join(QStringLiteral("; ")));
}

void HistorySeal::recordBreak(const QStringList &problems)
{
    if (problems.isEmpty())
        return;
    const QString said = breakText(problems);
    // The log comes first and lies outside the database, so an entry is attempted even if the
    // writes below fail.
    ErrorLog(m_dm.programFolder()).append(m_dm.archivePath(), said, QString());
    Transaction &tr = *m_dm.TSDatabase;
    try {
        WriteGuard write(tr);
        const QString before = Query::scalar(tr, QStringLiteral("SELECT ALTERAZIONE FROM "
                                                                "TSIGILLO WHERE ID = 1"))
                                   .toString();
        // Compared after the same cut to 4000 characters used when storing. A break already
        // recorded adds no second row to the history, though the log gets an entry each time.
        if (before == said.left(4000))
            return;
        // The row is inserted without a hash and stays beyond the sealed end until a later check,
        // extend() or acknowledge() seals it.
        Query::run(tr,
                   QStringLiteral("INSERT INTO TSTORICO (ID, AZIONE, MOMENTO, UTENTE, "
                                  "DESCRIZIONE, UTENTESO, MACCHINA) VALUES (NEXT VALUE FOR "
                                  "TSTORICO_ID, 'ALTERAZIONE', CURRENT_TIMESTAMP, CURRENT_USER, "
                                  "?, RDB$GET_CONTEXT('USER_SESSION', 'TACCURO_UTENTE'), "
                                  "RDB$GET_CONTEXT('USER_SESSION', 'TACCURO_MACCHINA'))"),
                   {said.left(255)});
        // Kept outside the seal's own hash: whoever clears it to hide the break does not
        // mend the chain, and the next opening finds the break again.
        Query::run(tr, QStringLiteral("UPDATE TSIGILLO SET ALTERAZIONE = ? WHERE ID = 1"),
                   {said.left(4000)});
        write.commit();
    } catch (const ConnectionLostError &) {
        throw;
    } catch (const DbError &) {
        // No seal table to keep it in: the log and the message at each opening say it.
    }
}

// Accepts the archive as it stands. Rows that no longer match are listed in ALTERATI instead of
// being given a new hash, so the trace of the change remains.
bool HistorySeal::acknowledge(const QString &password)
{
    if (!ArchivePassword(m_dm).check(password))
        return false;
    Transaction &tr = *m_dm.TSDatabase;
    State s = readState(tr);
    // An absent seal skips unlock(), which would otherwise treat an archive without any hashes as
    // a first opening and seal it there.
    const bool lostKey = !s.present || !unlock(password);
    if (lostKey) {
        // The seal itself is gone or altered: a new one over the archive as it is.
        lock();
        {
            WriteGuard write(tr);
            Query::run(tr, QStringLiteral("DELETE FROM TSIGILLO"));
            write.commit();
        }
        s = newSeal(password);
    }
    WriteGuard write(tr);
    // This row has no hash, so it is sealed below and, with its new generator ID, becomes the
    // chain's end. endProblems() does not consult the altered list, so an acknowledged row must
    // not remain the last one.
    Query::run(tr,
               QStringLiteral("INSERT INTO TSTORICO (ID, AZIONE, MOMENTO, UTENTE, DESCRIZIONE, "
                              "UTENTESO, MACCHINA) VALUES (NEXT VALUE FOR TSTORICO_ID, "
                              "'ALTERAZIONE NOTA', CURRENT_TIMESTAMP, CURRENT_USER, ?, "
                              "RDB$GET_CONTEXT('USER_SESSION', 'TACCURO_UTENTE'), "
                              "RDB$GET_CONTEXT('USER_SESSION', 'TACCURO_MACCHINA'))"),
               {s.pending.left(255)});
    // Every row as it is now: those whose hash no longer checks are named as altered
    // and not reported again; those never sealed are sealed.
    QStringList altered = s.altered.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Walks the whole chain and rebuilds end, count and last hash from zero. With rows 1 and 3
    // sealed and 2 not, row 2 is chained from row 1; row 3, chained from row 1 before, no longer
    // matches and is listed as altered.
    const auto resealChain = [&](const Chain &c, qint64 &end, qint64 &count, QString &last,
                                 const QString &prefix) {
        QString previous;
        QVector<Row> unsealed;
        qint64 lost = 0;
        count = 0;
        end = 0;
        last.clear();
        for (const Row &r : rowsOf(tr, c, kBeforeAll, kAfterAll)) {
            if (r.mac.isEmpty()) {
                unsealed.append(r);
                continue;
            }
            // A sealed row after unsealed ones: they are chained in before it.
            if (!unsealed.isEmpty()) {
                seal(tr, c, unsealed, end, count, previous);
                unsealed.clear();
            }
            // Under a new key the old hashes cannot be recomputed, so only the highest sealed ID
            // is kept; it becomes the floor that check() reads from "~id".
            if (lostKey)
                lost = r.id;
            else if (!HistoryMac::same(macOf(previous, r.text), r.mac.toStdString()))
                altered << prefix + QString::number(r.id);
            previous = r.mac;
            end = r.id;
            ++count;
        }
        // The unsealed rows left at the end, the note just inserted among them; `previous` moves
        // on to the last hash written.
        seal(tr, c, unsealed, end, count, previous);
        last = previous;
        if (lost != 0)
            altered << prefix + QLatin1Char('~') + QString::number(lost);
    };
    resealChain(kHistory, s.historyEnd, s.historyCount, s.historyLast, QString());
    resealChain(kClosings, s.closingsEnd, s.closingsCount, s.closingsLast, QStringLiteral("C"));
    altered.removeDuplicates();
    s.altered = altered.join(QLatin1Char(',')).left(4000);
    s.closing = closingDate(tr);
    s.reopening = reopeningHash(tr);
    // The next check starts a new round, so the whole chain is gone through again from its first
    // row.
    s.verified = 0;
    // With the text cleared, pendingBreak() returns empty again.
    s.pending.clear();
    writeState(tr, s);
    // The note, the row hashes and the new state are committed together, so the seal never records
    // an end that the rows do not have.
    write.commit();
    return true;
}
