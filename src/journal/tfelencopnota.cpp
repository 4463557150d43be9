#include "journal/tfelencopnota.h"

#include "forms/navigator.h"
#include "journal/closedperiodbar.h"
#include "journal/journalreport.h"
#include "journal/tfpnota.h"
#include "journal/vttotali.h"
#include "journalcore/closedperiod.h"
#include "journalcore/journalmoney.h"
#include "store/dberror.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "widgets/columnstrip.h"
#include "widgets/datebox.h"
#include "widgets/formats.h"
#include "widgets/gridfind.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTableView>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>

using JournalMoney::amount;
using JournalMoney::micros;

namespace {

const char *const kMonths[] = {"<PERIODO>", "GENNAIO",  "FEBBRAIO", "MARZO",  "APRILE",
                               "MAGGIO",    "GIUGNO",   "LUGLIO",   "AGOSTO", "SETTEMBRE",
                               "OTTOBRE",   "NOVEMBRE", "DICEMBRE"};

const QString kHeadingStyle =
    QStringLiteral("QLabel { background: #dfe6f1; color: #1c2b45; border: 1px solid #aab6c8;"
                   " font-weight: bold; }");

QComboBox *filterBox(const QString &name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // A filter is "contains": completing "Ross" to the first "Rossi ..." of the list
    // would narrow it to one name behind the user's back.
    c->setCompleter(nullptr);
    c->setMaxVisibleItems(16);
    c->setMinimumContentsLength(10);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return c;
}

QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter belongs to the grid ("&Modifica"), never to a default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFElencoPNota::TFElencoPNota(QWidget *parent)
    : QDialog(parent), m_journal(new JournalBalances(*DM, this)), m_rows(new VTTotali(this))
{
    setWindowTitle(QStringLiteral("Elenco Movimenti"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(830, 480);
    resize(1000, 620);
    buildWindow();
    reloadLists();
}

TFElencoPNota::~TFElencoPNota() = default;

void TFElencoPNota::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(6);
    outer->addWidget(buildFilterArea());
    outer->addSpacing(4);

    // Made before the strips, which follow its columns.
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("registerGrid"));
    m_grid->setModel(m_rows);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_grid->horizontalHeader()->hide();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView *h = m_grid->horizontalHeader();
    h->setMinimumSectionSize(20);
    for (int c = 0; c < VTTotali::ColumnCount; ++c)
        h->setSectionResizeMode(c, c == VTTotali::ColOperazioneControparte ? QHeaderView::Stretch
                                                                           : QHeaderView::Fixed);
    outer->addWidget(buildHeadings());
    outer->addWidget(m_grid, 1);

    // The totals line: count and sums under their columns, then the total balance.
    const int line = fontMetrics().height() + 8;
    m_totalsStrip = new ColumnStrip(m_grid, 2, this, line + 1);
    const QString totalStyle = QStringLiteral("QLabel { font-weight: bold; }");
    const QString outStyle = QStringLiteral("QLabel { font-weight: bold; color: #c00000; }");
    auto total = [this](int first, int last, int row, const QString &style,
                        Qt::Alignment align = Qt::AlignRight) {
        return m_totalsStrip->addCell(first, last, row, 1, align, style);
    };
    m_count = total(0, 1, 0, totalStyle, Qt::AlignLeft);
    m_count->setObjectName(QStringLiteral("movementCount"));
    m_sumOffCash = total(2, 2, 0, totalStyle);
    m_sumAvereC = total(3, 3, 0, totalStyle);
    m_sumDareC = total(4, 4, 0, outStyle);
    m_sumAvereB = total(5, 5, 0, totalStyle);
    m_sumDareB = total(6, 6, 0, outStyle);
    m_closingCash = total(7, 7, 0, totalStyle);
    m_closingBank = total(8, 8, 0, totalStyle);
    total(4, 6, 1, totalStyle)->setFullText(QStringLiteral("SALDO TOTALE :"));
    m_totalBalance = total(7, 8, 1,
                           QStringLiteral("QLabel { font-weight: bold;"
                                          " background: #fff6d5; border: 1px solid #d8c17a; }"));
    outer->addWidget(m_totalsStrip);

    // The grids' find; Ctrl+F opens it from anywhere in the window.
    m_find = new GridFind(*m_grid);
    connect(m_find, &GridFind::rowFound, this, &TFElencoPNota::showDetails);
    auto *findAction = new QAction(QStringLiteral("Trova"), this);
    findAction->setShortcuts({QKeySequence::Find});
    connect(findAction, &QAction::triggered, m_find, &GridFind::open);
    addAction(findAction);

    auto *buttons = new QHBoxLayout;
    m_BNuovo = button(QStringLiteral("&Nuovo Movimento"), QStringLiteral("BNuovo"), this);
    m_BModifica = button(QStringLiteral("&Modifica"), QStringLiteral("BModifica"), this);
    m_BElimina = button(QStringLiteral("&Elimina"), QStringLiteral("BElimina"), this);
    m_BRiepilogo = button(QStringLiteral("&Riepilogo"), QStringLiteral("BRiepilogo"), this);
    m_BStampa = button(QStringLiteral("&Stampa"), QStringLiteral("BStampa"), this);
    m_BInvia = button(QStringLiteral("&Invia al Consulente"), QStringLiteral("BInvia"), this);
    m_BEsporta = button(QStringLiteral("&Esporta in XLS"), QStringLiteral("BEsporta"), this);
    buttons->addWidget(m_BNuovo);
    buttons->addWidget(m_BModifica);
    buttons->addWidget(m_BElimina);
    buttons->addStretch();
    buttons->addWidget(m_BRiepilogo);
    buttons->addWidget(m_BStampa);
    buttons->addWidget(m_BInvia);
    buttons->addWidget(m_BEsporta);
    // The closing date and the history of entries, with their windows.
    outer->addWidget(new ClosedPeriodBar(
        m_grid,
        {[this] { return currentRow() < 0 ? qint64(-1) : qint64(m_rows->row(currentRow()).Id); },
         [this] { return std::make_pair(m_filter.periodStart, m_filter.periodEnd); },
         [this] { refresh(); }, [this](const std::function<void()> &work) { runOver(work); }},
        this));
    outer->addLayout(buttons);

    connect(m_BNuovo, &QPushButton::clicked, this, &TFElencoPNota::BNuovoClick);
    connect(m_BModifica, &QPushButton::clicked, this, &TFElencoPNota::BModificaClick);
    connect(m_BElimina, &QPushButton::clicked, this, &TFElencoPNota::BEliminaClick);
    connect(m_BRiepilogo, &QPushButton::clicked, this, &TFElencoPNota::BRiepilogoClick);
    connect(m_BStampa, &QPushButton::clicked, this, &TFElencoPNota::BStampaClick);
    connect(m_BInvia, &QPushButton::clicked, this, &TFElencoPNota::BInviaClick);
    connect(m_BEsporta, &QPushButton::clicked, this, &TFElencoPNota::BEsportaClick);
    connect(m_grid, &QTableView::doubleClicked, this, &TFElencoPNota::BModificaClick);
    m_grid->installEventFilter(this);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showDetails(current.row()); });

    buildDetails();
    fillTotals();
    fitColumns();
}

namespace {

// The width of the widest money text a column can show for values between `low` and
// `high`: the text of the value farthest from zero, each digit as wide as the
// widest digit, so no value of fewer digits can be wider.
int moneyWidth(const QFontMetrics &fm, double low, double high)
{
    int digit = 0;
    for (char d = '0'; d <= '9'; ++d)
        digit = std::max(digit, fm.horizontalAdvance(QLatin1Char(d)));
    int widest = 0;
    for (const double v : {low, high}) {
        QString text = Formats::money(v);
        int width = 0;
        for (const QChar c : std::as_const(text))
            width += c.isDigit() ? digit : fm.horizontalAdvance(c);
        widest = std::max(widest, width);
    }
    return widest;
}

} // namespace

void TFElencoPNota::fitColumns()
{
    // Each amount column as wide as its widest value, found from the values' range in
    // one pass over the numbers rather than by measuring every cell's text; each
    // column at least as wide as the texts of the strips above and below it.
    const QFontMetrics plain(m_grid->font());
    const int padding = 10;
    int widths[VTTotali::ColumnCount] = {};
    QFont boldFont = m_grid->font();
    boldFont.setBold(true);
    widths[VTTotali::ColData] =
        QFontMetrics(boldFont).horizontalAdvance(QStringLiteral("00/00/0000")) + padding;
    double low[VTTotali::ColumnCount] = {};
    double high[VTTotali::ColumnCount] = {};
    for (const VTTotali::Row &r : m_rows->rows()) {
        const double values[] = {r.FuoriCassa, r.AvereC,     r.DareC,     r.AvereB,
                                 r.DareB,      r.SaldoCassa, r.SaldoBanca};
        for (int i = 0; i < 7; ++i) {
            low[i] = std::min(low[i], values[i]);
            high[i] = std::max(high[i], values[i]);
        }
    }
    for (int c = VTTotali::ColFuoriCassa; c < VTTotali::ColumnCount; ++c) {
        const int i = c - VTTotali::ColFuoriCassa;
        widths[c] =
            std::max(moneyWidth(plain, low[i], high[i]), moneyWidth(plain, 0, 1000.0)) + padding;
    }

    // The strips' texts: a text over one column widens that column, one over several
    // widens the last of them (or, over the operation column, that column's minimum).
    const int stretch = VTTotali::ColOperazioneControparte;
    int stretchMinimum = 0;
    const ColumnStrip *strips[] = {m_headings, m_openings, m_totalsStrip};
    for (int pass = 0; pass < 2; ++pass) {
        for (const ColumnStrip *strip : strips) {
            for (const ColumnStrip::Cell &cell : strip->cells()) {
                const bool single = cell.first == cell.last;
                if (single != (pass == 0))
                    continue; // single columns first, so the spans see their widths
                const int needed = cell.label->neededWidth();
                int others = 0;
                bool overStretch = false;
                for (int c = cell.first; c <= cell.last; ++c) {
                    if (c == stretch)
                        overStretch = true;
                    else
                        others += widths[c];
                }
                if (overStretch)
                    stretchMinimum = std::max(stretchMinimum, needed - others);
                else if (needed > others)
                    widths[cell.last] += needed - others;
            }
        }
    }
    QHeaderView *h = m_grid->horizontalHeader();
    int fixed = 0;
    for (int c = 0; c < VTTotali::ColumnCount; ++c) {
        if (c == stretch)
            continue;
        fixed += widths[c];
        if (h->sectionSize(c) != widths[c])
            h->resizeSection(c, widths[c]);
    }
    // Where the operation column would be narrower than its texts, the window grows
    // (as far as the screen allows; beyond that the strips elide with a tool tip).
    m_minimumGridWidth = fixed + std::max(stretchMinimum, 60);
    fitWindowWidth();
}

void TFElencoPNota::fitWindowWidth()
{
    if (!isVisible())
        return;           // before the first showing the grid has no width to measure by
    layout()->activate(); // the grid's width as it stands now, not before a resize
    const int around = width() - m_grid->viewport()->width();
    int wanted = std::max(830, around + m_minimumGridWidth);
    if (const QScreen *s = screen())
        wanted = std::min(wanted, std::max(830, s->availableGeometry().width()));
    if (minimumWidth() != wanted)
        setMinimumWidth(wanted);
    if (width() < wanted && !isMaximized())
        resize(wanted, height());
}

QWidget *TFElencoPNota::buildFilterArea()
{
    auto *area = new QFrame(this);
    area->setObjectName(QStringLiteral("filterArea"));
    area->setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(area);
    g->setContentsMargins(8, 6, 8, 6);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(5);

    m_logo = new QLabel(area);
    QSvgRenderer logo(QStringLiteral(":/pictures/logo.svg"));
    if (logo.isValid()) {
        const QRectF box = logo.viewBoxF();
        const qreal ratio = devicePixelRatioF();
        QPixmap picture((box.size() * 0.8 * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        logo.render(&painter, QRectF(QPointF(0, 0), box.size() * 0.8));
        painter.end();
        m_logo->setPixmap(picture);
        m_logo->setFixedSize((box.size() * 0.8).toSize());
    }
    g->addWidget(m_logo, 0, 0, 3, 1, Qt::AlignLeft | Qt::AlignVCenter);
    g->setColumnMinimumWidth(0, m_logo->width() + 6);

    auto label = [area](const QString &text) {
        auto *l = new QLabel(text, area);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    m_allButton = new QRadioButton(QStringLiteral("Tutti"), area);
    m_allButton->setObjectName(QStringLiteral("allButton"));
    m_cashOnlyButton = new QRadioButton(QStringLiteral("Solo cassa"), area);
    m_cashOnlyButton->setObjectName(QStringLiteral("cashOnlyButton"));
    m_bankOnlyButton = new QRadioButton(QStringLiteral("Solo banca :"), area);
    m_bankOnlyButton->setObjectName(QStringLiteral("bankOnlyButton"));
    m_scope = new QButtonGroup(this);
    m_scope->addButton(m_allButton);
    m_scope->addButton(m_cashOnlyButton);
    m_scope->addButton(m_bankOnlyButton);
    m_allButton->setChecked(true);
    m_bankBox = filterBox(QStringLiteral("bankBox"), area);
    m_bankBox->setEnabled(false);
    auto *scopeRow = new QHBoxLayout;
    scopeRow->setSpacing(10);
    scopeRow->addWidget(m_allButton);
    scopeRow->addWidget(m_cashOnlyButton);
    scopeRow->addWidget(m_bankOnlyButton);
    scopeRow->addWidget(m_bankBox, 1);
    g->addLayout(scopeRow, 0, 1, 1, 4);

    m_monthBox = new QComboBox(area);
    m_monthBox->setObjectName(QStringLiteral("monthBox"));
    for (const char *m : kMonths)
        m_monthBox->addItem(QLatin1String(m));
    m_monthBox->setMaxVisibleItems(13);
    m_yearBox = new QSpinBox(area);
    m_yearBox->setObjectName(QStringLiteral("yearBox"));
    m_yearBox->setRange(2000, 2200);
    m_yearBox->setSingleStep(1);
    m_yearBox->setValue(qBound(2000, QDate::currentDate().year(), 2200));
    m_yearBox->installEventFilter(this);
    g->addWidget(label(QStringLiteral("Mese :")), 0, 5);
    g->addWidget(m_monthBox, 0, 6);
    g->addWidget(label(QStringLiteral("Anno :")), 0, 7);
    g->addWidget(m_yearBox, 0, 8);

    m_counterpartBox = filterBox(QStringLiteral("counterpartBox"), area);
    m_categoryBox = filterBox(QStringLiteral("categoryBox"), area);
    m_fromBox = new DateBox(area);
    m_fromBox->setObjectName(QStringLiteral("fromBox"));
    m_toBox = new DateBox(area);
    m_toBox->setObjectName(QStringLiteral("toBox"));
    g->addWidget(label(QStringLiteral("Controparte :")), 1, 1);
    g->addWidget(m_counterpartBox, 1, 2);
    g->addWidget(label(QStringLiteral("Categoria :")), 1, 3);
    g->addWidget(m_categoryBox, 1, 4);
    g->addWidget(label(QStringLiteral("Dal :")), 1, 5);
    g->addWidget(m_fromBox, 1, 6);
    g->addWidget(label(QStringLiteral("Al :")), 1, 7);
    g->addWidget(m_toBox, 1, 8);

    m_operationBox = new QLineEdit(area);
    m_operationBox->setObjectName(QStringLiteral("operationBox"));
    m_BDettagli = button(QStringLiteral("Visualizza Dettagli"), QStringLiteral("BDettagli"), area);
    g->addWidget(label(QStringLiteral("Descrizione :")), 2, 1);
    g->addWidget(m_operationBox, 2, 2, 1, 3);
    g->addWidget(m_BDettagli, 2, 5, 1, 4);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(4, 1);

    connect(m_allButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onScopeChosen(false);
    });
    connect(m_cashOnlyButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onScopeChosen(false);
    });
    connect(m_bankOnlyButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onScopeChosen(true);
    });
    connect(m_monthBox, &QComboBox::currentIndexChanged, this, &TFElencoPNota::refresh);
    connect(m_yearBox, &QSpinBox::valueChanged, this, &TFElencoPNota::refresh);
    // The texts apply when the user leaves the box, presses Enter or picks from a
    // list: a refresh per keystroke would re-read the journal for every letter.
    for (QComboBox *c : {m_bankBox, m_counterpartBox, m_categoryBox}) {
        connect(c, &QComboBox::activated, this, &TFElencoPNota::applyTextsIfChanged);
        connect(c->lineEdit(), &QLineEdit::editingFinished, this,
                &TFElencoPNota::applyTextsIfChanged);
    }
    connect(m_operationBox, &QLineEdit::editingFinished, this, &TFElencoPNota::applyTextsIfChanged);
    connect(m_fromBox, &DateBox::dateChanged, this, [this] { onDateChanged(true); });
    connect(m_toBox, &DateBox::dateChanged, this, [this] { onDateChanged(false); });
    connect(m_fromBox, &QLineEdit::editingFinished, this, [this] { onDateLeft(m_fromBox); });
    connect(m_toBox, &QLineEdit::editingFinished, this, [this] { onDateLeft(m_toBox); });
    connect(m_BDettagli, &QPushButton::clicked, this, &TFElencoPNota::BDettagliClick);
    return area;
}

QWidget *TFElencoPNota::buildHeadings()
{
    const int line = fontMetrics().height() + 8;
    auto *strips = new QWidget(this);
    auto *v = new QVBoxLayout(strips);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    m_headings = new ColumnStrip(m_grid, 2, strips, line);
    auto heading = [this](const QString &text, int first, int last, int row, int rows) {
        StripCell *l = m_headings->addCell(first, last, row, rows, Qt::AlignHCenter, kHeadingStyle);
        l->setWordWrap(true); // "Fuori Cassa" takes two lines when its column is narrow
        l->setFullText(text);
    };
    heading(QStringLiteral("DATA"), 0, 0, 0, 2);
    heading(QStringLiteral("OPERAZIONE"), 1, 1, 0, 2);
    heading(QStringLiteral("Fuori Cassa"), 2, 2, 0, 2);
    heading(QStringLiteral("CASSA"), 3, 4, 0, 1);
    heading(QStringLiteral("Entrate"), 3, 3, 1, 1);
    heading(QStringLiteral("Uscite"), 4, 4, 1, 1);
    heading(QStringLiteral("BANCA"), 5, 6, 0, 1);
    heading(QStringLiteral("Entrate"), 5, 5, 1, 1);
    heading(QStringLiteral("Uscite"), 6, 6, 1, 1);
    heading(QStringLiteral("SALDI"), 7, 8, 0, 1);
    heading(QStringLiteral("Cassa"), 7, 7, 1, 1);
    heading(QStringLiteral("Banca"), 8, 8, 1, 1);
    v->addWidget(m_headings);

    m_openings = new ColumnStrip(m_grid, 1, strips, line);
    const QString openingStyle = QStringLiteral("QLabel { font-style: italic; color: #334; }");
    m_openings->addCell(0, 1, 0, 1, Qt::AlignRight, openingStyle)
        ->setFullText(QStringLiteral("Riporti del periodo precedente :"));
    m_openingOffCash = m_openings->addCell(2, 2, 0, 1, Qt::AlignRight, openingStyle);
    m_openingCash = m_openings->addCell(7, 7, 0, 1, Qt::AlignRight, openingStyle);
    m_openingBank = m_openings->addCell(8, 8, 0, 1, Qt::AlignRight, openingStyle);
    v->addWidget(m_openings);
    return strips;
}

void TFElencoPNota::buildDetails()
{
    m_details = new QFrame(this);
    m_details->setObjectName(QStringLiteral("details"));
    m_details->setFrameShape(QFrame::Box);
    m_details->setAutoFillBackground(true);
    m_details->setStyleSheet(
        QStringLiteral("QFrame#details { background: #fbfbf4; border: 1px solid #8d97a8; }"));
    auto *g = new QGridLayout(m_details);
    g->setContentsMargins(10, 8, 10, 8);
    g->setVerticalSpacing(3);

    auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, m_details);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The text's advance, which can pass its drawn outline by a pixel.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(text) + 2);
        return l;
    };
    auto value = [this](const QString &name) {
        auto *l = new QLabel(m_details);
        l->setObjectName(name);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    m_detData = value(QStringLiteral("detData"));
    QFont bold = m_detData->font();
    bold.setBold(true);
    m_detData->setFont(bold);
    m_detControparte = value(QStringLiteral("detControparte"));
    m_detGruppo = value(QStringLiteral("detGruppo"));
    QFont boldItalic = bold;
    boldItalic.setItalic(true);
    m_detGruppo->setFont(boldItalic);
    m_detOperazione = new QPlainTextEdit(m_details);
    m_detOperazione->setObjectName(QStringLiteral("detOperazione"));
    m_detOperazione->setReadOnly(true);
    m_detOperazione->setFocusPolicy(Qt::NoFocus);
    const int line = m_detOperazione->fontMetrics().lineSpacing();
    m_detOperazione->setMinimumHeight(line * 2 + 10);
    m_detOperazione->setMaximumHeight(line * 4 + 10);
    m_detDareC = value(QStringLiteral("detDareC"));
    m_detAvereC = value(QStringLiteral("detAvereC"));
    m_detFuoriCassa = value(QStringLiteral("detFuoriCassa"));
    m_detDareB = value(QStringLiteral("detDareB"));
    m_detAvereB = value(QStringLiteral("detAvereB"));
    m_detBanca = value(QStringLiteral("detBanca"));
    // An amount stays on one line: the panel is made wide enough for it.
    for (QLabel *l : {m_detDareC, m_detAvereC, m_detFuoriCassa, m_detDareB, m_detAvereB}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setWordWrap(false);
    }

    // Cash and bank side by side keep the panel low enough for the smallest window.
    g->addWidget(caption(QStringLiteral("DATA :")), 0, 0);
    g->addWidget(m_detData, 0, 1, 1, 3);
    g->addWidget(m_detControparte, 1, 0, 1, 4);
    g->addWidget(m_detGruppo, 2, 0, 1, 4);
    g->addWidget(m_detOperazione, 3, 0, 1, 4);
    g->addWidget(caption(QStringLiteral("CASSA USCITE :")), 4, 0);
    g->addWidget(m_detDareC, 4, 1);
    g->addWidget(caption(QStringLiteral("BANCA USCITE :")), 4, 2);
    g->addWidget(m_detDareB, 4, 3);
    g->addWidget(caption(QStringLiteral("CASSA  ENTRATE :")), 5, 0);
    g->addWidget(m_detAvereC, 5, 1);
    g->addWidget(caption(QStringLiteral("BANCA  ENTRATE :")), 5, 2);
    g->addWidget(m_detAvereB, 5, 3);
    g->addWidget(caption(QStringLiteral("FUORI CASSA :")), 6, 0);
    g->addWidget(m_detFuoriCassa, 6, 1);
    g->addWidget(m_detBanca, 7, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    m_details->hide();
}

void TFElencoPNota::placeDetails()
{
    const QRect grid = m_grid->geometry();
    QLayout *l = m_details->layout();
    // Wide enough for its captions and amounts whole, as far as the grid allows.
    const int width = qMin(qMax(430, l->minimumSize().width()), grid.width() - 40);
    // The operation box as tall as its text, up to a few lines; beyond that it scrolls.
    const QFontMetrics fm = m_detOperazione->fontMetrics();
    const int textWidth = width - l->contentsMargins().left() - l->contentsMargins().right() -
                          m_detOperazione->verticalScrollBar()->sizeHint().width() - 14;
    const int textHeight = fm.boundingRect(QRect(0, 0, qMax(textWidth, 50), 10000),
                                           Qt::TextWordWrap, m_detOperazione->toPlainText())
                               .height();
    m_detOperazione->setFixedHeight(qBound(fm.lineSpacing() * 2, textHeight, fm.lineSpacing() * 8) +
                                    10);
    // As tall as its texts need, but never past the grid: the operation box gives way.
    const int height =
        qMin(l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height(),
             grid.height() - 8);
    const int scrollBar = m_grid->verticalScrollBar()->width();
    m_details->setGeometry(qMax(grid.left(), grid.right() - scrollBar - width - 4),
                           qMax(grid.top(), grid.bottom() - height - 4), width, height);
    m_details->raise();
}

void TFElencoPNota::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_details->isVisible())
        placeDetails();
}

void TFElencoPNota::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown) {
        if (m_released)
            refresh();
        return;
    }
    {
        const QSignalBlocker month(m_monthBox);
        const QSignalBlocker year(m_yearBox);
        const QDate today = QDate::currentDate();
        m_monthBox->setCurrentIndex(today.month());
        m_yearBox->setValue(today.year());
    }
    m_shown = true;
    refresh();
    fitWindowWidth();
    m_grid->setFocus();
}

void TFElencoPNota::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Back from any window opened from here, a bank, contact or category may be new.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        reloadLists();
}

bool TFElencoPNota::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_grid && enter) {
            BModificaClick();
            return true;
        }
        // "&Elimina" shares its Alt letter with "&Esporta in XLS": Delete asks too.
        if (watched == m_grid && key->key() == Qt::Key_Delete &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            BEliminaClick();
            return true;
        }
        // The year moves only with its arrows: typed digits are not taken.
        if (watched == m_yearBox) {
            const int k = key->key();
            const bool stepKey = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp ||
                                 k == Qt::Key_PageDown || k == Qt::Key_Tab ||
                                 k == Qt::Key_Backtab || k == Qt::Key_Escape || enter;
            if (!stepKey && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

RegisterFilter TFElencoPNota::filterFromBoxes() const
{
    RegisterFilter f;
    f.periodStart = m_fromBox->date();
    f.periodEnd = m_toBox->date();
    // The bank text counts whatever the scope, also when its box is disabled.
    f.bank = m_bankBox->currentText();
    f.operation = m_operationBox->text();
    f.counterpart = m_counterpartBox->currentText();
    f.category = m_categoryBox->currentText();
    if (m_cashOnlyButton->isChecked())
        f.scope = RegisterFilter::Scope::CashOnly;
    else if (m_bankOnlyButton->isChecked())
        f.scope = RegisterFilter::Scope::BankOnly;
    return f;
}

void TFElencoPNota::refresh()
{
    if (!m_shown)
        return;
    const int month = m_monthBox->currentIndex();
    if (month >= 1 && month <= 12) {
        const auto [first, last] = RegisterFilter::monthPeriod(month, m_yearBox->value());
        if (first.isValid() && last.isValid()) {
            m_fromBox->setDate(first);
            m_toBox->setDate(last);
        }
    }
    const RegisterFilter f = filterFromBoxes();
    if (!f.periodStart.isValid() || !f.periodEnd.isValid()) {
        DM->Notifica(QStringLiteral("Attenzione, non è stato specificato il periodo: indicare "
                                    "le date \"Dal :\" e \"Al :\"."));
        (f.periodStart.isValid() ? m_toBox : m_fromBox)->setFocus();
        return;
    }

    TableView &v = *DM->TPNota;
    const int id = v.fieldIndex(QStringLiteral("ID"));
    const int data = v.fieldIndex(QStringLiteral("DATA"));
    const int descrizione = v.fieldIndex(QStringLiteral("DESCRIZIONE"));
    const int controparte = v.fieldIndex(QStringLiteral("CONTROPARTE"));
    const int banca = v.fieldIndex(QStringLiteral("BANCA"));
    const int gruppo = v.fieldIndex(QStringLiteral("GRUPPO"));
    const int cassaAvere = v.fieldIndex(QStringLiteral("CASSAAVERE"));
    const int cassaDare = v.fieldIndex(QStringLiteral("CASSADARE"));
    const int bancaAvere = v.fieldIndex(QStringLiteral("BANCAAVERE"));
    const int bancaDare = v.fieldIndex(QStringLiteral("BANCADARE"));
    const int fuoriCassa = v.fieldIndex(QStringLiteral("FUORICASSA"));

    // All or nothing: the new rows are built aside and shown only when the whole
    // refresh has succeeded.
    QVector<VTTotali::Row> rows;
    RegisterBalances balances;
    try {
        balances = m_journal->refresh(f, [&](int row, const RunningValues &values) {
            if (row == 0) // the view has read every row before the pass starts
                rows.reserve(v.rowCount());
            VTTotali::Row r;
            r.Id = v.value(row, id).toInt();
            r.Data = v.value(row, data).toDate();
            r.SaldoCassa = values.cash;
            r.SaldoBanca = values.bank;
            r.Operazione = v.value(row, descrizione).toString();
            r.Controparte = v.value(row, controparte).toString();
            r.OperazioneControparte = r.Operazione + QStringLiteral(" - ") + r.Controparte;
            r.DareC = v.value(row, cassaDare).toDouble();
            r.AvereC = v.value(row, cassaAvere).toDouble();
            r.DareB = v.value(row, bancaDare).toDouble();
            r.AvereB = v.value(row, bancaAvere).toDouble();
            r.Banca = v.value(row, banca).toString();
            r.FuoriCassa = v.value(row, fuoriCassa).toDouble();
            r.Gruppo = v.value(row, gruppo).toString();
            rows.append(std::move(r));
        });
    } catch (...) {
        restoreShown();
        throw;
    }
    m_rows->setRows(std::move(rows));
    m_balances = balances;
    m_filter = f;
    m_shownMonth = m_monthBox->currentIndex();
    m_shownYear = m_yearBox->value();
    m_released = false;
    setCurrentRow(m_rows->size() - 1);
    fillTotals();
    fitColumns();
}

void TFElencoPNota::restoreShown()
{
    if (!m_filter.periodStart.isValid())
        return; // nothing was shown yet: the boxes keep what the user set
    // The boxes go back to what the list shows, without a refresh of their own.
    const QSignalBlocker blockers[] = {
        QSignalBlocker(m_monthBox),      QSignalBlocker(m_yearBox),
        QSignalBlocker(m_fromBox),       QSignalBlocker(m_toBox),
        QSignalBlocker(m_bankBox),       QSignalBlocker(m_counterpartBox),
        QSignalBlocker(m_categoryBox),   QSignalBlocker(m_operationBox),
        QSignalBlocker(m_allButton),     QSignalBlocker(m_cashOnlyButton),
        QSignalBlocker(m_bankOnlyButton)};
    m_monthBox->setCurrentIndex(m_shownMonth);
    m_yearBox->setValue(m_shownYear);
    m_fromBox->setDate(m_filter.periodStart);
    m_toBox->setDate(m_filter.periodEnd);
    m_bankBox->setEditText(m_filter.bank);
    m_counterpartBox->setEditText(m_filter.counterpart);
    m_categoryBox->setEditText(m_filter.category);
    m_operationBox->setText(m_filter.operation);
    QRadioButton *scope = m_filter.scope == RegisterFilter::Scope::CashOnly   ? m_cashOnlyButton
                          : m_filter.scope == RegisterFilter::Scope::BankOnly ? m_bankOnlyButton
                                                                              : m_allButton;
    scope->setChecked(true);
    m_bankBox->setEnabled(scope == m_bankOnlyButton);
    // The journal view back on the rows shown, so the editor and the deletion work
    // on them; should the archive fail again, the error already on its way says so.
    try {
        m_journal->refresh(m_filter);
    } catch (const DbError &) {
    }
}

void TFElencoPNota::releaseRows()
{
    // A whole journal read into the view and the row set is hundreds of megabytes:
    // given back when the window closes, read again should it be shown again.
    m_rows->setRows({});
    if (DM && DM->TPNota && !DM->TPNota->isEditing())
        DM->TPNota->close();
    m_released = true;
    malloc_trim(0);
}

void TFElencoPNota::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous() && m_shown)
        releaseRows();
}

void TFElencoPNota::fillTotals()
{
    const VTTotali::Totals &t = m_rows->totals();
    const BalanceSet &opening = m_balances.opening.values;
    const BalanceSet &closing = m_balances.closing;
    m_count->setFullText(QStringLiteral("NUMERO MOVIMENTI : ") + QString::number(t.count));
    m_sumOffCash->setFullText(
        Formats::money(amount(micros(t.FuoriCassa) + micros(opening.offCash))));
    m_sumAvereC->setFullText(Formats::money(t.AvereC));
    m_sumDareC->setFullText(Formats::money(t.DareC));
    m_sumAvereB->setFullText(Formats::money(t.AvereB));
    m_sumDareB->setFullText(Formats::money(t.DareB));
    m_closingCash->setFullText(Formats::money(closing.cash));
    m_closingBank->setFullText(Formats::money(closing.bank));
    m_totalBalance->setFullText(Formats::money(closing.total));
    m_openingOffCash->setFullText(Formats::money(opening.offCash));
    m_openingCash->setFullText(Formats::money(opening.cash));
    m_openingBank->setFullText(Formats::money(opening.bank));
}

void TFElencoPNota::setCurrentRow(int row)
{
    if (row < 0 || row >= m_rows->size()) {
        showDetails(-1);
        return;
    }
    const QModelIndex index = m_rows->index(row, VTTotali::ColData);
    m_grid->setCurrentIndex(index);
    m_grid->scrollTo(index);
    showDetails(row);
}

int TFElencoPNota::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() && i.row() < m_rows->size() ? i.row() : -1;
}

void TFElencoPNota::showDetails(int row)
{
    if (row < 0 || row >= m_rows->size()) {
        for (QLabel *l : {m_detData, m_detControparte, m_detGruppo, m_detDareC, m_detAvereC,
                          m_detFuoriCassa, m_detDareB, m_detAvereB, m_detBanca})
            l->clear();
        m_detOperazione->clear();
        return;
    }
    const VTTotali::Row &r = m_rows->row(row);
    m_detData->setText(Formats::date(r.Data));
    m_detControparte->setText(r.Controparte);
    m_detGruppo->setText(r.Gruppo);
    m_detOperazione->setPlainText(r.Operazione);
    m_detDareC->setText(Formats::money(r.DareC));
    m_detAvereC->setText(Formats::money(r.AvereC));
    m_detFuoriCassa->setText(Formats::money(r.FuoriCassa));
    m_detDareB->setText(Formats::money(r.DareB));
    m_detAvereB->setText(Formats::money(r.AvereB));
    m_detBanca->setText(r.Banca);
    if (m_details->isVisible())
        placeDetails();
}

void TFElencoPNota::reloadBanks()
{
    TFPNota::setItemsKeepingText(m_bankBox, DM->bankNames());
}

void TFElencoPNota::reloadCounterparts()
{
    QStringList names{QStringLiteral("Generica")};
    names << DM->contactNames();
    TFPNota::setItemsKeepingText(m_counterpartBox, names);
}

void TFElencoPNota::reloadCategories()
{
    TFPNota::setItemsKeepingText(m_categoryBox, DM->categoryNames());
}

void TFElencoPNota::reloadLists()
{
    reloadBanks();
    reloadCounterparts();
    reloadCategories();
}

void TFElencoPNota::onScopeChosen(bool bankOnly)
{
    refresh();
    m_bankBox->setEnabled(bankOnly);
}

void TFElencoPNota::applyTextsIfChanged()
{
    // A filter box also loses the focus to a window opened from here (the editor, the
    // deletion question, a report) when a short-cut opened it: re-reading the journal
    // view then would move its current entry under that window, and the editor would
    // write into another entry. The texts apply once the step is over.
    if (m_busy > 0)
        return;
    if (m_shown && !filterFromBoxes().sameMembers(m_filter))
        refresh();
}

void TFElencoPNota::onDateChanged(bool start)
{
    DateBox *box = start ? m_fromBox : m_toBox;
    if (!box->hasDate())
        return; // an emptied box waits for its new date
    const int month = m_monthBox->currentIndex();
    if (month >= 1 && month <= 12) {
        const auto [first, last] = RegisterFilter::monthPeriod(month, m_yearBox->value());
        if (box->date() != (start ? first : last)) {
            // A date of the user's own makes the period free; no refresh of its own.
            const QSignalBlocker blocker(m_monthBox);
            m_monthBox->setCurrentIndex(0);
        }
    }
    if (start) {
        refresh();
        return;
    }
    try {
        refresh();
    } catch (const DbError &) {
        // After a change of the period's end a failed refresh leaves the list as it was.
    }
}

void TFElencoPNota::onDateLeft(DateBox *box)
{
    if (m_busy > 0)
        return; // the focus went to a window opened from here, not to another box
    // A complete but impossible date (31/02) would otherwise be silently ignored.
    if (!box->hasDate() && !box->text().remove(QLatin1Char('/')).trimmed().isEmpty()) {
        DM->Notifica(QStringLiteral("Attenzione, la data \"%1\" non è valida!").arg(box->text()));
        box->setFocus();
    }
}

void TFElencoPNota::BDettagliClick()
{
    if (m_details->isHidden()) {
        placeDetails();
        m_details->show();
        m_details->raise();
        m_BDettagli->setText(QStringLiteral("Nascondi Dettagli"));
    } else {
        m_details->hide();
        m_BDettagli->setText(QStringLiteral("Visualizza Dettagli"));
    }
    m_grid->setFocus();
}

void TFElencoPNota::openEditor(bool newEntry)
{
    if (m_details->isVisible())
        BDettagliClick();
    const QScopedValueRollback<int> busy(m_busy, m_busy + 1);
    TFPNota editor(newEntry, this);
    editor.exec();
}

void TFElencoPNota::runOver(const std::function<void()> &work)
{
    {
        const QScopedValueRollback<int> busy(m_busy, m_busy + 1);
        work();
    }
    applyTextsIfChanged(); // a text typed before the window opened
}

bool TFElencoPNota::locateCurrentEntry()
{
    const int row = currentRow();
    return row >= 0 && DM->TPNota->locate(QStringLiteral("ID"), qlonglong(m_rows->row(row).Id));
}

void TFElencoPNota::BNuovoClick()
{
    openEditor(true);
    refresh();
    reloadLists();
    m_grid->setFocus();
}

void TFElencoPNota::BModificaClick()
{
    if (m_rows->isEmpty())
        return;
    const int row = currentRow();
    if (row >= 0 && ClosedPeriod(*DM).refuses(m_rows->row(row).Data))
        return;
    const int scroll = m_grid->verticalScrollBar()->value();
    // Without its entry in the journal view the editor would open on another one.
    if (!locateCurrentEntry())
        return;
    openEditor(false);
    refresh();
    reloadBanks();
    setCurrentRow(qMin(row, m_rows->size() - 1));
    m_grid->verticalScrollBar()->setValue(scroll);
    m_grid->setFocus();
}

void TFElencoPNota::BEliminaClick()
{
    if (m_rows->isEmpty() || !locateCurrentEntry())
        return;
    if (ClosedPeriod(*DM).refuses(m_rows->row(currentRow()).Data))
        return;
    if (m_details->isVisible())
        BDettagliClick();
    const QString text = QStringLiteral("Eliminare \"") +
                         DM->TPNota->value(QStringLiteral("DESCRIZIONE")).toString() +
                         QStringLiteral("\" ?");
    bool confirmed = false;
    {
        const QScopedValueRollback<int> busy(m_busy, m_busy + 1);
        confirmed = DM->Conferma(text);
        if (confirmed) {
            DM->TPNota->remove();
            DM->TSTPNota->commit();
        }
    }
    if (confirmed)
        refresh();
    else
        applyTextsIfChanged(); // a text typed before the question
}

void TFElencoPNota::BRiepilogoClick()
{
    runOver([this] { openScreen(Screen::Statistics, this, yearText().toInt()); });
}

void TFElencoPNota::BStampaClick()
{
    runOver([this] { JournalReport::print(*this); });
}

void TFElencoPNota::BInviaClick()
{
    runOver([this] { JournalReport::mail(*this); });
}

void TFElencoPNota::BEsportaClick()
{
    runOver([this] { JournalReport::exportSpreadsheet(*this); });
}

QString TFElencoPNota::openingCashText() const
{
    return m_openingCash->fullText();
}
QString TFElencoPNota::openingBankText() const
{
    return m_openingBank->fullText();
}
QString TFElencoPNota::openingOffCashText() const
{
    return m_openingOffCash->fullText();
}
QString TFElencoPNota::totalBalanceText() const
{
    return m_totalBalance->fullText();
}
QString TFElencoPNota::monthText() const
{
    return m_monthBox->currentText();
}
QString TFElencoPNota::yearText() const
{
    return m_yearBox->text();
}
QString TFElencoPNota::fromText() const
{
    return m_fromBox->text();
}
QString TFElencoPNota::toText() const
{
    return m_toBox->text();
}
