#pragma once

#include <QDate>
#include <QString>

#include <memory>

class Query;

class TDM;
class Transaction;

// The rows of TRUBRICA and TSCADENZE an invoice import writes and takes back, in the
// caller's transaction: the one place the import reaches those two tables.
namespace ScheduleWrites {

struct NewContact
{
    QString name;
    QString address;
    QString town;
    QString postalCode;
    QString province;
    QString kind; // TIPO: "Fornitori" or "Clienti"
};

struct NewDueDate
{
    QDate date;
    QString description;
    QString counterpart;
    qint64 cents = 0;
};

// Writes the contacts and due dates of one import in `tr`, its statements prepared
// once. IDs: the highest + 1 of an embedded archive sees none of the rows written here
// before the commit, so it is asked once and followed.
class Writer final
{
public:
    Writer(TDM &dm, Transaction &tr);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Each returns the row's ID. Throws DbError.
    int addContact(const NewContact &contact);
    int addDueDate(const NewDueDate &dueDate);
    // The contact named exactly so, ignoring case; 0 when none.
    int contactByName(const QString &name);
    QString contactName(int id);

private:
    int nextId(const QString &table, int &last);

    TDM &m_dm;
    Transaction &m_tr;
    int m_lastContact = 0;
    int m_lastDueDate = 0;
    std::unique_ptr<Query> m_contact;
    std::unique_ptr<Query> m_dueDate;
    std::unique_ptr<Query> m_byName;
    std::unique_ptr<Query> m_name;
};

// What a due date's row holds, as a short text any later change alters; from the row
// as written or as read back (DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, IMPORTO).
QString dueDateFingerprint(const QString &description, const QString &counterpart,
                           const QDate &date, int completed, qint64 cents);
QString contactFingerprint(const NewContact &contact);

// The fingerprint of each row now, empty for a row no longer there.
QString dueDateFingerprintNow(Transaction &tr, int id);
QString contactFingerprintNow(Transaction &tr, int id);

void removeDueDate(Transaction &tr, int id);
void removeContact(Transaction &tr, int id);

} // namespace ScheduleWrites
