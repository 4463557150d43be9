/*
 * Lays out a bank reconciliation as a one-layout A4 report and sends it to a PDF or the preview.
 * The state is filled once, from the archive through the static factory or directly by the caller,
 * and is only read afterwards. Each call of report() builds a new Report from it: first the bands,
 * whose items refer to columns and variables by name, then the values of those variables. The PDF
 * and the preview both go through that method, so they share layout and figures.
 */
#include "journal/reconciliationreport.h"

#include "formats/formats.h"
#include "journalcore/reconciliationstore.h"
#include "reports/pdfwriter.h"
#include "reports/reportdatasource.h"
#include "reports/reportpreview.h"
#include "store/tdm.h"

namespace {

using K = ReportBand::Kind;

// In millimetres: 210 of paper width less the two side margins of 10 set in report(). Changing the
// margins there means changing this too.
constexpr double kWidth = 190; // A4 portrait less its margins
constexpr double kDateW = 22;
constexpr double kAmountW = 28;
// The two amount columns are placed from the right edge: the outgoing one runs from 162 to 190 and
// the incoming one from 132 to 160, which leaves a gap of 2 between them.
constexpr double kInX = kWidth - 2 * kAmountW - 2;
constexpr double kOutX = kWidth - kAmountW;

TextStyle plain(double pt = 9, bool bold = false, Qt::Alignment a = Qt::AlignLeft | Qt::AlignTop)
{
    TextStyle s;
    s.family = QStringLiteral("Tahoma");
    s.pointSize = pt;
    s.bold = bold;
    s.alignment = a;
    return s;
}

TextStyle money(bool bold = false)
{
    TextStyle s = plain(9, bold, Qt::AlignRight | Qt::AlignTop);
    s.shrink = true;
    return s;
}

// A caption and its value on one line of a band, the value right-aligned in the
// amounts' column.
void captioned(ReportBand &band, double y, const QString &caption, const QString &variable,
               bool bold = false)
{
    // The caption's box starts 70 left of the incoming column and ends with it, from 62 to 160, so
    // its right-aligned text stops 2 short of the value at 162.
    band.add(ReportItem::textItem({kInX - 70, y, 70 + kAmountW, 5}, caption,
                                  plain(9, bold, Qt::AlignRight | Qt::AlignTop)))
        .add(ReportItem::variable({kOutX, y, kAmountW, 5}, variable, money(bold),
                                  ValueFormat::Money));
}

} // namespace

ReconciliationReport ReconciliationReport::of(TDM &dm, const Reconciliation &reconciliation)
{
    State s;
    s.reconciliation = reconciliation;
    // The entries are read when the report is asked for, so amounts edited since the
    // reconciliation was made show their present values.
    s.entries = ReconciliationStore(dm).entriesOf(reconciliation.id);
    return ReconciliationReport(s);
}

std::shared_ptr<Report> ReconciliationReport::report() const
{
    const Reconciliation &r = m_state.reconciliation;
    auto report = std::make_shared<Report>();
    report->title = QStringLiteral("Riconciliazione Banca");
    report->printDate = m_state.printDate;
    PageSetup page;
    page.paper = QPageSize::A4;
    page.orientation = QPageLayout::Portrait;
    page.marginsMm = QMarginsF(10, 10, 10, 10);
    ReportLayout &l = report->addLayout(page);
    // The lambda below captures this copy by value, so the data source does not depend on this
    // object, which may be gone while the report is still in use. QVector shares its data, so the
    // copy is cheap.
    const QVector<JournalEntry> entries = m_state.entries;
    l.data = std::make_shared<TableDataSource>(
        QStringList{QStringLiteral("Data"), QStringLiteral("Operazione"), QStringLiteral("Entrate"),
                    QStringLiteral("Uscite")},
        int(entries.size()), [entries](int row, int column) -> QVariant {
            const JournalEntry &e = entries.at(row);
            switch (column) {
            case 0:
                return e.date;
            case 1:
                // Line breaks and runs of spaces become single spaces, so a text typed on several
                // lines wraps only where the column's width requires it.
                return e.operation.simplified();
            case 2:
                // A zero amount gives a null value instead of a number, so an entry with only
                // money out has no figure to show under the incoming heading.
                return e.bankIn.isZero() ? QVariant() : QVariant(e.bankIn.toDouble());
            case 3:
                return e.bankOut.isZero() ? QVariant() : QVariant(e.bankOut.toDouble());
            }
            return {};
        });

    TextStyle title = plain(20, false, Qt::AlignHCenter | Qt::AlignTop);
    title.family = QStringLiteral("Verdana");
    // The order of the column names given to the data source matches the cases of its lambda, and
    // the fields of the data band find their column by these names. A renamed column must be
    // changed in both places.
    l.addBand(K::Title, 12)
        .add(
            ReportItem::textItem({0, 0, kWidth, 9}, QStringLiteral("Riconciliazione Banca"), title))
        .add(ReportItem::line({0, 10}, {kWidth, 10}, 2));

    ReportBand &header = l.addBand(K::PageHeader, 23);
    header.add(ReportItem::textItem({0, 0, 40, 5}, QStringLiteral("Banca :"), plain(9, true)))
        .add(ReportItem::variable({40, 0, 100, 5}, QStringLiteral("Banca"), plain()))
        .add(ReportItem::textItem({0, 5, 40, 5}, QStringLiteral("Estratto conto del :"),
                                  plain(9, true)))
        .add(ReportItem::variable({40, 5, 40, 5}, QStringLiteral("DataEstratto"), plain(),
                                  ValueFormat::Date));
    // These two lines share the heights 0 and 5 with the bank and the statement's day on the left.
    // Their captions start at 62, over the empty end of the bank's box, which reaches 140.
    captioned(header, 0, QStringLiteral("Saldo estratto conto :"), QStringLiteral("Saldo"), true);
    captioned(header, 5, QStringLiteral("Riconciliato in precedenza :"),
              QStringLiteral("Precedente"));
    const TextStyle heading = plain(9, true, Qt::AlignHCenter | Qt::AlignVCenter);
    // The frame and the column headings lie at 12 to 17 of the band's 23, and use the same
    // positions and widths as the fields of the data band, so both must be moved together.
    header.add(ReportItem::rect({0, 12, kWidth, 5}))
        .add(ReportItem::textItem({0, 12, kDateW, 5}, QStringLiteral("Data"), heading))
        .add(ReportItem::textItem({kDateW + 2, 12, kInX - kDateW - 4, 5},
                                  QStringLiteral("Operazione"), heading))
        .add(ReportItem::textItem({kInX, 12, kAmountW, 5}, QStringLiteral("Entrate"), heading))
        .add(ReportItem::textItem({kOutX, 12, kAmountW, 5}, QStringLiteral("Uscite"), heading));

    const double rowHeight = 4.5;
    ReportBand &data = l.addBand(K::Data, rowHeight);
    TextStyle wrapped = plain();
    wrapped.wrap = true;
    // The text runs from 24 to 130, keeping 2 clear of the date on its left and of the incoming
    // amounts on its right.
    ReportItem operation = ReportItem::field({kDateW + 2, 0, kInX - kDateW - 4, rowHeight},
                                             QStringLiteral("Operazione"), wrapped);
    // Set together with wrapping, so that a long operation can take more than the 4.5 of a single
    // row.
    operation.grows = true;
    data.add(ReportItem::field({0, 0, kDateW, rowHeight}, QStringLiteral("Data"),
                               plain(9, false, Qt::AlignHCenter | Qt::AlignTop), ValueFormat::Date))
        .add(std::move(operation))
        .add(ReportItem::field({kInX, 0, kAmountW, rowHeight}, QStringLiteral("Entrate"), money(),
                               ValueFormat::Money))
        .add(ReportItem::field({kOutX, 0, kAmountW, rowHeight}, QStringLiteral("Uscite"), money(),
                               ValueFormat::Money));

    ReportBand &footer = l.addBand(K::Footer, 24);
    footer.add(ReportItem::line({0, 0.5}, {kWidth, 0.5}, 1))
        .add(ReportItem::textItem({0, 1.5, 30, 5}, QStringLiteral("MOVIMENTI :"), plain()))
        .add(ReportItem::variable({30, 1.5, 20, 5}, QStringLiteral("TotMov"), plain(),
                                  ValueFormat::Integer))
        .add(ReportItem::variable({kInX, 1.5, kAmountW, 5}, QStringLiteral("TotEntrate"), money(),
                                  ValueFormat::Money))
        .add(ReportItem::variable({kOutX, 1.5, kAmountW, 5}, QStringLiteral("TotUscite"), money(),
                                  ValueFormat::Money));
    captioned(footer, 8, QStringLiteral("Saldo riconciliato :"), QStringLiteral("Riconciliato"),
              true);
    captioned(footer, 13, QStringLiteral("Differenza :"), QStringLiteral("Differenza"), true);

    ReportBand &pageFooter = l.addBand(K::PageFooter, 6);
    pageFooter
        .add(ReportItem::textItem({kWidth / 2 - 40, 1, 80, 4.5},
                                  QStringLiteral("[Page#] di [TotalPages#]"),
                                  plain(8, false, Qt::AlignHCenter | Qt::AlignTop)))
        .add(ReportItem::textItem({kWidth - 40, 1, 40, 4.5}, QStringLiteral("[Date]"),
                                  plain(8, false, Qt::AlignRight | Qt::AlignTop)));

    // The totals are summed here from the same entries the rows show, so the footer agrees with
    // the listed amounts. With no entries both stay zero.
    Money in;
    Money out;
    for (const JournalEntry &e : entries) {
        in += e.bankIn;
        out += e.bankOut;
    }
    report->setVariable(QStringLiteral("Banca"), r.bank);
    report->setVariable(QStringLiteral("DataEstratto"), r.date);
    report->setVariable(QStringLiteral("Saldo"), r.statementBalance.toDouble());
    // The balance before this reconciliation is worked back from the one after it: with 1500.00
    // reconciled, 700.00 in and 200.00 out, the net is 500.00 and 1000.00 is shown. The sum is
    // done and rounded in Money, and turned into a double only at the end.
    report->setVariable(QStringLiteral("Precedente"),
                        (r.reconciledBalance - (in - out)).roundedToCents().toDouble());
    report->setVariable(QStringLiteral("TotMov"), int(entries.size()));
    report->setVariable(QStringLiteral("TotEntrate"), in.toDouble());
    report->setVariable(QStringLiteral("TotUscite"), out.toDouble());
    report->setVariable(QStringLiteral("Riconciliato"), r.reconciledBalance.toDouble());
    report->setVariable(QStringLiteral("Differenza"), r.difference().toDouble());
    return report;
}

QString ReconciliationReport::fileBaseName() const
{
    // Both values go in through one arg call, so a percent sign followed by a digit in the bank's
    // name is not taken for a placeholder. The date is written with dashes because slashes cannot
    // stand in a file name.
    return QStringLiteral("Riconciliazione %1 %2")
        .arg(m_state.reconciliation.bank,
             m_state.reconciliation.date.toString(QStringLiteral("dd-MM-yyyy")));
}

ExportResult ReconciliationReport::writePdf(const QString &path) const
{
    return PdfWriter::write(report(), path, PdfOptions());
}

void ReconciliationReport::print(QWidget *parent) const
{
    ReportPreview preview(report(), DM->dialogs(), parent);
    // The maximized flag is added to the window's present state, which keeps its other flags. It
    // is set before exec, which shows the window and returns only when it is closed.
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}
