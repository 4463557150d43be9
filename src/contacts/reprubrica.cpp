/*
 * Copies the rows of a table view into a data source of its own and lays out the bands that print
 * them. Data and layout meet by name: the contact band asks for columns that rowsOf() must have
 * declared, and the header asks for the variables that build() sets. All positions and sizes are
 * in millimetres, measured from the top left of the band they belong to.
 */
#include "contacts/reprubrica.h"

#include "reports/report.h"
#include "reports/reportlogo.h"
#include "store/tableview.h"
#include "store/tdm.h"

namespace {

using Kind = ReportBand::Kind;

constexpr double kWidth = 190; // A4 portrait within 10 mm margins

const QString kHeading = QStringLiteral("INTESTAZIONE"); // name and type
const QString kAddress = QStringLiteral("RECAPITO");     // address, postal code, town

// The stored columns the band shows as they are.
const QStringList kColumns = {QStringLiteral("TELLAVORO"),
                              QStringLiteral("TELCASA"),
                              QStringLiteral("FAX"),
                              QStringLiteral("CEL1"),
                              QStringLiteral("EMAIL1"),
                              QStringLiteral("EMAIL2"),
                              QStringLiteral("INSTANTMESSENGER"),
                              QStringLiteral("WEB"),
                              QStringLiteral("EXTRA")};

// The base of every style in the report; the other functions change a copy of it, so a new family
// or size here reaches all the text that does not set its own.
TextStyle body(bool bold = false)
{
    TextStyle s;
    s.family = QStringLiteral("Tahoma");
    s.pointSize = 8;
    s.bold = bold;
    return s;
}

// A stored value in its box: a long one is drawn smaller rather than run under the
// next label or off the page.
TextStyle value(TextStyle s = body())
{
    s.shrink = true;
    return s;
}

// A column the view does not have arrives as a negative index and prints as nothing.
QString text(const TableView &view, int row, int field)
{
    return field < 0 ? QString() : view.value(row, field).toString();
}

// The values of each row are appended in the order the columns are declared: heading, address,
// then kColumns. A change to one side needs the same change to the other, or values end up under
// the wrong names.
std::shared_ptr<TableDataSource> rowsOf(const TableView &view)
{
    QStringList columns{kHeading, kAddress};
    columns += kColumns;
    auto data = std::make_shared<TableDataSource>(columns);
    const int name = view.fieldIndex(QStringLiteral("DENOMINAZIONE"));
    const int type = view.fieldIndex(QStringLiteral("TIPO"));
    const int address = view.fieldIndex(QStringLiteral("INDIRIZZO"));
    const int cap = view.fieldIndex(QStringLiteral("CAP"));
    const int town = view.fieldIndex(QStringLiteral("CITTA"));
    const int province = view.fieldIndex(QStringLiteral("PROVINCIA"));
    // The indexes are looked up once, ahead of the loop, as they are the same for every row.
    QList<int> fields;
    for (const QString &c : kColumns)
        fields << view.fieldIndex(c);
    for (int row = 0; row < view.rowCount(); ++row) {
        QVariantList values;
        values << text(view, row, name) + QStringLiteral(" - ") + text(view, row, type);
        // Gives, for instance, "Via Roma 1 - 00100 Roma (RM)".
        values << text(view, row, address) + QStringLiteral(" - ") + text(view, row, cap) +
                      QLatin1Char(' ') + text(view, row, town) + QStringLiteral(" (") +
                      text(view, row, province) + QLatin1Char(')');
        // A missing column still adds an empty value, which keeps the later ones in their places.
        for (int f : fields)
            values << (f < 0 ? QVariant() : view.value(row, f));
        data->addRow(values);
    }
    return data;
}

void addTitle(ReportLayout &layout)
{
    TextStyle title = body();
    title.pointSize = 22;
    title.alignment = Qt::AlignHCenter | Qt::AlignTop;
    // The rule at 9.6 runs just under the text box, which ends at 9.5, and still inside the band's
    // 10.
    layout.addBand(Kind::Title, 10)
        .add(ReportItem::textItem({0, 0, kWidth, 9.5}, QStringLiteral("Rubrica"), title))
        .add(ReportItem::line({0, 9.6}, {kWidth, 9.6}, 2));
}

void addHeader(ReportLayout &layout)
{
    TextStyle grey = body();
    grey.color = Qt::gray;
    const QString caption = QStringLiteral("Elenco Filtrato per:");
    // Each variable starts where its label's box ends and runs to the right margin: 23.3 + 166.7
    // and 23.1 + 166.9 both make 190. The names "Des" and "Tipo" must match those set in build().
    layout.addBand(Kind::Header, 18.3)
        .add(ReportItem::textItem({0, 1, 60, 4}, caption, body(true)))
        .add(ReportItem::line({0, 5}, {95, 5}, 0.5, QColor(192, 192, 192), true))
        .add(ReportItem::textItem({0, 6.2, 23.3, 4}, QStringLiteral("Denominazione : "), body()))
        .add(ReportItem::variable({23.3, 6.2, 166.7, 4}, QStringLiteral("Des"), value(grey)))
        .add(ReportItem::textItem({0, 10.8, 23.1, 4}, QStringLiteral("Tipologia : "), body()))
        .add(ReportItem::variable({23.1, 10.8, 166.9, 4}, QStringLiteral("Tipo"), value(grey)));
}

void addContactBand(ReportLayout &layout)
{
    ReportBand &band = layout.addBand(Kind::Data, 44.8);
    TextStyle heading = body(true);
    heading.pointSize = 10;
    heading.background = QColor(225, 223, 213);
    heading.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    band.add(ReportItem::field({0, 0, kWidth, 5}, kHeading, value(heading)));
    band.add(ReportItem::field({0, 5.4, kWidth, 4}, kAddress, value()));

    // The label's box fills the gap between its own left edge and the value's: "Casa :" starts at
    // 49 and its value at 59, so the label has 10 mm. Moving a value therefore resizes its label
    // too.
    auto labelled = [&band](double top, double labelLeft, const QString &label, double left,
                            double width, const QString &column) {
        band.add(ReportItem::textItem({labelLeft, top, left - labelLeft, 4}, label, body(true)));
        band.add(ReportItem::field({left, top, width, 4}, column, value()));
    };
    labelled(14.7, 0, QStringLiteral("Lavoro :"), 13, 35, QStringLiteral("TELLAVORO"));
    labelled(14.7, 49, QStringLiteral("Casa :"), 59, 35, QStringLiteral("TELCASA"));
    labelled(14.7, 95, QStringLiteral("Fax :"), 103, 35, QStringLiteral("FAX"));
    labelled(14.7, 139.5, QStringLiteral("Cellulare :"), 154.7, 35, QStringLiteral("CEL1"));
    labelled(20.9, 0, QStringLiteral("E-Mail 1 :"), 15.2, 75, QStringLiteral("EMAIL1"));
    // The width is whatever remains up to the right margin, here 68.6 mm.
    labelled(20.9, 91.4, QStringLiteral("Instant Messaging :"), 121.4, kWidth - 121.4,
             QStringLiteral("INSTANTMESSENGER"));
    labelled(25, 0, QStringLiteral("E-Mail 2 :"), 15.2, 75, QStringLiteral("EMAIL2"));
    labelled(25, 91.3, QStringLiteral("Web :"), 101.2, kWidth - 101.2, QStringLiteral("WEB"));

    band.add(ReportItem::textItem({0, 30.5, 11, 4}, QStringLiteral("Extra :"), body(true)));
    // The notes start from body() and not value(): they wrap and take more height where the other
    // fields shrink.
    TextStyle notes = body();
    notes.wrap = true;
    // Notes of any length: the band grows rather than cutting them off.
    ReportItem extra = ReportItem::field({11, 30.5, 178, 10.8}, QStringLiteral("EXTRA"), notes);
    extra.grows = true;
    band.add(extra);
    ReportItem rule = ReportItem::line({0, 43.7}, {kWidth, 43.7}, 0.5, QColor(192, 192, 192));
    // Tied to the bottom of the band, so that the rule stays below the notes when they push the
    // band beyond its 44.8 mm.
    rule.anchorBottom = true;
    band.add(rule);
}

void addPageFooter(ReportLayout &layout)
{
    TextStyle centre = body();
    centre.alignment = Qt::AlignHCenter | Qt::AlignTop;
    TextStyle right = body();
    right.alignment = Qt::AlignRight | Qt::AlignTop;
    // The logo is requested at the size of its box. The page count's box spans 60 to 130, which
    // centres it on the 190 mm width, and the date's box ends at the right margin.
    layout.addBand(Kind::PageFooter, 6)
        .add(ReportItem::pictureItem({0, 1.5, 25, 3}, ReportLogo::strip({25, 3})))
        .add(ReportItem::textItem({60, 1, 70, 4}, QStringLiteral("[Page#] di [TotalPages#]"),
                                  centre))
        .add(ReportItem::textItem({164, 1, kWidth - 164, 4}, QStringLiteral("[Date]"), right));
}

} // namespace

namespace RepRubrica {

// `des` and `tipo` are only printed as the description of the filter; they select nothing. The
// rows are those `view` already holds, in its order, so the caller has to pass texts that match
// the view's selection.
std::shared_ptr<Report> build(const TableView &view, const QString &des, const QString &tipo)
{
    auto report = std::make_shared<Report>();
    report->title = QStringLiteral("Rubrica");
    ReportLayout &layout = report->addLayout(PageSetup{});
    layout.data = rowsOf(view);
    addTitle(layout);
    addHeader(layout);
    addContactBand(layout);
    addPageFooter(layout);
    report->setVariable(QStringLiteral("Des"), des);
    report->setVariable(QStringLiteral("Tipo"), tipo);
    return report;
}

} // namespace RepRubrica
