/*
 * Builds the printable list of due dates, on A4 landscape, from the rows a table view currently
 * holds. The rows are first copied into a data source, and the amounts are summed in the same
 * pass. Bands for the title, column headings, rows, total and page footer are then laid out around
 * that data, and the texts known only to the caller or the settings are filled in last as report
 * variables.
 */
#include "duedates/repscadenze.h"

#include "duedates/scheduletotal.h"
#include "formats/formats.h"
#include "reports/report.h"
#include "reports/reportlogo.h"
#include "reports/reportunits.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"

#include <QPainter>

namespace {

using Kind = ReportBand::Kind;

constexpr double kWidth = 277; // A4 landscape within 10 mm margins

// Each name serves twice: to find the field in the view and to name it in the data source. The
// order must match the Column enum below, which indexes the copied values by position.
const QStringList kColumns = {QStringLiteral("DATA"), QStringLiteral("DESCRIZIONE"),
                              QStringLiteral("CONTROPARTE"), QStringLiteral("IMPORTO"),
                              QStringLiteral("COMPLETATO")};
enum Column { Data, Descrizione, Controparte, Importo, Completato };

TextStyle body(bool bold = false)
{
    TextStyle s;
    s.family = QStringLiteral("Tahoma");
    s.pointSize = 10;
    s.bold = bold;
    return s;
}

// Assigning the alignment replaces both directions at once, so the top alignment is added back to
// whichever horizontal one is asked for.
TextStyle aligned(TextStyle s, Qt::Alignment horizontal)
{
    s.alignment = horizontal | Qt::AlignTop;
    return s;
}

// Copies the view's rows and writes the sum of their amounts to `total`, which must not be null.
// With no rows, the data source stays empty and the sum is that of a fresh ScheduleTotal.
std::shared_ptr<TableDataSource> rowsOf(const TableView &view, double *total)
{
    auto data = std::make_shared<TableDataSource>(kColumns);
    QList<int> fields;
    for (const QString &c : kColumns)
        fields << view.fieldIndex(c);
    ScheduleTotal sum;
    for (int row = 0; row < view.rowCount(); ++row) {
        QVariantList values;
        // A column the view lacks gives an empty value instead of being skipped, so each row keeps
        // five values and the enum positions stay right.
        for (int f : fields)
            values << (f < 0 ? QVariant() : view.value(row, f));
        sum.add(values[Importo]);
        data->addRow(values);
    }
    *total = sum.value();
    return data;
}

// "Period" and "Filtro" are placeholders that build() fills by the same names, so a name changed
// here must change there too. Their boxes start at 20, where the labels end, and run to the right
// edge.
void addTitle(ReportLayout &layout)
{
    TextStyle title = aligned(body(), Qt::AlignHCenter);
    title.pointSize = 16;
    title.underline = true;
    layout.addBand(Kind::Title, 25)
        .add(ReportItem::textItem({0, 0, kWidth, 7.5}, QStringLiteral("Elenco Scadenze"), title))
        .add(ReportItem::textItem({0, 8, 20, 5}, QStringLiteral("Periodo : "), body(true)))
        .add(ReportItem::variable({20, 8, kWidth - 20, 5}, QStringLiteral("Period"), body()))
        .add(ReportItem::textItem({0, 15, 20, 5}, QStringLiteral("Filtro : "), body(true)))
        .add(ReportItem::variable({20, 15, kWidth - 20, 5}, QStringLiteral("Filtro"), body()));
}

// The left edges and widths repeat those of the fields in addRowBand(), so a column moved in one
// must be moved in the other. The last heading starts at 266 and is 11 wide, ending exactly at
// kWidth.
void addColumnTitles(ReportLayout &layout)
{
    const TextStyle bold = body(true);
    layout.addBand(Kind::PageHeader, 7)
        .add(ReportItem::textItem({0.2, 0.5, 22, 5}, QStringLiteral("Data"), bold))
        .add(ReportItem::textItem({23.5, 0.5, 126, 5}, QStringLiteral("Descrizione"), bold))
        .add(ReportItem::textItem({150.5, 0.5, 86, 5}, QStringLiteral("Controparte"), bold))
        .add(ReportItem::textItem({237, 0.5, 26, 5}, QStringLiteral("Importo"),
                                  aligned(bold, Qt::AlignHCenter)))
        .add(ReportItem::textItem({266, 0.5, 11, 5}, QStringLiteral("Comp."), bold))
        .add(ReportItem::line({0, 6}, {kWidth, 6}, 1.5));
}

// A framed box, crossed when the row's due date is completed.
ReportItem completedBox(std::shared_ptr<const TableDataSource> data)
{
    // The drawing function holds its own share of the data, so the rows stay alive for as long as
    // the item can be painted. The box spans 269.5 to 272.5, within the "Comp." column.
    return ReportItem::custom({269.5, 1, 3, 3},
                              [data = std::move(data)](QPainter &p, const QRectF &r, int row) {
                                  QPen pen(Qt::black, ReportUnits::fromPt(0.5));
                                  p.setPen(pen);
                                  p.setBrush(Qt::NoBrush);
                                  p.drawRect(r);
                                  // A negative row has no data to read, so only the empty frame is
                                  // drawn. A missing value converts to 0 and also leaves the box
                                  // uncrossed.
                                  if (row < 0 || data->value(row, Completato).toInt() == 0)
                                      return;
                                  p.drawLine(r.topLeft(), r.bottomRight());
                                  p.drawLine(r.topRight(), r.bottomLeft());
                              });
}

void addRowBand(ReportLayout &layout, std::shared_ptr<const TableDataSource> data)
{
    TextStyle wrapped = body();
    wrapped.wrap = true;
    ReportBand &band = layout.addBand(Kind::Data, 7);
    band.add(ReportItem::field({0.2, 0, 22, 5}, kColumns[Data], body(), ValueFormat::Date));
    ReportItem description = ReportItem::field({23.5, 0, 126, 5}, kColumns[Descrizione], wrapped);
    // The text wraps inside its fixed width, so a long description needs the height to grow beyond
    // the 5 given here.
    description.grows = true;
    band.add(description);
    // A long counterpart wraps too, rather than running into the amount.
    ReportItem counterpart = ReportItem::field({150.5, 0, 86, 5}, kColumns[Controparte], wrapped);
    counterpart.grows = true;
    band.add(counterpart);
    band.add(ReportItem::field({237, 0, 26, 5}, kColumns[Importo], aligned(body(), Qt::AlignRight),
                               ValueFormat::Money));
    // Last use of `data` in this function, so the pointer can be moved into the box.
    band.add(completedBox(std::move(data)));
    ReportItem rule = ReportItem::line({0, 5}, {kWidth, 5}, 0.25, Qt::gray);
    rule.anchorBottom = true; // under the last line of a grown row
    band.add(rule);
}

// The sum is formatted into fixed text here, so it must be final before this is called. The text
// starts at 277 - 57 = 220 and is aligned to the right edge of the page, not to the amount column.
void addTotal(ReportLayout &layout, double total)
{
    layout.addBand(Kind::Footer, 6)
        .add(ReportItem::textItem({kWidth - 57, 0.5, 57, 5},
                                  QStringLiteral("Totale Scadenze: ") + Formats::money(total),
                                  aligned(body(true), Qt::AlignRight)));
}

void addPageFooter(ReportLayout &layout)
{
    TextStyle link = body();
    link.pointSize = 8;
    link.underline = true;
    link.color = QColor(0, 0, 160);
    // The page count is centred on the sheet: its box starts at 108 and is 61 wide, so its middle
    // is 138.5, half of kWidth. The bracketed marks go into the layout as they are, with no value
    // supplied by this code.
    layout.addBand(Kind::PageFooter, 10)
        .add(ReportItem::pictureItem({0, 3, 25, 3}, ReportLogo::strip({25, 3})))
        .add(ReportItem::variable({25, 2.5, 80, 5}, QStringLiteral("WebSite"), link))
        .add(ReportItem::textItem({108, 2.5, 61, 5},
                                  QStringLiteral("Pagina [<Page#>] Di "
                                                 "[TOTALPAGES#]"),
                                  aligned(body(), Qt::AlignHCenter)))
        .add(ReportItem::textItem({252, 2.5, kWidth - 252, 5}, QStringLiteral("[Date]"),
                                  aligned(body(), Qt::AlignRight)));
}

} // namespace

namespace RepScadenze {

// `period` and `filter` are only printed; they select no rows, so the view must already be
// filtered to match them. DM must be set up before the call, as the web site comes from its
// settings.
std::shared_ptr<Report> build(const TableView &view, const QString &period, const QString &filter)
{
    auto report = std::make_shared<Report>();
    report->title = QStringLiteral("Elenco Scadenze");
    PageSetup page;
    page.orientation = QPageLayout::Landscape;
    ReportLayout &layout = report->addLayout(page);
    double total = 0;
    // This must come before addTotal(), which prints the sum computed here. The layout and the
    // completed box share this one data source, so the row number given to the box refers to the
    // same rows.
    auto data = rowsOf(view, &total);
    layout.data = data;
    addTitle(layout);
    addColumnTitles(layout);
    addRowBand(layout, data);
    addTotal(layout, total);
    addPageFooter(layout);
    report->setVariable(QStringLiteral("Period"), period);
    report->setVariable(QStringLiteral("Filtro"), filter);
    report->setVariable(QStringLiteral("WebSite"), DM->settings().makerWebSite());
    return report;
}

} // namespace RepScadenze
