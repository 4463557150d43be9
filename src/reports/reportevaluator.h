#pragma once

#include "reports/report.h"

#include <QHash>

// The value an item shows: its text as printed and, for the spreadsheet, the typed
// value behind it (a double for amounts and whole numbers, a QDate for dates).
struct ItemValue
{
    QString text;
    QVariant value;
};

// Reads fields, variables and text templates of one layout's items.
class ReportEvaluator
{
public:
    ReportEvaluator(const Report &report, const ReportLayout &layout);

    // `withText` false: amounts and whole numbers come without their printed text
    // (for the spreadsheet, which writes the number).
    ItemValue evaluate(const ReportItem &item, int row, bool withText = true) const;

    // "[Page#]", "[<Page#>]" and "[TotalPages#]" in any letter case.
    static bool hasPageTokens(const QString &text);
    static QString fillPageTokens(const QString &text, int page, int total);
    static ItemValue format(const QVariant &value, ValueFormat format, bool withText = true);

private:
    QString expand(const QString &text) const;

    const Report &m_report;
    const ReportLayout &m_layout;
    mutable QHash<const ReportItem *, int> m_columns;
};
