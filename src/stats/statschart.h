#pragma once

#include "statscore/statstables.h"

#include <QChartView>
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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeLegend();

    QChart *m_chart;
    QVector<QLineSeries *> m_series;
    QBarCategoryAxis *m_months;
    QValueAxis *m_amounts;
};
