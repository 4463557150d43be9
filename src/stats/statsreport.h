#pragma once

#include "statscore/statstables.h"

#include <QDate>
#include <QString>

#include <memory>

struct Report;
class TFStatistiche;

// The printout of the yearly statistics: three parts, each on sheets of its own, A4
// landscape. "STATISTICHE <year>" is the monthly table, "GRAFICO STATISTICHE <year>"
// the line chart of the same figures and "RIEPILOGO <year>" the summary by category
// or counterpart, running over as many sheets as it needs. Every sheet ends with the
// footer that counts the sheets of the whole report; the outline names the parts.
namespace StatsReport {

struct Figures
{
    int year = 0;
    Stats::VTStats stats;
    Stats::VTRiepilogo summary;
    QDate printDate = QDate::currentDate();
    QString webAddress; // the footer's line of text beside the picture
};

// The figures as the window holds them at this moment, the web address from the
// program's settings.
Figures figuresOf(const TFStatistiche &window);
std::shared_ptr<Report> build(const Figures &figures);

} // namespace StatsReport
