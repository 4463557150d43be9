/*
 * Runs the statistics dialog: one year's figures as a table, a line chart and a summary grouped in
 * one of two ways, with a print preview. The constructor builds the widgets, but the figures are
 * read on the first show and then again whenever the year changes or a grouping is clicked. Each
 * reading goes into local row sets, then into m_stats and m_summary, and from there to the models
 * and the chart. Until m_shown is set, changes to the controls read nothing.
 */
#include "stats/tfstatistiche.h"

#include "reports/reportpreview.h"
#include "stats/statschart.h"
#include "stats/statsgrid.h"
#include "stats/statsreport.h"
#include "stats/vtriepilogomodel.h"
#include "stats/vtstatsmodel.h"
#include "store/tdm.h"
#include "widgets/screenfit.h"

#include <QButtonGroup>
#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These bounds serve both the year box and the check of the year passed to the constructor, so an
// accepted year always fits the box.
constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2200;

// The year box: stepped with its arrows, the keyboard's arrows and the wheel, but
// its text is never typed.
class YearBox final : public QSpinBox
{
public:
    explicit YearBox(QWidget *parent) : QSpinBox(parent)
    {
        setRange(kFirstYear, kLastYear);
        setSingleStep(1);
        lineEdit()->setReadOnly(true);
        setContextMenuPolicy(Qt::NoContextMenu);
    }
};

// Renders the SVG at the screen's real resolution: 250 x 28 at a ratio of 2 gives a pixmap of 500
// x 56 pixels. Because the ratio is set before the painter is opened, drawing still uses the 250 x
// 28 logical size.
QPixmap picture(const QString &path, const QSize &size, qreal ratio)
{
    QSvgRenderer svg(path);
    QPixmap p(size * ratio);
    p.setDevicePixelRatio(ratio);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return p;
}

} // namespace

// DM->TSGenerico is dereferenced here, so it must exist before the window is created. A year
// outside the box's range is kept as 0, which later means the current year: 1999 and 0 both open
// on today's year.
TFStatistiche::TFStatistiche(QWidget *parent, int year)
    : QDialog(parent), m_figures(*DM->TSGenerico),
      m_firstYear(year >= kFirstYear && year <= kLastYear ? year : 0),
      m_statsModel(new VTStatsModel(this)), m_summaryModel(new VTRiepilogoModel(this))
{
    setWindowTitle(QStringLiteral("Statistiche"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setMinimumSize(500, 300);
    setSizeGripEnabled(true);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    buildWindow();
    // Restored, the window still fills most of the screen: a desktop that ignores the
    // maximised state would otherwise show the tables at their minimum, headings cut.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(roomOnScreen(this) * 9 / 10); // the frame included
        move(area.center() - rect().center());
    }
    // This comes after the resize and the move, so that the size set there is the one the window
    // returns to when it is no longer maximised.
    setWindowState(windowState() | Qt::WindowMaximized);
}

TFStatistiche::~TFStatistiche() = default;

void TFStatistiche::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    outer->addWidget(buildTopStrip());

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    // The numbers are proportions rather than fixed pixels; the grid scales them to its width.
    m_DBGStats = new StatsGrid(m_statsModel, {143, 90, 90, 90, 90, 90, 90, 90, 100}, m_tabs);
    m_DBGStats->setObjectName(QStringLiteral("DBGStats"));
    m_tabs->addTab(m_DBGStats, QStringLiteral("Statistiche"));
    m_chart = new StatsChart(m_tabs);
    m_chart->setObjectName(QStringLiteral("Grafico"));
    m_tabs->addTab(m_chart, QStringLiteral("Grafico Statistiche"));
    m_tabs->addTab(buildSummaryTab(), QStringLiteral("Riepilogo"));
    m_tabs->setCurrentIndex(0);
    outer->addWidget(m_tabs, 1);
    // m_stats has not been filled yet; this only gives the model a table to show until the first
    // fillAll.
    m_statsModel->setTable(m_stats);
}

QWidget *TFStatistiche::buildTopStrip()
{
    auto *strip = new QWidget(this);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    m_picture = new QLabel(strip);
    m_picture->setObjectName(QStringLiteral("Picture"));
    m_picture->setFixedSize(250, 28);
    m_picture->setPixmap(
        picture(QStringLiteral(":/pictures/statistiche.svg"), {250, 28}, devicePixelRatioF()));
    row->addWidget(m_picture);
    row->addStretch(1);
    auto *label = new QLabel(QStringLiteral("Anno :"), strip);
    row->addWidget(label);
    m_SEAnno = new YearBox(strip);
    m_SEAnno->setObjectName(QStringLiteral("SEAnno"));
    // The value is set before valueChanged is connected below, so setting up the box triggers no
    // reading.
    m_SEAnno->setValue(m_firstYear ? m_firstYear : QDate::currentDate().year());
    label->setBuddy(m_SEAnno);
    row->addWidget(m_SEAnno);
    row->addSpacing(10);
    m_BStampa = new QPushButton(QIcon(QStringLiteral(":/pictures/stampa.svg")),
                                QStringLiteral("&Stampa"), strip);
    m_BStampa->setObjectName(QStringLiteral("BStampa"));
    // Push buttons in a dialog are auto-default, and Enter pressed elsewhere in the window could
    // then start a print.
    m_BStampa->setAutoDefault(false);
    m_BStampa->setIconSize(QSize(20, 20));
    row->addWidget(m_BStampa);
    connect(m_SEAnno, &QSpinBox::valueChanged, this, &TFStatistiche::onYearChanged);
    connect(m_BStampa, &QPushButton::clicked, this, &TFStatistiche::BStampaClick);
    return strip;
}

QWidget *TFStatistiche::buildSummaryTab()
{
    auto *page = new QWidget(m_tabs);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(4, 4, 4, 4);
    auto *strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("Raggruppa per :"), page));
    m_RBCategoria = new QRadioButton(QStringLiteral("Categoria"), page);
    m_RBCategoria->setObjectName(QStringLiteral("RBCategoria"));
    m_RBControparte = new QRadioButton(QStringLiteral("Controparte"), page);
    m_RBControparte->setObjectName(QStringLiteral("RBControparte"));
    m_RBCategoria->setChecked(true);
    // The group joins both buttons in one signal. buttonClicked comes from clicks and not from
    // setChecked, so the initial choice above does not trigger a filling.
    auto *group = new QButtonGroup(page);
    group->addButton(m_RBCategoria);
    group->addButton(m_RBControparte);
    strip->addSpacing(8);
    strip->addWidget(m_RBCategoria);
    strip->addWidget(m_RBControparte);
    strip->addStretch(1);
    column->addLayout(strip);
    // The design widths add up to 135 + 13 * 55 = 850. In a viewport 1700 wide, where no column
    // needs more than its share, the first gets 270 and the others 110 each.
    QVector<int> widths{135};
    for (int m = 0; m < 13; ++m)
        widths << 55;
    m_DBGRiepilogo = new StatsGrid(m_summaryModel, widths, page);
    m_DBGRiepilogo->setObjectName(QStringLiteral("DBGRiepilogo"));
    column->addWidget(m_DBGRiepilogo, 1);
    connect(group, &QButtonGroup::buttonClicked, this, &TFStatistiche::onGroupingChosen);
    return page;
}

int TFStatistiche::year() const
{
    return m_SEAnno->value();
}

Stats::Grouping TFStatistiche::grouping() const
{
    using Stats::Grouping;
    // Categoria is the fallback: whatever the state of its own button, it applies unless
    // Controparte is checked.
    return m_RBControparte->isChecked() ? Grouping::Controparte : Grouping::Categoria;
}

// The figures are read on the first show alone; showing the window again keeps what it holds.
void TFStatistiche::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    // Set before the filling, so if that fails the window still answers to the year box and the
    // grouping buttons, and the user can try again.
    m_shown = true;
    {
        // m_shown is already true, so a change of value here would reach onYearChanged and fill
        // everything once more before the fillAll below.
        const QSignalBlocker block(m_SEAnno);
        m_SEAnno->setValue(m_firstYear ? m_firstYear : QDate::currentDate().year());
    }
    fillAll();
    m_DBGStats->setFocus();
}

// The year affects the table, the chart and the summary alike, so all of them are read again.
void TFStatistiche::onYearChanged()
{
    if (m_shown)
        fillAll();
}

void TFStatistiche::onGroupingChosen()
{
    // Clicking the grouping already chosen refills too, as any click does.
    if (m_shown)
        fillSummary();
}

void TFStatistiche::fillAll()
{
    // Both row sets come from one pass; an engine error leaves them as they were
    // and reaches the general error display.
    Stats::VTStats stats;
    Stats::VTRiepilogo summary;
    // The results go into locals and reach the members only after fill() has returned, so table
    // and summary are replaced together. The counters below therefore count completed fillings
    // only.
    m_figures.fill(year(), grouping(), stats, summary);
    m_stats = stats;
    m_summary = std::move(summary);
    ++m_statsFillings;
    ++m_summaryFillings;
    showTables();
}

// Reads the summary alone and leaves m_stats, its grid and the chart as they are. If the data has
// changed since the last fillAll, the summary can therefore be newer than the monthly table.
void TFStatistiche::fillSummary()
{
    Stats::VTRiepilogo summary;
    m_figures.fillSummary(year(), grouping(), summary);
    m_summary = std::move(summary);
    ++m_summaryFillings;
    m_summaryModel->setRows(m_summary);
}

void TFStatistiche::showTables()
{
    // The grid and the chart are given the same m_stats, so they always show the same figures.
    m_statsModel->setTable(m_stats);
    m_chart->setTable(m_stats);
    m_summaryModel->setRows(m_summary);
}

void TFStatistiche::BStampaClick()
{
    // The report is built from the figures the window holds, with no new reading, so the printout
    // matches what is on screen. The preview lives on the stack, which works because exec()
    // returns only when it is closed.
    ReportPreview preview(StatsReport::build(StatsReport::figuresOf(*this)), DM->dialogs(), this);
    preview.exec();
}
