/*
 * Works out what an item shows, as a pair of printable text and typed value. evaluate() takes the
 * raw value from the data row, a variable or the item's own text, and format() shapes it. Page
 * tokens are left standing by expand(), because page numbers are not known at that point;
 * fillPageTokens puts them in later, and hasPageTokens tells cheaply whether that may be needed.
 */
#include "reports/reportevaluator.h"

#include "formats/formats.h"

#include <QRegularExpression>

namespace {

// Takes the name without its square brackets: "[<Page#>]" arrives as "<Page#>".
bool isPageToken(QStringView name)
{
    return name.compare(u"Page#", Qt::CaseInsensitive) == 0 ||
           name.compare(u"<Page#>", Qt::CaseInsensitive) == 0 ||
           name.compare(u"TotalPages#", Qt::CaseInsensitive) == 0 ||
           name.compare(u"<TotalPages#>", Qt::CaseInsensitive) == 0;
}

double amountOf(const QVariant &value, bool *ok)
{
    // Strings go through Formats::parseAmount; other types use QVariant's own conversion. Either
    // way `ok` tells whether there was a number.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return Formats::parseAmount(text, ok);
    }
    return value.toDouble(ok);
}

} // namespace

ReportEvaluator::ReportEvaluator(const Report &report, const ReportLayout &layout)
    : m_report(report), m_layout(layout)
{
}

ItemValue ReportEvaluator::format(const QVariant &value, ValueFormat format, bool withText)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (format) {
    case ValueFormat::Money: {
        bool ok = false;
        const double v = amountOf(value, &ok);
        // What cannot be read as a number is shown as it came, and its text is the value too. This
        // holds even without withText.
        if (!ok)
            return {value.toString(), value.toString()};
        // Without withText the formatting is skipped and only the value is filled.
        if (!withText)
            return {QString(), Formats::roundCents(v)};
        return {Formats::money(v), Formats::roundCents(v)};
    }
    case ValueFormat::Integer: {
        bool ok = false;
        const double v = amountOf(value, &ok);
        if (!ok)
            return {value.toString(), value.toString()};
        // Rounded to the nearest whole number, 2.6 to 3, then handed on as a double like an
        // amount.
        const qlonglong whole = qRound64(v);
        if (!withText)
            return {QString(), double(whole)};
        return {QString::number(whole), double(whole)};
    }
    case ValueFormat::Date: {
        QDate d = value.typeId() == QMetaType::QDate       ? value.toDate()
                  : value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                                                           : Formats::parseDate(value.toString());
        if (!d.isValid())
            return {value.toString(), value.toString()};
        return {Formats::date(d), d};
    }
    case ValueFormat::Text:
        break;
    }
    // A date keeps its type and the date format even when the item asks for plain text.
    if (value.typeId() == QMetaType::QDate)
        return {Formats::date(value.toDate()), value};
    const QString text = value.toString();
    return {text, text};
}

ItemValue ReportEvaluator::evaluate(const ReportItem &item, int row, bool withText) const
{
    switch (item.kind) {
    case ReportItem::Kind::Field: {
        if (!m_layout.data)
            return {};
        // The column is looked up once per item and remembered by the item's address, a missing
        // one as -1. Items must therefore stay where they are while the evaluator is in use.
        auto found = m_columns.constFind(&item);
        if (found == m_columns.constEnd())
            found = m_columns.insert(&item, m_layout.data->columnIndex(item.text));
        // A field outside a data row, or with an unknown column, stays empty.
        if (*found < 0 || row < 0)
            return {};
        return format(m_layout.data->value(row, *found), item.format, withText);
    }
    case ReportItem::Kind::Variable:
        return format(m_report.variable(item.text), item.format, withText);
    case ReportItem::Kind::Text: {
        if (!item.text.contains(QLatin1Char('[')))
            return {item.text, item.text};
        const QString text = expand(item.text);
        return {text, text};
    }
    default:
        return {};
    }
}

QString ReportEvaluator::expand(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        // Without a complete pair of brackets the rest is copied as it is, a lone "[" included.
        if (open < 0 || close < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        // In "a[Name]b" open is 1 and close 6, so the name is the 4 characters from 2.
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        // "Date" is tested first and so hides a variable of that name. Page tokens and unknown
        // names are copied with their brackets.
        if (name.compare(u"Date", Qt::CaseInsensitive) == 0)
            out += Formats::date(m_report.printDate);
        else if (!isPageToken(name) && m_report.hasVariable(name.toString()))
            out += format(m_report.variable(name.toString()), ValueFormat::Text).text;
        else
            out += QStringView(text).mid(open, close - open + 1);
        // Goes on after the bracket in the source text, so brackets inside an inserted value are
        // not expanded again.
        i = close + 1;
    }
    return out;
}

bool ReportEvaluator::hasPageTokens(const QString &text)
{
    // A rough test: "Page #" passes too, and fillPageTokens then leaves it unchanged.
    return text.contains(QLatin1String("Page"), Qt::CaseInsensitive) &&
           text.contains(QLatin1Char('#'));
}

QString ReportEvaluator::fillPageTokens(const QString &text, int page, int total)
{
    // The bracket must stand right before "Page", so this does not match inside "[TotalPages#]".
    static const QRegularExpression page_(QStringLiteral("\\[<?Page#>?\\]"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression total_(QStringLiteral("\\[<?TotalPages#>?\\]"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // The number is printed as given, so a caller counting from 0 has to add one. Page 2 of 5
    // turns "[Page#]/[TotalPages#]" into "2/5".
    out.replace(page_, QString::number(page));
    // A count not known yet (the pages still being counted).
    out.replace(total_, total < 0 ? QStringLiteral("\u2026") : QString::number(total));
    return out;
}
