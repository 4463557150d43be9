// The letter filter's statement against the engine, for every character the archive
// can store: names beginning with the prefix ignoring case are kept, accented
// capitals folded, and only those; the narrowing by the first character's cases
// loses none; a stored letter without a capital in the archive's set ("ƒ") breaks
// nothing.

#include "contacts/contactsfilter.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/win1252.h"
#include "support/archivefixture.h"

namespace {

QList<int> ids(Transaction &tr, const QString &where, const QVariantList &params)
{
    Query q(tr, QStringLiteral("SELECT ID FROM TRUBRICA WHERE %1 ORDER BY ID").arg(where));
    q.bindAll(params);
    q.execute();
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// Begins with `prefix`, one character against one, ignoring case.
bool beginsWith(const QString &name, const QString &prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (name[i] != prefix[i] && name[i].toUpper() != prefix[i].toUpper())
            return false;
    return true;
}

} // namespace

class ContactsFilterTest : public ArchiveFixture
{
};

TEST_F(ContactsFilterTest, PrefixKeepsExactlyTheNamesBeginningWithItIgnoringCase)
{
    openSession();
    Transaction &tr = *dm->TSTRubrica;
    QStringList firsts;
    for (int byte = 1; byte < 256; ++byte) {
        if (QList<int>{0x81, 0x8D, 0x8F, 0x90, 0x9D}.contains(byte))
            continue; // no character: the archive refuses them
        const char b = char(byte);
        firsts << Win1252::decode(&b, 1);
    }
    QStringList names;
    {
        Query ins(tr, QStringLiteral("INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (?, ?)"));
        for (const QString &f : firsts)
            for (const QString &rest : {QStringLiteral("xa"), QStringLiteral("Xb")}) {
                names << f + rest;
                ins.bindAll({int(names.size()), names.last()});
                ins.execute();
            }
        tr.commit();
    }
    ContactsFilter &filter = ContactsFilter::of(*dm);
    int otherCase = 0;
    for (const QString &f : firsts) {
        for (const QString &prefix : {f, f + QStringLiteral("x")}) {
            filter.setLetterFilter(prefix);
            const ContactsFilter::Condition c = filter.condition(ContactsFilter::allTypes());
            QList<int> expected;
            for (int i = 0; i < names.size(); ++i)
                if (beginsWith(names[i], prefix))
                    expected << i + 1;
            EXPECT_EQ(ids(tr, c.sql, c.params), expected)
                << "prefix U+" << QString::number(prefix[0].unicode(), 16).toStdString();
            if (prefix.size() == 1 && expected.size() > 2)
                ++otherCase;
        }
    }
    EXPECT_GE(otherCase, 2 * 26 + 2 * 20); // A-Z and the accented letters, both ways
}
