/*
 * Gives the invoice import one object through which it adds, finds, reads and removes contacts and
 * due dates. Both stores and the name query work within the RecordWrite passed in, so nothing here
 * commits by itself. The fingerprints reduce a row to a hash, so that two readings of it can be
 * compared later.
 */
#include "einvoices/schedulewrites.h"

#include "contactscore/contactstore.h"
#include "duedatescore/duedatestore.h"
#include "store/query.h"
#include "store/recordwrite.h"

#include <QCryptographicHash>

namespace ScheduleWrites {

namespace {

QString sha1(const QStringList &parts)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

} // namespace

// The Writer keeps a reference to `write`, which must therefore outlive it.
Writer::Writer(TDM &dm, RecordWrite &write)
    : m_write(write), m_contacts(std::make_unique<ContactStore>(dm, &write)),
      m_dueDates(std::make_unique<DueDateStore>(dm, &write))
{
}

// Defined here because the header only forward-declares the stores and Query, and unique_ptr needs
// the complete types to delete them.
Writer::~Writer() = default;

Contact Writer::addContact(const Contact &contact)
{
    return m_contacts->save(contact);
}

DueDate Writer::addDueDate(const DueDate &dueDate)
{
    return m_dueDates->save(dueDate);
}

int Writer::contactByName(const QString &name)
{
    // Prepared on the first call and run again with a new name on later ones. Among contacts of
    // the same name the lowest ID wins.
    if (!m_byName)
        m_byName = std::make_unique<Query>(
            m_write.transaction(),
            QStringLiteral("SELECT FIRST 1 ID FROM TRUBRICA WHERE UPPER(DENOMINAZIONE) = UPPER(?) "
                           "ORDER BY ID"));
    m_byName->bind(0, name);
    m_byName->execute();
    return m_byName->next() ? m_byName->value(0).toInt() : 0;
}

QString Writer::contactName(int id)
{
    const std::optional<Contact> c = m_contacts->load(id);
    return c ? c->name : QString();
}

std::optional<DueDate> Writer::dueDate(int id) const
{
    return m_dueDates->load(id);
}

std::optional<Contact> Writer::contact(int id) const
{
    return m_contacts->load(id);
}

void Writer::removeDueDate(const DueDate &asRead)
{
    m_dueDates->remove(asRead.id, asRead);
}

void Writer::removeContact(const Contact &asRead)
{
    m_contacts->remove(asRead.id, asRead);
}

QString fingerprint(const DueDate &d)
{
    // "-" for no amount differs from "0" for an amount of zero, so setting a missing amount to
    // zero alters the hash. The ID is not part of it.
    return sha1({d.description, d.counterpart, d.date.toString(Qt::ISODate),
                 QString::number(d.completed ? 1 : 0),
                 d.amount ? QString::number(d.amount->micros()) : QStringLiteral("-")});
}

QString fingerprint(const Contact &c)
{
    // Empty fields still leave their separator, so moving a number from `mobile` to `mobile2`
    // alters the hash. Adding or reordering fields would make unchanged rows differ from
    // fingerprints taken before.
    return sha1({c.type, c.name, c.address, c.town, c.province, c.postCode, c.workPhone,
                 c.homePhone, c.fax, c.mobile, c.mobile2, c.email1, c.email2, c.messenger, c.web,
                 c.extra});
}

} // namespace ScheduleWrites
