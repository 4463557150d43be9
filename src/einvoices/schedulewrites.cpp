#include "einvoices/schedulewrites.h"

#include "store/archiveconnection.h"
#include "store/query.h"
#include "store/tdm.h"

#include <QCryptographicHash>

#include <cmath>

namespace ScheduleWrites {

namespace {

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString sha1(const QStringList &parts)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

// IMPORTO is a FLOAT column: the cents it gives back are those of the float nearest
// the amount, which is what the fingerprint holds.
qint64 storedCents(double amount)
{
    return std::llround(double(float(amount)) * 100.0);
}

} // namespace

Writer::Writer(TDM &dm, Transaction &tr) : m_dm(dm), m_tr(tr) {}

Writer::~Writer() = default;

int Writer::nextId(const QString &table, int &last)
{
    // On a server the service hands out IDs other programs draw from too: asked for
    // every row, never less than one past this import's own last.
    if (last == 0 || m_dm.Database->isOnServer())
        last = std::max(last + 1, m_dm.ProssimoID(table));
    else
        ++last;
    return last;
}

int Writer::addContact(const NewContact &c)
{
    const int id = nextId(QStringLiteral("TRUBRICA"), m_lastContact);
    if (!m_contact)
        m_contact = std::make_unique<Query>(
            m_tr, QStringLiteral("INSERT INTO TRUBRICA (ID, DENOMINAZIONE, INDIRIZZO, CITTA, CAP, "
                                 "PROVINCIA, TIPO) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    m_contact->bindAll({id, c.name, textOrNull(c.address), textOrNull(c.town),
                        textOrNull(c.postalCode), textOrNull(c.province), c.kind});
    m_contact->execute();
    return id;
}

int Writer::addDueDate(const NewDueDate &d)
{
    const int id = nextId(QStringLiteral("TSCADENZE"), m_lastDueDate);
    if (!m_dueDate)
        m_dueDate = std::make_unique<Query>(
            m_tr, QStringLiteral("INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, DATA, "
                                 "COMPLETATO, IMPORTO) VALUES (?, ?, ?, ?, 0, ?)"));
    m_dueDate->bindAll({id, d.description, d.counterpart, d.date, double(d.cents) / 100.0});
    m_dueDate->execute();
    return id;
}

int Writer::contactByName(const QString &name)
{
    if (!m_byName)
        m_byName = std::make_unique<Query>(
            m_tr, QStringLiteral("SELECT FIRST 1 ID FROM TRUBRICA WHERE UPPER(DENOMINAZIONE) = "
                                 "UPPER(?) ORDER BY ID"));
    m_byName->bind(0, name);
    m_byName->execute();
    return m_byName->next() ? m_byName->value(0).toInt() : 0;
}

QString Writer::contactName(int id)
{
    if (!m_name)
        m_name = std::make_unique<Query>(
            m_tr, QStringLiteral("SELECT DENOMINAZIONE FROM TRUBRICA WHERE ID = ?"));
    m_name->bind(0, id);
    m_name->execute();
    return m_name->next() ? m_name->value(0).toString() : QString();
}

QString dueDateFingerprint(const QString &description, const QString &counterpart,
                           const QDate &date, int completed, qint64 cents)
{
    return sha1({description, counterpart, date.toString(Qt::ISODate), QString::number(completed),
                 QString::number(storedCents(double(cents) / 100.0))});
}

QString contactFingerprint(const NewContact &c)
{
    return sha1({c.name, c.address, c.town, c.postalCode, c.province, c.kind});
}

QString dueDateFingerprintNow(Transaction &tr, int id)
{
    Query q(tr, QStringLiteral("SELECT DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, IMPORTO FROM "
                               "TSCADENZE WHERE ID = ?"));
    q.bind(0, id);
    q.execute();
    if (!q.next())
        return {};
    return sha1({q.value(0).toString(), q.value(1).toString(),
                 q.value(2).toDate().toString(Qt::ISODate), QString::number(q.value(3).toInt()),
                 QString::number(std::llround(q.value(4).toDouble() * 100.0))});
}

QString contactFingerprintNow(Transaction &tr, int id)
{
    Query q(tr, QStringLiteral("SELECT DENOMINAZIONE, INDIRIZZO, CITTA, CAP, PROVINCIA, TIPO "
                               "FROM TRUBRICA WHERE ID = ?"));
    q.bind(0, id);
    q.execute();
    if (!q.next())
        return {};
    return contactFingerprint({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString(), q.value(4).toString(),
                               q.value(5).toString()});
}

void removeDueDate(Transaction &tr, int id)
{
    Query::run(tr, QStringLiteral("DELETE FROM TSCADENZE WHERE ID = ?"), {id});
}

void removeContact(Transaction &tr, int id)
{
    Query::run(tr, QStringLiteral("DELETE FROM TRUBRICA WHERE ID = ?"), {id});
}

} // namespace ScheduleWrites
