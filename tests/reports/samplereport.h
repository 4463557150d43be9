/*
 * Builds a complete report with fixed content, so that tests can print or export it without an
 * archive. The rows come first, from a calculation that depends on the row count alone; the report
 * then lays out its bands over them in millimetres. The bands refer to columns and variables by
 * name, and the variables are filled in last, from the same rows. Dates are fixed too, so equal
 * arguments give equal reports.
 */
#pragma once

#include "reports/report.h"
#include "support/printers.h"

#include <QDate>
#include <QStringList>

#include <memory>

// A small register-like report over rows held in memory: a title, a page header
// with the column titles, one growing row per movement, a footer with the total
// and a page footer with "[Page#] di [TotalPages#]".
namespace Sample {

inline std::shared_ptr<TableDataSource> rows(int count)
{
    // The order of these columns is the order in which addRow() must get its values, and report()
    // reads the amount by its index, 2.
    auto data =
        std::make_shared<TableDataSource>(QStringList{"Data", "Descrizione", "Importo", "Saldo"});
    double balance = 0;
    for (int i = 0; i < count; ++i) {
        // The amounts run 1234.56, 11.25, 12.50 and so on, with balances 1234.56, 1245.81,
        // 1258.31.
        const double amount = i == 0 ? 1234.56 : 10.0 + i * 1.25;
        balance += amount;
        // Row 5 is the one whose text is too long for its column, so a report needs at least six
        // rows to show a growing row.
        const QString text = i == 5 ? QStringLiteral("Fornitore 5: una descrizione lunga che "
                                                     "va a capo più volte nella sua colonna, "
                                                     "giustificata, e fa crescere la riga")
                                    : QStringLiteral("Fornitore %1").arg(i);
        // Dates run from 1 to 28 March 2024 and then start over, so row 28 is dated 1 March again.
        data->addRow({QDate(2024, 3, 1).addDays(i % 28), text, amount, balance});
    }
    return data;
}

// `count` may be 0, which gives a report without data rows and a total of 0. An outline title is
// set only on request.
inline std::shared_ptr<Report> report(int count = 120, bool outline = false)
{
    auto r = std::make_shared<Report>();
    r->title = QStringLiteral("Registro di prova");
    r->printDate = QDate(2024, 4, 2);
    PageSetup page; // A4 portrait, 10 mm margins: 190 mm wide
    ReportLayout &l = r->addLayout(page);
    l.data = rows(count);
    if (outline)
        l.outlineTitle = QStringLiteral("Registro");
    TextStyle bold;
    bold.bold = true;
    bold.pointSize = 10;
    TextStyle title;
    title.family = QStringLiteral("Verdana");
    title.pointSize = 22;
    title.alignment = Qt::AlignHCenter | Qt::AlignTop;
    TextStyle money;
    money.alignment = Qt::AlignRight | Qt::AlignTop;
    TextStyle wrap;
    wrap.wrap = true;
    wrap.justify = true;
    using K = ReportBand::Kind;
    l.addBand(K::Title, 12)
        .add(ReportItem::textItem({0, 0, 190, 10}, QStringLiteral("Registro di prova"), title))
        .add(ReportItem::line({0, 11}, {190, 11}, 2));
    ReportBand &header = l.addBand(K::PageHeader, 8);
    TextStyle centred = bold;
    centred.alignment = Qt::AlignHCenter | Qt::AlignTop;
    centred.frame = true;
    centred.background = QColor(225, 223, 213);
    // The columns take 0-25, 26-126, 127-157 and 158-190 mm, with 1 mm between them. The data band
    // repeats these positions, so a change here has to be made there as well.
    header.add(ReportItem::textItem({0, 1, 25, 6}, QStringLiteral("Data"), centred))
        .add(ReportItem::textItem({26, 1, 100, 6}, QStringLiteral("Descrizione"), centred))
        .add(ReportItem::textItem({127, 1, 30, 6}, QStringLiteral("Importo"), centred))
        .add(ReportItem::textItem({158, 1, 32, 6}, QStringLiteral("Saldo"), centred));
    ReportBand &data = l.addBand(K::Data, 5);
    data.add(ReportItem::field({0, 0, 25, 5}, QStringLiteral("Data"), {}, ValueFormat::Date));
    ReportItem description =
        ReportItem::field({26, 0, 100, 5}, QStringLiteral("Descrizione"), wrap);
    description.grows = true;
    data.add(description)
        .add(ReportItem::field({127, 0, 30, 5}, QStringLiteral("Importo"), money,
                               ValueFormat::Money))
        .add(
            ReportItem::field({158, 0, 32, 5}, QStringLiteral("Saldo"), money, ValueFormat::Money));
    // Stands at 126.5, in the middle of the gap after the description. It is marked to stretch so
    // that it does not stop at 5 mm beside a taller row.
    ReportItem rule = ReportItem::line({126.5, 0}, {126.5, 5}, 0.5, Qt::gray);
    rule.stretch = true;
    data.add(rule);
    TextStyle boldRight = bold;
    boldRight.alignment = Qt::AlignRight | Qt::AlignTop;
    // The text asks for TOTMOV while the variable is set as "TotMov", so it depends on a lookup
    // that ignores case.
    l.addBand(K::Footer, 10)
        .add(ReportItem::line({0, 0.5}, {190, 0.5}, 1))
        .add(ReportItem::textItem({0, 2, 60, 5}, QStringLiteral("Totale movimenti : [TOTMOV]"),
                                  bold))
        .add(ReportItem::variable({127, 2, 30, 5}, QStringLiteral("Totale"), boldRight,
                                  ValueFormat::Money));
    TextStyle centre;
    centre.alignment = Qt::AlignHCenter | Qt::AlignTop;
    TextStyle right;
    right.alignment = Qt::AlignRight | Qt::AlignTop;
    TextStyle link;
    link.underline = true;
    link.color = QColor(0, 0, 160);
    // 100 by 12 pixels has the same proportions as the 25 by 3 mm it is placed in, so it is not
    // distorted.
    QImage logo(100, 12, QImage::Format_RGB32);
    logo.fill(QColor(40, 90, 160));
    l.addBand(K::PageFooter, 6)
        .add(ReportItem::pictureItem({0, 1, 25, 3}, logo))
        .add(ReportItem::textItem({26, 1, 40, 5}, QStringLiteral("www.taccuro.it"), link))
        .add(ReportItem::textItem({70, 1, 50, 5}, QStringLiteral("[Page#] di [TotalPages#]"),
                                  centre))
        .add(ReportItem::textItem({150, 1, 40, 5}, QStringLiteral("[Date]"), right));
    double total = 0;
    // Adds the amounts in the order rows() did, so the total equals the last balance: 11349.56 for
    // the default 120 rows.
    for (int i = 0; i < count; ++i)
        total += l.data->value(i, 2).toDouble();
    r->setVariable(QStringLiteral("TotMov"), count);
    r->setVariable(QStringLiteral("Totale"), total);
    return r;
}

} // namespace Sample
