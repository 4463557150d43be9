#pragma once

#include "reports/reportdatasource.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

// A report as its author defines it: page set-ups, bands and the items on them,
// placed in millimetres, plus the variables the items may show. ReportLayouter
// turns it into pages; nothing here knows how it is drawn.

struct PageSetup
{
    QPageSize::PageSizeId paper = QPageSize::A4;
    QSizeF customSizeMm; // when valid, used instead of `paper` (portrait sides)
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{10, 10, 10, 10};
    // One page that grows in height (and in width) to hold the whole report.
    bool endless = false;

    // The page's sides as it lies, in millimetres.
    QSizeF sizeMm() const;
    double printableWidthMm() const
    {
        return sizeMm().width() - marginsMm.left() - marginsMm.right();
    }
};

struct TextStyle
{
    QString family = QStringLiteral("Tahoma");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    QColor background; // invalid: none
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;    // breaks into lines at the item's width
    bool justify = false; // wrapped lines but the last fill the width
    bool shrink = false;  // a line too wide for the item is drawn smaller, to fit it
    bool frame = false;
    double frameWidthPt = 0.5;
    QColor frameColor = Qt::black;

    TextStyle &withSize(double pt)
    {
        pointSize = pt;
        return *this;
    }
    TextStyle &withBold(bool b = true)
    {
        bold = b;
        return *this;
    }
    TextStyle &withAlign(Qt::Alignment a)
    {
        alignment = a;
        return *this;
    }
};

enum class ValueFormat {
    Text,
    Money,   // Formats::money, a number in the spreadsheet
    Date,    // dd/MM/yyyy, a date in the spreadsheet
    Integer, // a whole number
};

struct ReportItem
{
    enum class Kind { Text, Field, Variable, Line, Rect, Picture, Custom };

    Kind kind = Kind::Text;
    // From the band's top and the left margin. A line runs from the top-left to
    // the bottom-right corner (height 0: horizontal, width 0: vertical).
    QRectF rectMm;
    // Text: the text, where "[Name]" shows a variable (any letter case), "[Date]"
    // the printing date and "[Page#]", "[<Page#>]", "[TotalPages#]" the page
    // number and count. Field: the data source's column. Variable: its name.
    QString text;
    ValueFormat format = ValueFormat::Text;
    TextStyle style;
    // Lines and rectangle borders (a rectangle fills with style.background).
    double lineWidthPt = 0.5;
    QColor lineColor = Qt::black;
    bool dotted = false;
    QImage picture;
    // Paints into `rect` (reference units, ReportUnits) of the page; `row` is the
    // data row of a data band, -1 elsewhere.
    std::function<void(QPainter &, const QRectF &rect, int row)> paint;
    // A wrapped text that grows its band to show every line.
    bool grows = false;
    // Height follows the band when it grows (vertical lines between columns).
    bool stretch = false;
    // Keeps its distance from the band's bottom when the band grows.
    bool anchorBottom = false;

    static ReportItem textItem(const QRectF &mm, const QString &text, const TextStyle &style = {});
    static ReportItem field(const QRectF &mm, const QString &column, const TextStyle &style = {},
                            ValueFormat format = ValueFormat::Text);
    static ReportItem variable(const QRectF &mm, const QString &name, const TextStyle &style = {},
                               ValueFormat format = ValueFormat::Text);
    static ReportItem line(const QPointF &fromMm, const QPointF &toMm, double widthPt = 0.5,
                           const QColor &color = Qt::black, bool dotted = false);
    static ReportItem rect(const QRectF &mm, double borderPt = 0.5,
                           const QColor &border = Qt::black, const QColor &fill = {});
    static ReportItem pictureItem(const QRectF &mm, const QImage &image);
    static ReportItem custom(const QRectF &mm,
                             std::function<void(QPainter &, const QRectF &, int)> paint);

    bool isText() const
    {
        return kind == Kind::Text || kind == Kind::Field || kind == Kind::Variable;
    }
};

struct ReportBand
{
    enum class Kind {
        Title,      // once, at the top of the layout's first page
        PageHeader, // at the top of every page
        Header,     // once, above the first data row
        Data,       // once per row of the layout's data source
        Footer,     // once, after the last row
        PageFooter, // at the bottom of every page
    };

    Kind kind = Kind::Data;
    double heightMm = 5;
    std::vector<ReportItem> items;
    bool startsNewPage = false;
    // An outline entry for each instance: a data band's column, or a fixed text.
    QString outlineColumn;
    QString outlineText;

    ReportBand &add(ReportItem item)
    {
        items.push_back(std::move(item));
        return *this;
    }
};

struct ReportLayout
{
    PageSetup page;
    std::vector<ReportBand> bands;
    std::shared_ptr<const ReportDataSource> data; // rows of the data bands
    QString outlineTitle;                         // an outline entry at the layout's first page

    ReportBand &addBand(ReportBand::Kind kind, double heightMm);
};

// Several layouts follow each other, each on new sheets; page numbers count the
// whole report.
struct Report
{
    QString title; // the document's title
    std::vector<ReportLayout> layouts;
    QDate printDate = QDate::currentDate();

    ReportLayout &addLayout(const PageSetup &page);
    // Names in any letter case.
    void setVariable(const QString &name, const QVariant &value);
    QVariant variable(const QString &name) const;
    bool hasVariable(const QString &name) const;
    bool hasOutline() const;

private:
    QHash<QString, QVariant> m_variables; // upper-case names
};
