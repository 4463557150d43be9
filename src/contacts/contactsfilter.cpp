#include "contactsfilter.h"

#include "store/tableview.h"
#include "store/tdm.h"

#include <QStringList>

namespace {

const char *const kObjectName = "contactsFilter";

// A name that begins with a digit. A fixed text: the index on DENOMINAZIONE serves
// each LIKE with a constant prefix.
const QString kDigits = QStringLiteral(
    "(DENOMINAZIONE LIKE '1%' OR DENOMINAZIONE LIKE '2%' OR DENOMINAZIONE LIKE '3%' OR "
    "DENOMINAZIONE LIKE '4%' OR DENOMINAZIONE LIKE '5%' OR DENOMINAZIONE LIKE '6%' OR "
    "DENOMINAZIONE LIKE '7%' OR DENOMINAZIONE LIKE '8%' OR DENOMINAZIONE LIKE '9%' OR "
    "DENOMINAZIONE LIKE '0%')");

} // namespace

ContactsFilter &ContactsFilter::of(TDM &dm)
{
    auto *filter =
        dm.findChild<ContactsFilter *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly);
    if (!filter) {
        filter = new ContactsFilter(&dm);
        filter->setObjectName(QLatin1String(kObjectName));
    }
    return *filter;
}

ContactsFilter &ContactsFilter::current()
{
    Q_ASSERT(DM);
    return of(*DM);
}

ContactsFilter::Condition ContactsFilter::condition(const QString &type) const
{
    Condition c;
    QStringList parts{QStringLiteral("ID <> 0")};
    if (!m_letter.isEmpty()) {
        // STARTING WITH has no wildcards, so whatever was typed is matched as it is;
        // UPPER on both sides folds case in the archive's character set, accented
        // letters included.
        parts << QStringLiteral("upper(DENOMINAZIONE) STARTING WITH upper(?)");
        c.params << m_letter;
    }
    if (m_digits)
        parts << kDigits;
    if (!type.isEmpty() && type != allTypes()) {
        parts << QStringLiteral("upper(TIPO) = upper(?)");
        c.params << type;
    }
    c.sql = parts.join(QStringLiteral(" AND "));
    return c;
}

void ContactsFilter::apply(TableView &view, const QString &type)
{
    const Condition c = condition(type);
    m_digits = false; // holds for this application only, whatever happens to it
    view.setSelection(c.sql, c.params);
    if (view.isOpen())
        view.reopen();
    else
        view.open();
}
