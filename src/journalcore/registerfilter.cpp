#include "journalcore/registerfilter.h"

#include "store/win1252.h"

#include <QStringList>

#include <tuple>

namespace {

// The journal's text columns hold at most this many characters.
constexpr int kColumnLength = 255;

// "Contains": the text between two "%", its own "%", "_" and "\" escaped so that
// they match themselves.
QString pattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

// A text no archive column can contain: a character Windows-1252 cannot hold, or
// more characters than a column has. It selects nothing, rather than failing.
bool matchesNothing(const QString &text)
{
    return text.size() > kColumnLength || !Win1252::canEncode(text);
}

// One "contains" condition, without regard to letter case. Both sides are folded
// through UTF8: UPPER in WIN1252 fails the whole statement on a letter whose
// capital WIN1252 lacks ("ƒ"), and UTF8 still folds "è" to "È".
QString containsSql(const char *column)
{
    return QStringLiteral("upper(CAST(%1 AS VARCHAR(%2) CHARACTER SET UTF8)) LIKE "
                          "upper(CAST(? AS VARCHAR(%3) CHARACTER SET UTF8)) ESCAPE '\\'")
        .arg(QLatin1String(column))
        .arg(kColumnLength)
        .arg(2 * kColumnLength + 2);
}

// Adds the condition of one member to `parts` and `params`; nothing for an empty text.
void addContains(const char *column, const QString &text, QStringList &parts, QVariantList &params)
{
    if (text.isEmpty())
        return;
    if (matchesNothing(text)) {
        parts << QStringLiteral("1 = 0");
        return;
    }
    parts << containsSql(column);
    params << pattern(text);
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
    for (const auto &[column, text] : texts)
        addContains(column, *text, parts, c.params);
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
    // The members' conditions from the same builder as the rows'.
    QStringList parts;
    addContains("Banca", bank, parts, c.params);
    addContains(which == Opening::OffCash ? "DESCRIZIONE" : "descrizione", operation, parts,
                c.params);
    addContains("CONTROPARTE", counterpart, parts, c.params);
    addContains("GRUPPO", category, parts, c.params);
    for (const QString &part : std::as_const(parts))
        c.sql += QStringLiteral(" AND ") + part;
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
