#include "contactsfilter.h"

#include "store/tableview.h"
#include "store/tdm.h"
#include "store/win1252.h"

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

// A text in capitals, for comparing without regard to case. STARTING WITH has no
// wildcards, so a typed "%" or "_" is matched as it is. UPPER folds accented letters
// too, but in the archive's own character set it fails on the whole statement as
// soon as one row holds a letter whose capital that set lacks ("ƒ"): in Unicode
// every capital exists.
QString folded(const QString &operand)
{
    return QStringLiteral("upper(CAST(%1 AS VARCHAR(255) CHARACTER SET UTF8))").arg(operand);
}

// The characters that stand for `ch` ignoring case: `ch` and every other character
// of the archive's set with the same capital.
QStringList casesOf(QChar ch)
{
    const QChar capital = ch.toUpper();
    QStringList cases{QString(ch)};
    for (int byte = 1; byte < 256; ++byte) {
        const char b = char(byte);
        const QString other = Win1252::decode(&b, 1);
        if (other.size() == 1 && other[0] != ch && other[0].toUpper() == capital)
            cases << other;
    }
    return cases;
}

// The beginnings, in every case, that a name beginning with `prefix` ignoring case
// must have: its first characters, as many as keep the spellings few.
QStringList spellingsOf(const QString &prefix)
{
    constexpr int kMaxSpellings = 8;
    QStringList spellings{QString()};
    for (QChar ch : prefix) {
        const QStringList cases = casesOf(ch);
        if (spellings.size() * cases.size() > kMaxSpellings)
            break;
        QStringList longer;
        for (const QString &s : spellings)
            for (const QString &c : cases)
                longer << s + c;
        spellings = longer;
    }
    return spellings;
}

// "(column STARTING WITH ? OR ...)" over the spellings of the text's beginning.
QString spelledStart(const QString &column, const QString &text, QVariantList &params)
{
    QStringList alternatives;
    for (const QString &spelling : spellingsOf(text)) {
        alternatives << column + QStringLiteral(" STARTING WITH ?");
        params << spelling;
    }
    return QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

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
        // The first characters in each of their cases narrow the rows by the index
        // on DENOMINAZIONE, so a prefix does not read the whole registry; the folded
        // comparison then decides.
        parts << spelledStart(QStringLiteral("DENOMINAZIONE"), m_letter, c.params);
        parts << folded(QStringLiteral("DENOMINAZIONE")) + QStringLiteral(" STARTING WITH ") +
                     folded(QStringLiteral("?"));
        c.params << m_letter;
    }
    if (m_digits)
        parts << kDigits;
    if (!type.isEmpty() && type != allTypes()) {
        // The plain comparison first, so that only the few rows it lets through are
        // folded.
        parts << spelledStart(QStringLiteral("TIPO"), type, c.params);
        parts << folded(QStringLiteral("TIPO")) + QStringLiteral(" = ") +
                     folded(QStringLiteral("?"));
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
