#pragma once

#include "statscore/statstables.h"

#include <QChartView>
#include <QColor>
#include <QVector>

class QBarCategoryAxis;
class QChart;
class QLineSeries;
class QValueAxis;

// The line chart of "Grafico Statistiche": six series over the twelve months,
// "Saldo" drawn wider in navy, the month names along the x axis, no point marks, the
// legend at the top left, no title, on white.
class StatsChart final : public QChartView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsChart)
public:
    explicit StatsChart(QWidget *parent = nullptr);

    void setTable(const Stats::VTStats &table);
    // The series in their order: "Fuori Cassa", "Entrate Cassa", "Uscite Cassa",
    // "Entrate Banca", "Uscite Banca", "Saldo".
    const QVector<QLineSeries *> &series() const { return m_series; }
    QBarCategoryAxis *monthAxis() const { return m_months; }
    QValueAxis *amountAxis() const { return m_amounts; }

    // How one of the six series is drawn: an invalid colour keeps the chart's own
    // colour for its place.
    struct Look
    {
        const char *name;
        QColor colour;
        qreal width;
    };
    // Adds the six series to `chart`, in the order of series(), drawn as `looks` say,
    // with no point marks; the window and the printed report draw them alike.
    static QVector<QLineSeries *> addSeries(QChart &chart, const Look (&looks)[6]);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeLegend();

    QChart *m_chart;
    QVector<QLineSeries *> m_series;
    QBarCategoryAxis *m_months;
    QValueAxis *m_amounts;
};
