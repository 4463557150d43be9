/*
 * Fits a report's text items to a grid of columns and rows and streams it as XML. Sheet's
 * constructor plans before anything is written: it gathers the column edges of all layouts, then
 * turns the text items of each band into cells and collects their styles. write() puts out styles,
 * columns and bands in that order and evaluates an item only when its cell is written, so one plan
 * serves all data rows. Sheet keeps pointers into the report, which must stay alive and unchanged
 * meanwhile. A cancel or an error while writing drops the unfinished file.
 */
#include "reports/spreadsheetwriter.h"

#include "reports/exportprogress.h"
#include "reports/reportevaluator.h"
#include "store/safewrite.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

namespace SpreadsheetWriter {

namespace {

const QString kNs = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");

// Positions closer than this are the same column or row.
long long key(double mm)
{
    // Rounds to tenths of a millimetre: 12.31 and 12.34 both give 123, while 12.38 gives 124.
    return std::llround(mm * 10);
}

double mmToPt(double mm)
{
    return mm * 72.0 / 25.4;
}

// A stored text as XML 1.0 can hold it: tabs, line breaks and every other character
// pass, each control character XML refuses (a pasted \x01 or \x1b), a noncharacter
// and half a surrogate pair become U+FFFD. Written as it is, one such character in
// an archive (another program may have put it there) made every export fail.
QString xmlText(const QString &text)
{
    const auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
               (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i < n; ++i) { // the usual text needs no copy
        const char16_t u = text.at(i).unicode();
        // Even a sound surrogate pair ends this loop, since one unit alone can't tell whether its
        // other half follows; the loop below looks at both.
        if (QChar::isSurrogate(u) || !allowed(u))
            break;
    }
    if (i == n)
        return text;
    QString out = text.left(i);
    // No replacement is longer than what it replaces, so n units are enough.
    out.reserve(n);
    for (; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(ch, text.at(i + 1));
            if (allowed(c))
                out.append(ch).append(text.at(i + 1));
            else
                out.append(QChar::ReplacementCharacter);
            // The low half was dealt with together with the high one.
            ++i;
        } else if (ch.isSurrogate() || !allowed(ch.unicode())) {
            out.append(QChar::ReplacementCharacter);
        } else {
            out.append(ch);
        }
    }
    return out;
}

// One item's place in a row: the column counted from 0, the number of further columns it spans (0
// for none) and the id of its style. The item belongs to the report and is evaluated anew each
// time the band is written.
struct Cell
{
    const ReportItem *item;
    int column;
    int mergeAcross;
    QString style;
};

// The planned rows of one band. A band without text items has none, which writeBand() turns into a
// single empty row.
struct BandRows
{
    std::vector<std::vector<Cell>> rows; // by distinct top
};

class Sheet
{
public:
    Sheet(const Report &report, QXmlStreamWriter &xml) : m_report(report), m_xml(xml)
    {
        // The edges must be complete first: rowsOf() looks up column numbers in them and lets the
        // last item of a row span up to their count.
        collectColumns();
        // All bands are planned here rather than when they are written, because styleOf() collects
        // the styles on the way and writeStyles() needs the full set before the first row.
        for (const ReportLayout &layout : report.layouts)
            for (const ReportBand &band : layout.bands)
                m_bands.emplace(&band, rowsOf(band));
    }

    void writeStyles()
    {
        m_xml.writeStartElement(QStringLiteral("Styles"));
        m_xml.writeStartElement(QStringLiteral("Style"));
        m_xml.writeAttribute(QStringLiteral("ss:ID"), QStringLiteral("Default"));
        m_xml.writeAttribute(QStringLiteral("ss:Name"), QStringLiteral("Normal"));
        m_xml.writeEmptyElement(QStringLiteral("Font"));
        m_xml.writeAttribute(QStringLiteral("ss:FontName"), QStringLiteral("Tahoma"));
        m_xml.writeAttribute(QStringLiteral("ss:Size"), QStringLiteral("8"));
        // Closes the Style; an element begun with writeEmptyElement() needs no end of its own.
        m_xml.writeEndElement();
        for (const auto &[id, item] : m_styleItems)
            writeStyle(id, *item);
        m_xml.writeEndElement();
    }

    void writeColumns()
    {
        for (size_t i = 0; i < m_edges.size(); ++i) {
            // A column reaches to the next edge, the last one to the rightmost end of any text.
            // Edges 10 and 40 with a rightmost end of 90 give 30 and 50 mm, written as 85.04 and
            // 141.73 points.
            const double right = i + 1 < m_edges.size() ? m_edges[i + 1] : m_lastRight;
            m_xml.writeEmptyElement(QStringLiteral("Column"));
            // The floor of 2 mm keeps a column between two close edges from shrinking to almost
            // nothing.
            m_xml.writeAttribute(QStringLiteral("ss:Width"),
                                 QString::number(mmToPt(qMax(2.0, right - m_edges[i])), 'f', 2));
        }
    }

    // Writes a band once, one sheet row for each distinct top. `row` is the data row to evaluate,
    // or -1 for bands that stand outside the data. A band that isn't part of the report given to
    // the constructor makes the lookup throw.
    void writeBand(const ReportEvaluator &eval, const ReportBand &band, int row)
    {
        const BandRows &rows = m_bands.at(&band);
        if (rows.rows.empty()) {
            m_xml.writeEmptyElement(QStringLiteral("Row")); // an empty line stays
            return;
        }
        for (const std::vector<Cell> &cells : rows.rows) {
            m_xml.writeStartElement(QStringLiteral("Row"));
            // The column the next cell falls in when it carries no index; it starts anew in each
            // row.
            int next = 0;
            for (const Cell &cell : cells)
                writeCell(eval.evaluate(*cell.item, row, false), cell, next);
            m_xml.writeEndElement();
        }
    }

private:
    // Takes the edges of all layouts together, since they share one set of columns. Items that
    // aren't text take no part.
    void collectColumns()
    {
        std::vector<double> edges;
        for (const ReportLayout &layout : m_report.layouts)
            for (const ReportBand &band : layout.bands)
                for (const ReportItem &item : band.items)
                    if (item.isText()) {
                        edges.push_back(item.rectMm.left());
                        m_lastRight = qMax(m_lastRight, item.rectMm.right());
                    }
        std::sort(edges.begin(), edges.end());
        // After the sort equal keys stand side by side, so comparing with the last kept edge is
        // enough; the leftmost of each group stays.
        for (double e : edges)
            if (m_edges.empty() || key(e) != key(m_edges.back()))
                m_edges.push_back(e);
    }

    // Compares by key, just as collectColumns() merged the edges: with 12.31 kept, an item at
    // 12.34 still finds its column. The left edge of a text item has a match, so the 0 is only a
    // fallback.
    int columnOf(double mm) const
    {
        for (size_t i = 0; i < m_edges.size(); ++i)
            if (key(m_edges[i]) == key(mm))
                return int(i);
        return 0;
    }

    BandRows rowsOf(const ReportBand &band)
    {
        // The map's ascending keys put the rows in order from top to bottom.
        std::map<long long, std::vector<const ReportItem *>> byTop;
        for (const ReportItem &item : band.items)
            if (item.isText())
                byTop[key(item.rectMm.top())].push_back(&item);
        BandRows out;
        for (auto &[top, items] : byTop) {
            // The cells of a row are written from left to right, and the span below is limited by
            // the item that follows in this order.
            std::sort(items.begin(), items.end(), [](const ReportItem *a, const ReportItem *b) {
                return a->rectMm.left() < b->rectMm.left();
            });
            std::vector<Cell> cells;
            for (size_t i = 0; i < items.size(); ++i) {
                const int column = columnOf(items[i]->rectMm.left());
                if (!cells.empty() && cells.back().column == column)
                    continue; // two texts in one cell: the first one stays
                // Across the columns the item covers, up to the next item.
                const int limit = i + 1 < items.size() ? columnOf(items[i + 1]->rectMm.left())
                                                       : int(m_edges.size());
                // With edges 10, 40 and 70, a text from 10 to 65 followed by one at 70 has limit
                // 2: it takes in column 1, as 40 lies before 64.95, and stops there, so
                // mergeAcross is 1. The 0.05 mm keeps a text that ends a hair past an edge out of
                // the next column.
                int last = column;
                while (last + 1 < limit &&
                       m_edges[size_t(last) + 1] < items[i]->rectMm.right() - 0.05)
                    ++last;
                cells.push_back({items[i], column, last - column, styleOf(*items[i])});
            }
            out.rows.push_back(std::move(cells));
        }
        return out;
    }

    // Gives items that look alike one style id and records a look when it first turns up. The key
    // must hold whatever writeStyle() takes from the item, or two different looks would share an
    // id. Vertical alignment is left out because writeStyle() sets it to Top throughout.
    QString styleOf(const ReportItem &item)
    {
        const TextStyle &s = item.style;
        const QString k =
            QStringLiteral("%1|%2|%3%4%5|%6|%7|%8|%9|%10")
                .arg(s.family)
                .arg(s.pointSize)
                .arg(s.bold)
                .arg(s.italic)
                .arg(s.underline)
                .arg(s.color.name(), s.background.isValid() ? s.background.name() : QString())
                .arg(int(s.alignment & Qt::AlignHorizontal_Mask))
                .arg(int(item.format))
                .arg(s.wrap);
        auto found = m_styleIds.find(k);
        if (found != m_styleIds.end())
            return found->second;
        QString id = QStringLiteral("s%1").arg(m_styleIds.size() + 20);
        m_styleIds.emplace(k, id);
        // The first item with a look stands for all that share it; writeStyle() reads only its
        // style and format.
        m_styleItems.emplace_back(id, &item);
        return id;
    }

    void writeStyle(const QString &id, const ReportItem &item)
    {
        const TextStyle &s = item.style;
        m_xml.writeStartElement(QStringLiteral("Style"));
        m_xml.writeAttribute(QStringLiteral("ss:ID"), id);
        m_xml.writeEmptyElement(QStringLiteral("Alignment"));
        // Justified text has neither the right nor the centre bit set and comes out as Left.
        const Qt::Alignment h = s.alignment & Qt::AlignHorizontal_Mask;
        m_xml.writeAttribute(QStringLiteral("ss:Horizontal"),
                             h & Qt::AlignRight     ? QStringLiteral("Right")
                             : h & Qt::AlignHCenter ? QStringLiteral("Center")
                                                    : QStringLiteral("Left"));
        m_xml.writeAttribute(QStringLiteral("ss:Vertical"), QStringLiteral("Top"));
        if (s.wrap)
            m_xml.writeAttribute(QStringLiteral("ss:WrapText"), QStringLiteral("1"));
        m_xml.writeEmptyElement(QStringLiteral("Font"));
        m_xml.writeAttribute(QStringLiteral("ss:FontName"), s.family);
        m_xml.writeAttribute(QStringLiteral("ss:Size"), QString::number(s.pointSize));
        m_xml.writeAttribute(QStringLiteral("ss:Color"), s.color.name().toUpper());
        if (s.bold)
            m_xml.writeAttribute(QStringLiteral("ss:Bold"), QStringLiteral("1"));
        if (s.italic)
            m_xml.writeAttribute(QStringLiteral("ss:Italic"), QStringLiteral("1"));
        if (s.underline)
            m_xml.writeAttribute(QStringLiteral("ss:Underline"), QStringLiteral("Single"));
        if (s.background.isValid()) {
            m_xml.writeEmptyElement(QStringLiteral("Interior"));
            m_xml.writeAttribute(QStringLiteral("ss:Color"), s.background.name().toUpper());
            m_xml.writeAttribute(QStringLiteral("ss:Pattern"), QStringLiteral("Solid"));
        }
        // Other formats get no NumberFormat and so keep the general one.
        if (item.format == ValueFormat::Money || item.format == ValueFormat::Date ||
            item.format == ValueFormat::Integer) {
            m_xml.writeEmptyElement(QStringLiteral("NumberFormat"));
            m_xml.writeAttribute(QStringLiteral("ss:Format"),
                                 item.format == ValueFormat::Money  ? QStringLiteral("#,##0.00")
                                 : item.format == ValueFormat::Date ? QStringLiteral("dd/mm/yyyy")
                                                                    : QStringLiteral("0"));
        }
        m_xml.writeEndElement();
    }

    // Writes one cell. A value that is invalid, or has no text and isn't a number, leaves out Data
    // but keeps the styled cell, so its background and span remain. `next` is moved past the span
    // for the following cell.
    void writeCell(const ItemValue &value, const Cell &cell, int &next)
    {
        m_xml.writeStartElement(QStringLiteral("Cell"));
        // ss:Index counts from 1 and is needed only after a gap: a cell in column 0 that spans one
        // more leaves next at 2, so a cell in column 3 gets index 4.
        if (cell.column != next)
            m_xml.writeAttribute(QStringLiteral("ss:Index"), QString::number(cell.column + 1));
        if (cell.mergeAcross > 0)
            m_xml.writeAttribute(QStringLiteral("ss:MergeAcross"),
                                 QString::number(cell.mergeAcross));
        m_xml.writeAttribute(QStringLiteral("ss:StyleID"), cell.style);
        next = cell.column + cell.mergeAcross + 1;
        const ValueFormat format = cell.item->format;
        // Amounts and whole numbers come as numbers alone: no printed text is made
        // for a cell that holds the number.
        const bool number = value.value.typeId() == QMetaType::Double &&
                            (format == ValueFormat::Money || format == ValueFormat::Integer);
        if (value.value.isValid() && (number || !value.text.isEmpty())) {
            m_xml.writeStartElement(QStringLiteral("Data"));
            if (number) {
                m_xml.writeAttribute(QStringLiteral("ss:Type"), QStringLiteral("Number"));
                // QString::number() ignores the locale, so the decimal mark is a point and nothing
                // is grouped: an amount of 1234.5 is written as 1234.50.
                m_xml.writeCharacters(QString::number(value.value.toDouble(), 'f',
                                                      format == ValueFormat::Money ? 2 : 0));
            } else if (value.value.typeId() == QMetaType::QDate) {
                // The value's type decides here, not the item's format. DateTime wants a time as
                // well, so midnight is added, as in 2024-03-01T00:00:00.000.
                m_xml.writeAttribute(QStringLiteral("ss:Type"), QStringLiteral("DateTime"));
                m_xml.writeCharacters(value.value.toDate().toString(Qt::ISODate) +
                                      QStringLiteral("T00:00:00.000"));
            } else {
                m_xml.writeAttribute(QStringLiteral("ss:Type"), QStringLiteral("String"));
                // The sheet isn't split into pages, so page number and count are both filled in as
                // 1. xmlText() comes last, over the finished text.
                m_xml.writeCharacters(
                    xmlText(ReportEvaluator::hasPageTokens(value.text)
                                ? ReportEvaluator::fillPageTokens(value.text, 1, 1)
                                : value.text));
            }
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
    }

    const Report &m_report;
    QXmlStreamWriter &m_xml;
    // Ascending left edges in mm; the index of an edge is its column number.
    std::vector<double> m_edges;
    double m_lastRight = 0;
    // Keyed by address, so writeBand() must be given the bands of m_report itself, not copies.
    std::map<const ReportBand *, BandRows> m_bands;
    std::map<QString, QString> m_styleIds;
    // The styles in the order they are written; m_styleIds is sorted by key and serves only to
    // find an id again.
    std::vector<std::pair<QString, const ReportItem *>> m_styleItems;
};

} // namespace

ExportResult write(const Report &report, const QString &path, QWidget *progressParent)
{
    QSaveFile file(path);
    if (const QString error = SafeWrite::open(file); !error.isEmpty())
        return ExportResult::failure(path, error);
    try {
        QXmlStreamWriter xml(&file);
        xml.setAutoFormatting(false);
        xml.writeStartDocument();
        // Tells Windows to open this XML file with Excel.
        xml.writeProcessingInstruction(QStringLiteral("mso-application"),
                                       QStringLiteral("progid=\"Excel.Sheet\""));
        xml.writeStartElement(QStringLiteral("Workbook"));
        // The attribute names carry their ss: prefix as plain text, so the prefix is declared by
        // hand too, beside the default namespace of the elements.
        xml.writeAttribute(QStringLiteral("xmlns"), kNs);
        xml.writeAttribute(QStringLiteral("xmlns:ss"), kNs);
        Sheet sheet(report, xml);
        sheet.writeStyles();
        xml.writeStartElement(QStringLiteral("Worksheet"));
        // Excel takes at most 31 characters for a sheet name. The cut comes before xmlText(),
        // which then also replaces half a surrogate pair left by the cut.
        xml.writeAttribute(QStringLiteral("ss:Name"), report.title.isEmpty()
                                                          ? QStringLiteral("Foglio1")
                                                          : xmlText(report.title.left(31)));
        xml.writeStartElement(QStringLiteral("Table"));
        sheet.writeColumns();
        // Counts the data rows of all layouts together; `done` likewise runs on from one layout to
        // the next.
        int total = 0;
        for (const ReportLayout &layout : report.layouts)
            total += layout.data ? layout.data->rowCount() : 0;
        ExportProgress progress(progressParent, total);
        int done = 0;
        using K = ReportBand::Kind;
        for (const ReportLayout &layout : report.layouts) {
            const ReportEvaluator eval(report, layout);
            // Several bands of one kind are written one after another, in the layout's order.
            auto bands = [&](K kind, int row) {
                for (const ReportBand &band : layout.bands)
                    if (band.kind == kind)
                        sheet.writeBand(eval, band, row);
            };
            // Headers and footers are written even when the layout has no data rows.
            bands(K::Title, -1);
            bands(K::PageHeader, -1);
            bands(K::Header, -1);
            const int rows = layout.data ? layout.data->rowCount() : 0;
            for (int row = 0; row < rows; ++row) {
                bands(K::Data, row);
                ++done;
                if (!progress.step(done)) {
                    // Without a commit QSaveFile leaves the target as it was.
                    file.cancelWriting();
                    return ExportResult::cancel();
                }
                // More rows can't mend a failed write; the check after the document's end reports
                // it.
                if (xml.hasError())
                    break;
            }
            bands(K::Footer, -1);
            bands(K::PageFooter, -1);
        }
        xml.writeEndElement(); // Table
        xml.writeEndElement(); // Worksheet
        xml.writeEndElement(); // Workbook
        xml.writeEndDocument();
        // The file's own error is preferred because it names the cause; the general text serves
        // when only the XML writer noticed a failure.
        if (xml.hasError() || file.error() != QFileDevice::NoError) {
            const QString error = file.error() != QFileDevice::NoError
                                      ? file.errorString()
                                      : QStringLiteral("scrittura incompleta (disco pieno?)");
            file.cancelWriting();
            return ExportResult::failure(path, error);
        }
    } catch (const std::exception &e) {
        // An exception from planning or evaluating lands here with the document half written, so
        // it must not reach the commit.
        file.cancelWriting();
        return ExportResult::failure(path, QString::fromUtf8(e.what()));
    }
    // The tail still in the buffer is written and checked before the rename.
    if (const QString error = SafeWrite::commit(file); !error.isEmpty())
        return ExportResult::failure(path, error);
    return {};
}

} // namespace SpreadsheetWriter
