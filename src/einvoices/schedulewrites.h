#pragma once

#include <QDate>
#include <QString>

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

// The IDs of the rows written in one transaction: the highest + 1 of an embedded
// archive sees none of them before the commit, so it is asked once and followed.
class Ids final
{
public:
    explicit Ids(TDM &dm) : m_dm(dm) {}
    int next(const QString &table);

private:
    TDM &m_dm;
    int m_contact = 0;
    int m_dueDate = 0;
};

// Each returns the row's ID. Throws DbError.
int addContact(Transaction &tr, Ids &ids, const NewContact &contact);
int addDueDate(Transaction &tr, Ids &ids, const NewDueDate &dueDate);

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

// The contact named exactly so, ignoring case; 0 when none.
int contactByName(Transaction &tr, const QString &name);
QString contactName(Transaction &tr, int id);

} // namespace ScheduleWrites
