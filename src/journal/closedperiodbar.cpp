/*
 * Shows the archive's closing date beside the buttons that open the history, deleted entries and
 * closing dialogs. Each click handler builds its dialog inside a lambda and gives it to run(),
 * which passes it to the runOver hook or calls it directly. The label is filled from the archive
 * on construction, when the window becomes active and after the closing dialog.
 */
#include "journal/closedperiodbar.h"

#include "formats/formats.h"
#include "journal/closeperioddialog.h"
#include "journal/deletedentriesdialog.h"
#include "journal/entryhistorydialog.h"
#include "journalcore/closedperiod.h"
#include "store/tdm.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

// DM must exist by now, as showClosing() reads the archive at the end. The hooks shownPeriod and
// refresh must be set, since they are called without a test; currentEntryId and runOver may be
// left empty.
ClosedPeriodBar::ClosedPeriodBar(QAbstractItemView *grid, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_hooks(std::move(hooks))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_closing = new QLabel(this);
    m_closing->setObjectName(QStringLiteral("closingLabel"));
    m_closing->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: #5a3d00; }"));
    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false); // Enter belongs to the register's grid
        return b;
    };
    m_BStorico = button(QStringLiteral("S&torico"), "BStorico");
    m_BEliminati = button(QStringLiteral("Movimenti e&liminati"), "BEliminati");
    m_BChiusura = button(QStringLiteral("&Chiusura periodo"), "BChiusura");
    row->addWidget(m_closing);
    row->addStretch();
    row->addWidget(m_BStorico);
    row->addWidget(m_BEliminati);
    row->addWidget(m_BChiusura);
    connect(m_BStorico, &QPushButton::clicked, this, &ClosedPeriodBar::BStoricoClick);
    connect(m_BEliminati, &QPushButton::clicked, this, &ClosedPeriodBar::BEliminatiClick);
    connect(m_BChiusura, &QPushButton::clicked, this, &ClosedPeriodBar::BChiusuraClick);
    // With Qt::WidgetShortcut the key works only while the grid itself has the focus.
    auto *history = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), grid, nullptr, nullptr,
                                  Qt::WidgetShortcut);
    connect(history, &QShortcut::activated, this, &ClosedPeriodBar::BStoricoClick);
    // The filter goes on the window that holds the parent at this moment, so the parent must
    // already be in its final window.
    if (parent)
        parent->window()->installEventFilter(this);
    showClosing();
}

void ClosedPeriodBar::addButton(QPushButton *button)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Looking up BStorico each time keeps the order of the calls: adding A, then B, gives A, B,
    // "S&torico".
    row->insertWidget(row->indexOf(m_BStorico), button);
}

bool ClosedPeriodBar::eventFilter(QObject *watched, QEvent *event)
{
    // ActivationChange comes both when the window gains and when it loses activation;
    // isActiveWindow() lets only the gain read the archive.
    if (event->type() == QEvent::ActivationChange && watched == window() &&
        window()->isActiveWindow() && DM)
        showClosing();
    return QWidget::eventFilter(watched, event);
}

void ClosedPeriodBar::showClosing()
{
    const QDate closed = ClosedPeriod(*DM).closedUpTo();
    m_closing->setText(closed.isValid()
                           ? QStringLiteral("Periodo chiuso fino al %1").arg(Formats::date(closed))
                           : QStringLiteral("Nessun periodo chiuso"));
}

// The callers' lambdas capture by reference, so runOver has to run the work before it returns and
// must not keep it for later.
void ClosedPeriodBar::run(const std::function<void()> &work)
{
    if (m_hooks.runOver)
        m_hooks.runOver(work);
    else
        work();
}

void ClosedPeriodBar::BStoricoClick()
{
    const qint64 id = m_hooks.currentEntryId ? m_hooks.currentEntryId() : -1;
    if (id < 0)
        return;
    run([&] {
        EntryHistoryDialog dialog(id, window());
        dialog.exec();
    });
}

void ClosedPeriodBar::BEliminatiClick()
{
    // Plain variables, not a structured binding: the lambda below captures them.
    const std::pair<QDate, QDate> period = m_hooks.shownPeriod();
    const QDate from = period.first;
    const QDate to = period.second;
    // One invalid bound is enough to open nothing and skip the refresh.
    if (!from.isValid() || !to.isValid())
        return;
    run([&] {
        DeletedEntriesDialog dialog(from, to, window());
        dialog.exec();
    });
    // Also after a restore that failed half way: the journal view may hold what the
    // archive does not.
    m_hooks.refresh();
}

void ClosedPeriodBar::BChiusuraClick()
{
    run([&] {
        ClosePeriodDialog dialog(window());
        dialog.exec();
    });
    showClosing();
}
