#pragma once

#include "contactscore/contact.h"
#include "duedatescore/duedate.h"

#include <QString>

#include <memory>
#include <optional>

class ContactStore;
class DueDateStore;
class Query;
class RecordWrite;
class TDM;

// The contacts and due dates an invoice import writes and takes back: through their
// one writers (ContactStore, DueDateStore), inside the import's RecordWrite, so that
// they and the invoice tables' rows are committed together.
namespace ScheduleWrites {

class Writer final
{
public:
    Writer(TDM &dm, RecordWrite &write);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Each gives the row back as stored, with its ID. Throws DbError.
    Contact addContact(const Contact &contact);
    DueDate addDueDate(const DueDate &dueDate);
    // The contact named exactly so, ignoring case; 0 when none.
    int contactByName(const QString &name);
    QString contactName(int id);

    std::optional<DueDate> dueDate(int id) const;
    std::optional<Contact> contact(int id) const;
    // Each refuses (RowConflictError) a row changed since it was read as `asRead`.
    void removeDueDate(const DueDate &asRead);
    void removeContact(const Contact &asRead);

private:
    RecordWrite &m_write;
    std::unique_ptr<ContactStore> m_contacts;
    std::unique_ptr<DueDateStore> m_dueDates;
    std::unique_ptr<Query> m_byName;
};

// What a row holds, as a short text any later change alters; from the row as stored
// (what the writers give back) or as read again.
QString fingerprint(const DueDate &dueDate);
QString fingerprint(const Contact &contact);

} // namespace ScheduleWrites
