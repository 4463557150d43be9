#pragma once

#include "statscore/statstables.h"
#include "statscore/yearstatistics.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class StatsChart;
class StatsGrid;
class VTRiepilogoModel;
class VTStatsModel;

// The yearly statistics "Statistiche": the figures of the year in the year box month
// by month, as a table and as a line chart, and a summary that spreads the net result
// of every category or every counterpart over the twelve months. It computes them
// when it is shown and again whenever the year or the grouping changes; it only reads
// the archive (through DM->TSGenerico).
class TFStatistiche final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFStatistiche)
public:
    // The window opens on the current year; `year`, where given (tests and benchmarks
    // look at years of their own), is shown first instead. 0 or a year outside the
    // box takes the current year.
    explicit TFStatistiche(QWidget *parent = nullptr, int year = 0);
    ~TFStatistiche() override;

    int year() const;
    Stats::Grouping grouping() const;
    // The row sets as they stand after the last filling.
    const Stats::VTStats &stats() const { return m_stats; }
    const Stats::VTRiepilogo &summary() const { return m_summary; }

    QSpinBox *yearBox() const { return m_SEAnno; }
    QTabWidget *tabs() const { return m_tabs; }
    StatsGrid *statsGrid() const { return m_DBGStats; }
    StatsGrid *summaryGrid() const { return m_DBGRiepilogo; }
    StatsChart *chart() const { return m_chart; }
    QRadioButton *categoryButton() const { return m_RBCategoria; }
    QRadioButton *counterpartButton() const { return m_RBControparte; }
    QPushButton *printButton() const { return m_BStampa; }
    // How many times each row set has been filled (for tests of what refills what).
    int statsFillings() const { return m_statsFillings; }
    int summaryFillings() const { return m_summaryFillings; }
    const YearStatistics &figures() const { return m_figures; }

public slots:
    // Prints the two row sets as they stand, for the year and grouping shown: the
    // report opens in its preview, from which it is printed or exported.
    void BStampaClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    QWidget *buildTopStrip();
    QWidget *buildSummaryTab();
    void onYearChanged();
    void onGroupingChosen();
    void fillAll();
    void fillSummary();
    void showTables();

    YearStatistics m_figures;
    Stats::VTStats m_stats;
    Stats::VTRiepilogo m_summary;
    int m_firstYear;
    bool m_shown = false;
    int m_statsFillings = 0;
    int m_summaryFillings = 0;

    VTStatsModel *m_statsModel;
    VTRiepilogoModel *m_summaryModel;
    QLabel *m_picture;
    QSpinBox *m_SEAnno;
    QPushButton *m_BStampa;
    QTabWidget *m_tabs;
    StatsGrid *m_DBGStats;
    StatsChart *m_chart;
    QRadioButton *m_RBCategoria;
    QRadioButton *m_RBControparte;
    StatsGrid *m_DBGRiepilogo;
};
