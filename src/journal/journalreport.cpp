/*
 * Turns a snapshot of the register into two reports: a paged landscape A4 one with totals, and a
 * single endless page for a spreadsheet. The constructor copies rows, totals, balances and texts
 * into a State, and the reports and file names are made from that. Both reports share
 * addTitleHeaderAndRows; its items refer by name to the columns of kColumns and to variables that
 * journal and spreadsheet set afterwards. For mailing, writePdf saves the A4 report, pdfWriter
 * wraps that in a function, and documentsSent collects the attachments of the listed entries.
 */
#include "journal/journalreport.h"

#include "attachmentscore/attachmentstore.h"

#include "formats/formats.h"
#include "journal/tfmail.h"
#include "reports/pdfwriter.h"
#include "store/settings.h"
#include "store/tdm.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <stdexcept>

namespace {

using K = ReportBand::Kind;

// The data source's columns, as the layouts name them.
const QStringList kColumns{QStringLiteral("Id"),         QStringLiteral("SaldoCassa"),
                           QStringLiteral("SaldoBanca"), QStringLiteral("Operazione"),
                           QStringLiteral("DareC"),      QStringLiteral("AvereC"),
                           QStringLiteral("DareB"),      QStringLiteral("AvereB"),
                           QStringLiteral("Data"),       QStringLiteral("Controparte"),
                           QStringLiteral("Banca"),      QStringLiteral("FuoriCassa"),
                           QStringLiteral("Gruppo"),     QStringLiteral("OperazioneControparte")};

// The case numbers are positions in kColumns, so a name moved there must move here as well. Column
// 13 has no field behind it: it joins two, as in "Affitto - Generica". A number outside the list
// gives an invalid value.
QVariant columnOf(const VTTotali &rows, int r, int column)
{
    switch (column) {
    case 0:
        return rows.id(r);
    case 1:
        return rows.amount(r, VTTotali::SaldoCassa);
    case 2:
        return rows.amount(r, VTTotali::SaldoBanca);
    case 3:
        return rows.operation(r);
    case 4:
        return rows.amount(r, VTTotali::DareC);
    case 5:
        return rows.amount(r, VTTotali::AvereC);
    case 6:
        return rows.amount(r, VTTotali::DareB);
    case 7:
        return rows.amount(r, VTTotali::AvereB);
    case 8:
        return rows.date(r);
    case 9:
        return rows.counterpart(r);
    case 10:
        return rows.bank(r);
    case 11:
        return rows.amount(r, VTTotali::FuoriCassa);
    case 12:
        return rows.category(r);
    case 13:
        return rows.operation(r) + QStringLiteral(" - ") + rows.counterpart(r);
    }
    return {};
}

// DSPNota: the rows read in place, through the row set's shared copy. An entry's
// documents are named after its operation.
std::shared_ptr<TableDataSource> dspNota(const VTTotali &rows,
                                         const QHash<int, QStringList> &documents)
{
    // Rows and documents are captured by value, because the cells are asked for through this
    // function after dspNota has returned, perhaps when the JournalReport itself is gone.
    return std::make_shared<TableDataSource>(
        kColumns, rows.size(), [rows, documents](int row, int column) {
            // Just the joined column names the documents; "Operazione" stays bare. With two of
            // them the cell reads "Affitto - Generica (Allegati: a.pdf, b.pdf)". The trim removes
            // blanks at the end of the counterpart, which would otherwise stand before the
            // bracket.
            if (column == 13 && documents.contains(rows.id(row)))
                return QVariant(columnOf(rows, row, column).toString().trimmed() +
                                QStringLiteral(" (Allegati: ") +
                                documents.value(rows.id(row)).join(QStringLiteral(", ")) +
                                QLatin1Char(')'));
            return columnOf(rows, row, column);
        });
}

// Where the columns of a layout stand, in millimetres from the left margin.
struct Columns
{
    double width; // printable
    // Left edge first, then the width. The two tables below are filled by position, so the order
    // of these members matters.
    double data, dataW;
    double operation, operationW;
    double bank, bankW;
    double amounts[7]; // Fuori Cassa, cash in and out, bank in and out, Cassa, Banca
};

// One width for all seven amount columns; the layouts differ in where the columns start.
constexpr double kAmountW = 22;
// Width of a heading over two amount columns, from the left edge of the first to the right edge of
// the second: 140.2 + 44.6 = 184.8, the same as 162.8 + 22. The sheet keeps the same distances
// within each pair, so one value serves both.
constexpr double kGroupW = 44.6;

// 277 is the long side of A4, 297, less two margins of 10. The last amount ends at 254.9 + 22 =
// 276.9, just inside. Widening a column means moving all those to its right.
const Columns kReportColumns{277,  0,    22,   23.5,
                             54.1, 79.1, 36.1, {117, 140.2, 162.8, 186.3, 208.9, 232.3, 254.9}};
// 330 is the 350 mm side set in spreadsheet, less two margins of 10. Of the 53 mm gained over A4,
// 41 go to the operation and 12 to the bank.
const Columns kSheetColumns{330,  0,     22,   23.5,
                            95.1, 120.1, 48.1, {169.7, 193.2, 215.8, 239.3, 261.9, 285.3, 307.9}};

// In the order of Columns::amounts, and spelled as in kColumns, by which the fields are found.
// Avere stands before Dare because the titles above read Entrate, then Uscite.
const char *const kAmountFields[7] = {"FuoriCassa", "AvereC",     "DareC",     "AvereB",
                                      "DareB",      "SaldoCassa", "SaldoBanca"};

TextStyle plain(double pt = 8)
{
    TextStyle s;
    s.family = QStringLiteral("Tahoma");
    s.pointSize = pt;
    return s;
}

TextStyle bold(double pt)
{
    TextStyle s = plain(pt);
    s.bold = true;
    return s;
}

// Works on a copy and returns it, so calls can be nested around plain and bold without changing a
// style already in use.
TextStyle aligned(TextStyle s, Qt::Alignment a)
{
    s.alignment = a;
    return s;
}

// Amounts right-aligned; one too wide for its column (nine digits and more) is drawn
// smaller to fit it, never over the column's rule.
TextStyle money()
{
    TextStyle s = aligned(plain(8), Qt::AlignRight | Qt::AlignTop);
    s.shrink = true;
    return s;
}

// Draws the logo at four times its own size, which leaves detail to spare when it is scaled down
// on paper. A picture that cannot be loaded gives a null image, and journal then leaves it out.
QImage logoPicture()
{
    QSvgRenderer svg(QStringLiteral(":/pictures/logo.svg"));
    if (!svg.isValid())
        return {};
    // The lower bound of one pixel keeps the height from being zero, by which journal divides.
    const QSize size = (svg.defaultSize() * 4).expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this they would show wherever the drawing is
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    svg.render(&p);
    p.end();
    return image;
}

// The title, the header and the data rows, which both layouts share but for their
// columns and the header's kind.
void addTitleHeaderAndRows(ReportLayout &l, const Columns &c, K headerKind, double rowHeight,
                           bool rowRules)
{
    TextStyle titleStyle = plain(22);
    titleStyle.family = QStringLiteral("Verdana");
    titleStyle.alignment = Qt::AlignHCenter | Qt::AlignTop;
    l.addBand(K::Title, 10)
        .add(ReportItem::textItem({0, 0, c.width, 9.3}, QStringLiteral("Prima Nota"), titleStyle))
        .add(ReportItem::line({0, 9.6}, {c.width, 9.6}, 2));

    // The header's kind is the caller's choice: journal passes PageHeader, spreadsheet a plain
    // Header. All positions inside the band are the same for both.
    ReportBand &header = l.addBand(headerKind, 26.5);
    TextStyle grey = plain(8);
    grey.color = QColor(128, 128, 128);
    header.add(ReportItem::textItem({0, 0, 15, 4}, QStringLiteral("Periodo :"), bold(8)))
        .add(ReportItem::variable({15.4, 0, 80, 4}, QStringLiteral("Period"), grey))
        .add(ReportItem::line({0, 4.2}, {95, 4.2}, 0.5, QColor(192, 192, 192), true))
        .add(ReportItem::textItem({0, 4.6, 15, 4}, QStringLiteral("Banca :"), bold(8)))
        .add(ReportItem::variable({15, 4.6, 80, 4}, QStringLiteral("Banca"), grey));

    TextStyle group = aligned(bold(10), Qt::AlignHCenter | Qt::AlignVCenter);
    group.frame = true;
    // The frames start at amounts 1, 3 and 5 and cover that column and the next. Fuori Cassa,
    // amount 0, stands outside them.
    header
        .add(ReportItem::textItem({c.amounts[1], 9.5, kGroupW, 5}, QStringLiteral("CASSA"), group))
        .add(ReportItem::textItem({c.amounts[3], 9.5, kGroupW, 5}, QStringLiteral("BANCA"), group))
        .add(ReportItem::textItem({c.amounts[5], 9.5, kGroupW, 5}, QStringLiteral("SALDO"), group));

    const TextStyle title = aligned(bold(10), Qt::AlignHCenter | Qt::AlignVCenter);
    header.add(ReportItem::rect({0, 14.5, c.width, 5}));
    header.add(ReportItem::textItem({c.data, 14.5, c.dataW, 5}, QStringLiteral("Data"), title))
        .add(ReportItem::textItem({c.operation, 14.5, c.operationW, 5},
                                  QStringLiteral("Operazione"), title))
        .add(ReportItem::textItem({c.bank, 14.5, c.bankW, 5}, QStringLiteral("Banca"), title));
    const char *const amountTitles[7] = {"Fuori Cassa", "Entrate", "Uscite", "Entrate",
                                         "Uscite",      "Cassa",   "Banca"};
    // The i-th title stands over the i-th amount; the loop for the data fields uses the same
    // index, so titles and kAmountFields must keep the same order.
    for (int i = 0; i < 7; ++i)
        header.add(ReportItem::textItem({c.amounts[i], 14.5, kAmountW, 5},
                                        QLatin1String(amountTitles[i]), title));

    // The balances brought forward stand under Fuori Cassa, Cassa and Banca. Their variables, like
    // Period and Banca above, have to be set by each function that uses this header.
    header
        .add(ReportItem::textItem({0, 20, 80, 4.5},
                                  QStringLiteral("Riporti del periodo precedente :"), bold(8)))
        .add(ReportItem::variable({c.amounts[0], 20, kAmountW, 4.5}, QStringLiteral("RipFCassa"),
                                  money(), ValueFormat::Money))
        .add(ReportItem::variable({c.amounts[5], 20, kAmountW, 4.5}, QStringLiteral("SaldoMCassa"),
                                  money(), ValueFormat::Money))
        .add(ReportItem::variable({c.amounts[6], 20, kAmountW, 4.5}, QStringLiteral("SaldoMBanca"),
                                  money(), ValueFormat::Money))
        .add(ReportItem::line({0, 25.8}, {c.width, 25.8}, 1));

    ReportBand &data = l.addBand(K::Data, rowHeight);
    data.add(ReportItem::field({c.data, 0, c.dataW, rowHeight}, QStringLiteral("Data"),
                               aligned(plain(8), Qt::AlignHCenter | Qt::AlignTop),
                               ValueFormat::Date));
    TextStyle wrapped = plain(8);
    wrapped.wrap = true;
    wrapped.justify = true;
    // Wraps within its column and may grow, so a long operation with its documents makes the row
    // higher than rowHeight. The bank does the same.
    ReportItem operation = ReportItem::field({c.operation, 0, c.operationW, rowHeight},
                                             QStringLiteral("OperazioneControparte"), wrapped);
    operation.grows = true;
    ReportItem bank =
        ReportItem::field({c.bank, 0, c.bankW, rowHeight}, QStringLiteral("Banca"), wrapped);
    bank.grows = true;
    data.add(std::move(operation)).add(std::move(bank));
    for (int i = 0; i < 7; ++i)
        data.add(ReportItem::field({c.amounts[i], 0, kAmountW, rowHeight},
                                   QLatin1String(kAmountFields[i]), money(), ValueFormat::Money));
    if (rowRules) {
        // Midway between neighbouring columns, as high as the row grows.
        std::vector<std::pair<double, double>> spans{
            {c.data, c.dataW}, {c.operation, c.operationW}, {c.bank, c.bankW}};
        for (double x : c.amounts)
            spans.emplace_back(x, kAmountW);
        // Starts from the second span, since a rule needs a column on both sides: ten columns give
        // nine rules.
        for (size_t i = 1; i < spans.size(); ++i) {
            // Between date and operation, for instance, the A4 layout has (0 + 22 + 23.5) / 2 =
            // 22.75.
            const double x = (spans[i - 1].first + spans[i - 1].second + spans[i].first) / 2;
            ReportItem rule = ReportItem::line({x, 0}, {x, rowHeight}, 0.5);
            rule.stretch = true;
            data.add(std::move(rule));
        }
    }
}

} // namespace

JournalReport::JournalReport(const RegisterSnapshot &r, const BoxTexts &texts)
{
    State &s = m_state;
    s.rows = r.rows;
    s.totals = r.totals;
    // The closing cash and bank stay numbers, which the report formats itself. The opening values
    // and the total balance are turned into texts here.
    s.closingCash = r.balances.closing.cash;
    s.closingBank = r.balances.closing.bank;
    s.bank = r.filter.bank;
    // The same texts the register shows for these values.
    s.openingCash = Formats::money(r.balances.opening.values.cash);
    s.openingBank = Formats::money(r.balances.opening.values.bank);
    s.openingOffCash = Formats::money(r.balances.opening.values.offCash);
    s.totalBalance = Formats::money(r.balances.closing.total);
    s.month = texts.month;
    s.year = texts.year;
    s.from = texts.from;
    s.to = texts.to;
    // The dates of the filter are kept beside the texts: the texts are printed as the period,
    // while the dates select the documents and go into the file name.
    s.periodStart = r.filter.periodStart;
    s.periodEnd = r.filter.periodEnd;
    // Without DM the web address and the document names are not filled in, and the rows are
    // printed without attachments.
    if (DM) {
        s.webAddress = DM->settings().makerWebSite();
        // Asked for by period alone, so entries that a bank filter leaves out may be among them.
        // That does no harm here, because dspNota looks the names up by the id of a listed row.
        s.documents =
            AttachmentStore(*DM).names(AttachmentOwner::Entry, s.periodStart, s.periodEnd);
    }
}

// Lets pdfWriter make a report from a State it has kept, with no register snapshot at hand.
JournalReport::JournalReport(State state) : m_state(std::move(state)) {}

// Builds a new report at each call: page, shared bands, closing totals, page footer, and last the
// variables that the items name. A name used in a band and its setVariable call must match letter
// for letter.
std::shared_ptr<Report> JournalReport::journal() const
{
    const State &s = m_state;
    auto report = std::make_shared<Report>();
    report->title = QStringLiteral("Prima Nota");
    report->printDate = s.printDate;
    PageSetup page;
    page.paper = QPageSize::A4;
    page.orientation = QPageLayout::Landscape;
    page.marginsMm = QMarginsF(10, 10, 10, 10);
    ReportLayout &l = report->addLayout(page);
    l.data = dspNota(s.rows, s.documents);
    const Columns &c = kReportColumns;
    // The header is of the page kind here, the rows are at least 4.5 mm high and vertical rules
    // separate the columns.
    addTitleHeaderAndRows(l, c, K::PageHeader, 4.5, true);

    ReportBand &footer = l.addBand(K::Footer, 21.8);
    footer.add(ReportItem::line({0, 0.5}, {c.width, 0.5}, 1))
        .add(ReportItem::textItem({0, 1.5, 18.8, 4.5}, QStringLiteral("MOVIMENTI : "), plain(8)))
        .add(ReportItem::variable({18.8, 1.5, 30, 4.5}, QStringLiteral("TotMov"), plain(8),
                                  ValueFormat::Integer));
    // In the order of the amount columns, so each sum stands under its own. AvereC and the like
    // are variables here, the sums set below; the fields of the same name in the data band are
    // amounts of a single row.
    const char *const totals[7] = {"FCassa", "AvereC", "DareC", "AvereB",
                                   "DareB",  "SaldoC", "SaldoB"};
    for (int i = 0; i < 7; ++i)
        footer.add(ReportItem::variable({c.amounts[i], 1.5, kAmountW, 4.5},
                                        QLatin1String(totals[i]), money(), ValueFormat::Money));
    TextStyle right = aligned(bold(10), Qt::AlignRight | Qt::AlignTop);
    right.shrink = true;
    // The label ends at 226.8 and the value starts 2 mm further on, running to the right margin:
    // 277 - 228.8 = 48.2 mm. SaldoTot is already a formatted text, so no format is given.
    footer
        .add(ReportItem::textItem({146.8, 6.5, 80, 5.5}, QStringLiteral("SALDO TOTALE : "), right))
        .add(ReportItem::variable({228.8, 6.5, c.width - 228.8, 5.5}, QStringLiteral("SaldoTot"),
                                  right));

    ReportBand &pageFooter = l.addBand(K::PageFooter, 6);
    const QImage logo = logoPicture();
    double x = 0;
    if (!logo.isNull()) {
        // The height is fixed and the width follows the picture's proportions: one of 400 by 100
        // pixels becomes 18 mm wide, and the web address starts at 19. Without a logo the address
        // starts at the margin.
        const double h = 4.5;
        const double w = h * logo.width() / logo.height();
        pageFooter.add(ReportItem::pictureItem({0, 0.8, w, h}, logo));
        x = w + 1;
    }
    TextStyle link = plain(8);
    link.underline = true;
    // The page number's box is 80 mm wide and starts at 277 / 2 - 40 = 98.5, so its centre is that
    // of the page.
    pageFooter.add(ReportItem::textItem({x, 1.2, 80, 4.5}, s.webAddress, link))
        .add(ReportItem::textItem({c.width / 2 - 40, 1.2, 80, 4.5},
                                  QStringLiteral("[Page#] di [TotalPages#]"),
                                  aligned(plain(8), Qt::AlignHCenter | Qt::AlignTop)))
        .add(ReportItem::textItem({c.width - 40, 1.2, 40, 4.5}, QStringLiteral("[Date]"),
                                  aligned(plain(8), Qt::AlignRight | Qt::AlignTop)));

    // The sums and balances carry their numbers; the texts taken from the register's
    // labels are shown as they stand there.
    report->setVariable(QStringLiteral("DareC"), s.totals.DareC);
    report->setVariable(QStringLiteral("AvereC"), s.totals.AvereC);
    report->setVariable(QStringLiteral("FCassa"), s.totals.FuoriCassa);
    report->setVariable(QStringLiteral("DareB"), s.totals.DareB);
    report->setVariable(QStringLiteral("AvereB"), s.totals.AvereB);
    report->setVariable(QStringLiteral("SaldoC"), s.closingCash);
    report->setVariable(QStringLiteral("SaldoB"), s.closingBank);
    report->setVariable(QStringLiteral("TotMov"), s.totals.count);
    report->setVariable(QStringLiteral("SaldoTot"), s.totalBalance);
    report->setVariable(QStringLiteral("Period"), s.from + QStringLiteral(" - ") + s.to);
    report->setVariable(QStringLiteral("RipFCassa"), s.openingOffCash);
    report->setVariable(QStringLiteral("SaldoMCassa"), s.openingCash);
    report->setVariable(QStringLiteral("SaldoMBanca"), s.openingBank);
    // An empty bank in the filter is printed as "Tutte".
    report->setVariable(QStringLiteral("Banca"),
                        s.bank.isEmpty() ? QStringLiteral("Tutte") : s.bank);
    return report;
}

// Uses the shared bands alone, without totals or page footer, so it sets just the five variables
// that the header names.
std::shared_ptr<Report> JournalReport::spreadsheet() const
{
    const State &s = m_state;
    auto report = std::make_shared<Report>();
    report->title = QStringLiteral("Prima Nota");
    report->printDate = s.printDate;
    PageSetup page;
    // Given as 210 by 350 and turned by the landscape orientation, so the rows run along the 350
    // mm side. Size, margins and the width in kSheetColumns must be changed together.
    page.customSizeMm = QSizeF(210, 350);
    page.orientation = QPageLayout::Landscape;
    page.marginsMm = QMarginsF(10, 10, 10, 10);
    // Lets the one page run on for as many rows as there are, instead of breaking it.
    page.endless = true;
    ReportLayout &l = report->addLayout(page);
    l.data = dspNota(s.rows, s.documents);
    // One page: the header stands once, above the rows.
    addTitleHeaderAndRows(l, kSheetColumns, K::Header, 4, false);
    report->setVariable(QStringLiteral("Period"), s.from + QStringLiteral(" - ") + s.to);
    report->setVariable(QStringLiteral("SaldoMCassa"), s.openingCash);
    report->setVariable(QStringLiteral("SaldoMBanca"), s.openingBank);
    report->setVariable(QStringLiteral("RipFCassa"), s.openingOffCash);
    report->setVariable(QStringLiteral("Banca"), s.bank);
    return report;
}

// The same name as pdfFileName without its extension, for callers that add their own.
QString JournalReport::fileBaseName() const
{
    QString name =
        TFMail::pdfFileName(m_state.month, m_state.year, m_state.periodStart, m_state.periodEnd);
    // Cuts four characters whatever they are, so it relies on TFMail ending the name with the
    // extension.
    name.chop(4); // ".pdf"
    return name;
}

// Lays the journal out anew at each call. The returned result tells whether the writing worked;
// pdfWriter turns a failed one into an exception.
ExportResult JournalReport::writePdf(const QString &path, const QString &userPassword) const
{
    PdfOptions options;
    options.userPassword = userPassword;
    options.ownerOnly = true; // it waits in Temp to be mailed
    return PdfWriter::write(journal(), path, options);
}

// The function carries its own copy of the State, so it can run after this object is gone. It
// returns nothing, and so reports a failure by throwing the result's message.
JournalReport::MailPdf JournalReport::pdfWriter() const
{
    return [state = m_state](const QString &path, const QString &password) {
        const ExportResult result = JournalReport(state).writePdf(path, password);
        if (!result.ok)
            throw std::runtime_error(result.message.toStdString());
    };
}

// Reads the store at the time of the call, not the names kept in the State, so DM must be set.
QVector<Attachment> JournalReport::documentsSent() const
{
    QSet<int> listed;
    // The ids of the rows in the report. The store is asked by period and can also return
    // documents of entries the register has filtered out; these are dropped below, and the rest
    // keep the store's order.
    for (int r = 0; r < m_state.rows.size(); ++r)
        listed.insert(m_state.rows.id(r));
    QVector<Attachment> documents;
    for (const Attachment &a : AttachmentStore(*DM).listIn(AttachmentOwner::Entry,
                                                           m_state.periodStart, m_state.periodEnd))
        if (listed.contains(a.ownerId))
            documents << a;
    return documents;
}

// Made from the same month, year and dates as fileBaseName, so the two names always agree.
QString JournalReport::pdfFileName() const
{
    return TFMail::pdfFileName(m_state.month, m_state.year, m_state.periodStart, m_state.periodEnd);
}
