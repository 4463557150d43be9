#include "stats/statsgrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <numeric>

namespace {

// Draws each cell as usual with a line at its right edge: the grid shows column
// lines and no row lines.
class ColumnLineDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xC8, 0xC8, 0xC8));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

StatsGrid::StatsGrid(QAbstractItemModel *model, QVector<int> designWidths, QWidget *parent)
    : QTableView(parent), m_widths(std::move(designWidths))
{
    setModel(model);
    setItemDelegate(new ColumnLineDelegate(this));
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *h = horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionsClickable(false);
    h->setMinimumSectionSize(20);
    h->setSectionResizeMode(QHeaderView::Fixed);
    QFont titles = h->font();
    titles.setBold(true);
    titles.setUnderline(true);
    h->setFont(titles);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (this->model()->rowCount() > 0 && !currentIndex().isValid())
            setCurrentIndex(this->model()->index(0, 0));
    });
}

void StatsGrid::fitColumns()
{
    const int total = std::accumulate(m_widths.begin(), m_widths.end(), 0);
    const int width = viewport()->width();
    if (total <= 0 || width <= 0)
        return;
    // Every column keeps its share; the last one takes what rounding leaves.
    int used = 0;
    for (int c = 0; c < m_widths.size(); ++c) {
        const int w = c + 1 < m_widths.size() ? m_widths[c] * width / total : width - used;
        setColumnWidth(c, qMax(20, w));
        used += w;
    }
}

bool StatsGrid::find(const QString &text, bool fromNext)
{
    const int n = model()->rowCount();
    if (text.isEmpty() || n == 0)
        return false;
    const int from = qMax(0, currentIndex().row()) + (fromNext ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        const int row = (from + i) % n;
        for (int c = 0; c < model()->columnCount(); ++c) {
            const QString shown = model()->index(row, c).data(Qt::DisplayRole).toString();
            if (shown.contains(text, Qt::CaseInsensitive)) {
                setCurrentIndex(model()->index(row, qMax(0, currentIndex().column())));
                return true;
            }
        }
    }
    return false;
}

void StatsGrid::openFindBox()
{
    if (!m_findBox) {
        m_findBox = new QLineEdit(this);
        m_findBox->setObjectName(QStringLiteral("findBox"));
        m_findBox->setPlaceholderText(QStringLiteral("Cerca"));
        m_findBox->setClearButtonEnabled(true);
        m_findBox->installEventFilter(this);
        connect(m_findBox, &QLineEdit::textEdited, this, [this](const QString &text) {
            const bool missed = !find(text, false) && !text.isEmpty();
            m_findBox->setStyleSheet(missed ? QStringLiteral("QLineEdit { color: #b00000; }")
                                            : QString());
        });
    }
    placeFindBox();
    m_findBox->show();
    m_findBox->raise();
    m_findBox->selectAll();
    m_findBox->setFocus(Qt::ShortcutFocusReason);
}

void StatsGrid::closeFindBox()
{
    if (!m_findBox || m_findBox->isHidden())
        return;
    const bool hadFocus = m_findBox->hasFocus();
    m_findBox->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void StatsGrid::placeFindBox()
{
    if (!m_findBox)
        return;
    const QRect area = viewport()->geometry();
    const int h = m_findBox->sizeHint().height();
    const int w = qMin(area.width(), qMax(160, area.width() / 2));
    m_findBox->setGeometry(area.right() - w + 1, area.bottom() - h + 1, w, h);
}

void StatsGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitColumns();
    placeFindBox();
}

bool StatsGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_findBox) {
        if (event->type() == QEvent::KeyPress) {
            // Escape and Enter belong to the box while it is open: Escape must not
            // close the window.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape) {
                closeFindBox();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                const bool found = find(m_findBox->text(), true);
                m_findBox->setStyleSheet(found ? QString()
                                               : QStringLiteral("QLineEdit { color: #b00000; }"));
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            QTimer::singleShot(0, m_findBox, [this] {
                if (!m_findBox->hasFocus())
                    m_findBox->hide();
            });
        }
    }
    return QTableView::eventFilter(watched, event);
}

void StatsGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find)) {
        openFindBox();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->ignore(); // the window closes
        return;
    }
    QTableView::keyPressEvent(event);
}
