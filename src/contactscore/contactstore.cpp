#include "contactscore/contactstore.h"

#include "store/recordtable.h"
#include "store/recordwrite.h"
#include "store/tdm.h"

namespace {

const QString kTable = QStringLiteral("TRUBRICA");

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
    return {c.id,        c.name,      c.address, c.town,   c.province, c.postCode,
            c.workPhone, c.homePhone, c.fax,     c.mobile, c.mobile2,  c.email1,
            c.email2,    c.messenger, c.extra,   c.web,    c.type};
}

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

std::optional<QVariantList> rowOf(const std::optional<Contact> &c)
{
    return c ? std::optional<QVariantList>(rowOf(*c)) : std::nullopt;
}

} // namespace

ContactStore::ContactStore(TDM &dm, RecordWrite *write) : m_dm(dm), m_write(write) {}

Contact ContactStore::fromColumns(const QVariantMap &columns)
{
    QVariantList row;
    for (const QString &name : table().names())
        row << columns.value(name);
    return valueOf(row);
}

std::optional<Contact> ContactStore::load(int id) const
{
    Transaction &tr = m_write ? m_write->transaction() : *m_dm.TSTRubrica;
    const std::optional<QVariantList> row = table().load(tr, id);
    return row ? std::optional<Contact>(valueOf(*row)) : std::nullopt;
}

Contact ContactStore::save(const Contact &value, const std::optional<Contact> &asRead)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTRubrica);
    Contact saved = value;
    const bool isNew = saved.id == 0;
    if (isNew) {
        saved.id = write.nextId(kTable);
        table().insert(write.transaction(), rowOf(saved));
    } else {
        table().update(write.transaction(), rowOf(saved), rowOf(asRead));
    }
    write.note({kTable, isNew ? RecordChange::Kind::Added : RecordChange::Kind::Changed, saved.id});
    if (own)
        own->commit();
    return saved;
}

void ContactStore::remove(int id, const std::optional<Contact> &asRead)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTRubrica);
    table().remove(write.transaction(), id, rowOf(asRead));
    write.note({kTable, RecordChange::Kind::Removed, id});
    if (own)
        own->commit();
}
