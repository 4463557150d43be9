#include "journalcore/registerfilter.h"

#include <QStringList>

#include <tuple>

namespace {

// "Contains" without regard to case: the engine folds both sides with UPPER in the
// connection's character set, so "è" in the text meets "È" in the column.
QString pattern(const QString &text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

} // namespace

RegisterFilter::Condition RegisterFilter::build(const QString &datePart,
                                                const QVariantList &dateParams) const
{
    Condition c;
    QStringList parts{QStringLiteral("ID <> 0")};
    if (!datePart.isEmpty()) {
        parts << datePart;
        c.params << dateParams;
    }
    const std::pair<const char *, const QString *> texts[] = {{"BANCA", &bank},
                                                              {"DESCRIZIONE", &operation},
                                                              {"CONTROPARTE", &counterpart},
                                                              {"GRUPPO", &category}};
    for (const auto &[column, text] : texts) {
        if (text->isEmpty())
            continue;
        parts << QStringLiteral("upper(%1) LIKE upper(?)").arg(QLatin1String(column));
        c.params << pattern(*text);
    }
    if (scope == Scope::CashOnly)
        parts << QStringLiteral("(CASSAAVERE > 0 OR CASSADARE > 0 OR FUORICASSA > 0)");
    else if (scope == Scope::BankOnly)
        parts << QStringLiteral("(BANCAAVERE > 0 OR BANCADARE > 0)");
    c.sql = parts.join(QStringLiteral(" AND "));
    return c;
}

RegisterFilter::Condition RegisterFilter::rowCondition() const
{
    return build(QStringLiteral("DATA >= ? AND DATA <= ?"), {periodStart, periodEnd});
}

RegisterFilter::Condition RegisterFilter::openingCondition() const
{
    return build(QStringLiteral("DATA <= ?"), {openingBound()});
}

RegisterFilter::Condition RegisterFilter::memberCondition() const
{
    return build({}, {});
}

RegisterFilter::Condition RegisterFilter::openingStatement(Opening which) const
{
    Condition c;
    switch (which) {
    case Opening::Cash:
        c.sql = QStringLiteral("SELECT SUM(CassaAvere) AS CassaAvere, SUM(CassaDare) AS "
                               "CassaDare from tpnota where Data <= ");
        break;
    case Opening::Bank:
        c.sql = QStringLiteral("SELECT SUM(BancaAvere) AS BancaAvere, SUM(BancaDare) AS "
                               "BancaDare from tpnota where Data <= ");
        break;
    case Opening::OffCash:
        c.sql = QStringLiteral("SELECT SUM(FuoriCassa) AS FuoriCassa from tpnota where Data <= ");
        break;
    }
    c.sql += QLatin1Char('?');
    c.params << openingBound();
    auto add = [&c](const QString &text, const char *fragment) {
        if (text.isEmpty())
            return;
        c.sql += QLatin1String(fragment);
        c.params << pattern(text);
    };
    add(bank, " AND upper(Banca) LIKE upper(?)");
    add(operation, which == Opening::OffCash ? " AND upper(DESCRIZIONE) LIKE upper(?)"
                                             : " AND upper(descrizione) LIKE upper(?)");
    add(counterpart, " AND upper(CONTROPARTE) LIKE upper(?)");
    add(category, " AND upper(GRUPPO) LIKE upper(?)");
    if (scope == Scope::CashOnly)
        c.sql += QStringLiteral(" AND (CASSAAVERE > 0 OR CASSADARE > 0 OR FUORICASSA > 0)");
    else if (scope == Scope::BankOnly)
        c.sql += QStringLiteral(" AND (BANCAAVERE > 0 OR BANCADARE > 0)");
    return c;
}

bool RegisterFilter::sameMembers(const RegisterFilter &other) const
{
    const auto members = [](const RegisterFilter &f) {
        return std::tie(f.bank, f.operation, f.counterpart, f.category, f.scope);
    };
    return members(*this) == members(other);
}

std::pair<QDate, QDate> RegisterFilter::monthPeriod(int month, int year)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    return {first, QDate(year, month, first.daysInMonth())};
}
