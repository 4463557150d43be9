#include "stats/statschart.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>

#include <cmath>

using namespace Stats;

namespace {

constexpr int kLegendLeft = 15;
constexpr int kLegendTop = 5;

// Dividing by 10000 turns millionths into cents, which std::round takes to the nearest whole,
// halves away from zero: 12345678 gives 1234.57, then 1235, then 12.35.
double amountOf(JournalMoney::Micros m)
{
    return std::round(double(m) / 10000.0) / 100.0; // to the cent, as the grid shows it
}

} // namespace

StatsChart::StatsChart(QWidget *parent)
    : QChartView(parent), m_chart(new QChart), m_months(new QBarCategoryAxis(m_chart)),
      m_amounts(new QValueAxis(m_chart))
{
    // Owned by the view; the view's own first chart it lets go without deleting it.
    QChart *first = chart();
    setChart(m_chart);
    delete first;
    setRenderHint(QPainter::Antialiasing);
    setBackgroundBrush(Qt::white);
    m_chart->setTitle(QString());
    m_chart->setBackgroundBrush(Qt::white);
    m_chart->setBackgroundRoundness(0);
    m_chart->setAnimationOptions(QChart::NoAnimation);

    const Look looks[] = {{"Fuori Cassa", QColor(), 2},
                          {"Entrate Cassa", QColor(0x00, 0x80, 0x00), 2},
                          {"Uscite Cassa", QColor(0xFF, 0x00, 0x00), 2},
                          {"Entrate Banca", QColor(0x00, 0xFF, 0x40), 2},
                          {"Uscite Banca", QColor(0xFF, 0x4F, 0x4F), 2},
                          {"Saldo", QColor(0x00, 0x00, 0x80), 3}};
    m_series = addSeries(*m_chart, looks);
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << monthName(m);
    m_months->append(months);
    m_chart->addAxis(m_months, Qt::AlignBottom);
    m_chart->addAxis(m_amounts, Qt::AlignLeft);
    m_amounts->setLabelFormat(QStringLiteral("%.0f"));
    for (QLineSeries *s : std::as_const(m_series)) {
        s->attachAxis(m_months);
        s->attachAxis(m_amounts);
    }

    // The legend sits on the chart's top left corner, above the plot.
    QLegend *legend = m_chart->legend();
    legend->setAlignment(Qt::AlignTop);
    legend->detachFromChart();
    legend->setBackgroundVisible(false);
    legend->setVisible(true);
    setTable(VTStats());
}

// The reference to an array of six makes the compiler reject a list of any other length.
QVector<QLineSeries *> StatsChart::addSeries(QChart &chart, const Look (&looks)[6])
{
    QVector<QLineSeries *> series;
    for (const Look &look : looks) {
        auto *s = new QLineSeries(&chart);
        s->setName(QString::fromLatin1(look.name));
        s->setPointsVisible(false);
        s->setPointLabelsVisible(false);
        chart.addSeries(s);
        QPen pen = s->pen(); // the theme's colour, set by addSeries
        if (look.colour.isValid())
            pen.setColor(look.colour);
        pen.setWidthF(look.width);
        s->setPen(pen);
        series << s;
    }
    return series;
}

void StatsChart::setTable(const VTStats &table)
{
    // Both bounds start at 0, so the zero line stays in view: values from 100 to 500 give a range
    // of 0 to 500.
    double low = 0, high = 0;
    for (int i = 0; i < m_series.size(); ++i) {
        QList<QPointF> points;
        for (const VTStatsRow &r : table.rows) {
            const JournalMoney::Micros values[] = {r.FuoriCassa,   r.EntrateCassa, r.UsciteCassa,
                                                   r.EntrateBanca, r.UsciteBanca,  r.Saldo()};
            const double v = amountOf(values[i]);
            // The month axis puts category k at x = k, January being 0.
            points << QPointF(r.NMese - 1, v);
            low = qMin(low, v);
            high = qMax(high, v);
        }
        m_series[i]->replace(points);
    }
    // As low is at most 0 and high at least 0, this happens just when there are no rows or all
    // values are 0; the axis then runs from 0 to 1 instead of having no height.
    if (high <= low)
        high = low + 1;
    m_amounts->setRange(low, high);
    // Widens the range just set to round tick values, so it must follow setRange.
    m_amounts->applyNiceNumbers();
}

void StatsChart::placeLegend()
{
    // A detached legend lays its markers out in the middle of the rectangle it is
    // given; a rectangle just as wide as the markers keeps them at the left.
    QLegend *legend = m_chart->legend();
    const QFontMetrics metrics(legend->font());
    qreal width = 0;
    for (const QLineSeries *s : std::as_const(m_series))
        width += metrics.horizontalAdvance(s->name()) + metrics.height() + 24;
    // The legend leaves 15 pixels free on both sides: a chart 400 wide allows at most 370. The
    // inner qMax keeps the limit from going negative on a very narrow chart.
    width = qMin(width, qMax<qreal>(0, m_chart->size().width() - 2 * kLegendLeft));
    const qreal height = metrics.height() + 12;
    legend->setGeometry(QRectF(kLegendLeft, kLegendTop, width, height));
    legend->update();
    QMargins margins = m_chart->margins();
    // Pushes the plot below the detached legend: with a font 14 pixels high the legend is 26 high
    // and the top margin 5 + 26 + 4 = 35.
    margins.setTop(int(kLegendTop + height + 4));
    m_chart->setMargins(margins);
}

void StatsChart::resizeEvent(QResizeEvent *event)
{
    // The base class gives the chart its new size, which placeLegend then reads.
    QChartView::resizeEvent(event);
    placeLegend();
}
