/*
 * Translates between Contact values and rows of TRUBRICA, and leaves reading, writing and conflict
 * checks to RecordStore. A row travels as a plain list whose order is the column order given in
 * table(); both conversions rely on that order. Saving turns the value, and the state the caller
 * read, into lists, and turns the stored row back into a Contact.
 */
#include "contactscore/contactstore.h"

#include "store/recordstore.h"
#include "store/recordtable.h"
#include "store/tdm.h"

namespace {

const QString kTable = QStringLiteral("TRUBRICA");

// Built once, on the first call, and shared by every store. A column added or moved here needs the
// same change in rowOf() and valueOf(), or values end up in the wrong columns without a compile
// error.
const RecordTable &table()
{
    using K = RecordTable::Kind;
    static const RecordTable t(kTable, {{QStringLiteral("ID")},
                                        {QStringLiteral("DENOMINAZIONE"), K::Text},
                                        {QStringLiteral("INDIRIZZO"), K::Text},
                                        {QStringLiteral("CITTA"), K::Text},
                                        {QStringLiteral("PROVINCIA"), K::Text},
                                        {QStringLiteral("CAP"), K::Text},
                                        {QStringLiteral("TELLAVORO"), K::Text},
                                        {QStringLiteral("TELCASA"), K::Text},
                                        {QStringLiteral("FAX"), K::Text},
                                        {QStringLiteral("CEL1"), K::Text},
                                        {QStringLiteral("CEL2"), K::Text},
                                        {QStringLiteral("EMAIL1"), K::Text},
                                        {QStringLiteral("EMAIL2"), K::Text},
                                        {QStringLiteral("INSTANTMESSENGER"), K::Text},
                                        {QStringLiteral("EXTRA"), K::Blob},
                                        {QStringLiteral("WEB"), K::Text},
                                        {QStringLiteral("TIPO"), K::Text}});
    return t;
}

QVariantList rowOf(const Contact &c)
{
    // EXTRA stands before WEB and TIPO comes last, unlike the order of the members in Contact.
    return {c.id,        c.name,      c.address, c.town,   c.province, c.postCode,
            c.workPhone, c.homePhone, c.fax,     c.mobile, c.mobile2,  c.email1,
            c.email2,    c.messenger, c.extra,   c.web,    c.type};
}

// The ID is item 0, so texts[i] takes item i + 1: the name (i = 0) reads item 1, the type (i = 15)
// item 16. An item that is NULL or absent becomes an empty text, or 0 for the ID.
Contact valueOf(const QVariantList &row)
{
    Contact c;
    QString *const texts[] = {&c.name,      &c.address,   &c.town,      &c.province,
                              &c.postCode,  &c.workPhone, &c.homePhone, &c.fax,
                              &c.mobile,    &c.mobile2,   &c.email1,    &c.email2,
                              &c.messenger, &c.extra,     &c.web,       &c.type};
    c.id = row.value(0).toInt();
    for (int i = 0; i < int(std::size(texts)); ++i)
        *texts[i] = row.value(i + 1).toString();
    return c;
}

// Keeps "nothing was read" apart from an empty contact: no value stays no value.
std::optional<QVariantList> rowOf(const std::optional<Contact> &c)
{
    return c ? std::optional<QVariantList>(rowOf(*c)) : std::nullopt;
}

} // namespace

// Both are kept by reference or pointer and not owned, so they must outlive the store.
ContactStore::ContactStore(TDM &dm, RecordWrite *write) : m_dm(dm), m_write(write) {}

RecordStore ContactStore::records() const
{
    return RecordStore(m_dm, *m_dm.TSTRubrica, m_write, table());
}

Contact ContactStore::fromColumns(const QVariantMap &columns)
{
    return valueOf(RecordStore::rowOf(table(), columns));
}

std::optional<Contact> ContactStore::load(int id) const
{
    const std::optional<QVariantList> row = records().load(id);
    return row ? std::optional<Contact>(valueOf(*row)) : std::nullopt;
}

Contact ContactStore::save(const Contact &value, const std::optional<Contact> &asRead)
{
    // The result comes from the row RecordStore gives back, so a new contact returns with its ID;
    // the caller's own value is left unchanged.
    return valueOf(records().save(rowOf(value), rowOf(asRead)));
}

void ContactStore::remove(int id, const std::optional<Contact> &asRead)
{
    records().remove(id, rowOf(asRead));
}
