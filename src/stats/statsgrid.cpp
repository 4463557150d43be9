/*
 * Shows a table model read-only, keeps its columns fitted to the viewport and offers a text search
 * over its rows. Model resets, data changes and resizes all lead to fitColumns, which asks
 * neededWidth for the least width of the columns and shares out the rest by the design widths. The
 * find box is created on first use and lies over the foot of the grid; its keys and loss of focus
 * arrive through eventFilter, and both typing and Enter end in find, which moves the current row.
 */
#include "stats/statsgrid.h"

#include "widgets/gridkeys.h"
#include "widgets/moneywidth.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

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
        // The line comes after the normal painting, otherwise the cell's background or selection
        // would cover it. The painter is shared with the cells drawn next, hence the save and
        // restore around the pen.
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
    // A view does not take ownership of its delegate, so the grid is made its parent.
    setItemDelegate(new ColumnLineDelegate(this));
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    letTabLeave(this);
    setWordWrap(false);
    // With the bar always there, the viewport has the same width whether or not the rows overflow,
    // so the number of rows does not change the column widths.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *h = horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionsClickable(false);
    h->setMinimumSectionSize(20);
    // Columns cannot be dragged by the user; their widths are set by fitColumns.
    h->setSectionResizeMode(QHeaderView::Fixed);
    QFont titles = h->font();
    titles.setBold(true);
    titles.setUnderline(true);
    h->setFont(titles);
    // setModel above connected the view's own reset handling first, so by the time this runs the
    // old current index is gone and the first row can become current before the columns are
    // fitted.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (this->model()->rowCount() > 0 && !currentIndex().isValid())
            setCurrentIndex(this->model()->index(0, 0));
        fitColumns();
    });
    // New figures may need wider columns.
    connect(model, &QAbstractItemModel::dataChanged, this, &StatsGrid::fitColumns);
}

int StatsGrid::neededWidth(int c) const
{
    // The cell's text margins on both sides, and the column line.
    const int cellPadding =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 3;
    // The heading whole, in the titles' own bold underlined font.
    const QHeaderView *h = horizontalHeader();
    const int heading = h->fontMetrics().horizontalAdvance(
                            model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                        2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 4;
    const QStringList texts =
        model()->headerData(c, Qt::Horizontal, WidestTextsRole).toStringList();
    // Without bounding texts the column is one of names, whose longer entries may be cut. value()
    // gives 0 for a column without a design width, leaving the heading to decide.
    if (texts.isEmpty())
        return std::max(m_widths.value(c), heading); // names keep their design width
    int widest = std::max(20, heading);
    for (const QString &text : texts)
        widest = std::max(widest, MoneyWidth::ofText(fontMetrics(), text) + cellPadding);
    return widest;
}

// Example: width 300, design widths 100, 100, 100 and needs 151, 50, 50. The first pass offers 100
// each and holds the first column at 151. The second shares 149 between the other two, 74 each by
// integer division, which is enough. The final widths are 151, 74 and 75.
void StatsGrid::fitColumns()
{
    const int n = int(m_widths.size());
    const int width = viewport()->width();
    if (n == 0 || width <= 0)
        return;
    QVector<int> need(n);
    for (int c = 0; c < n; ++c)
        need[c] = neededWidth(c);
    // Each column takes its share of the design widths; one whose share is less than
    // it needs keeps what it needs, and the others share the rest in proportion. The
    // last column that shares takes what rounding leaves, so the columns fill the
    // grid whenever they fit.
    QVector<bool> held(n, false);
    // Holding a column leaves less for the others and may push another below its need, so the
    // shares are worked out again until a pass holds no more. A held column is never released,
    // which guarantees an end.
    for (bool changed = true; changed;) {
        changed = false;
        int room = width;
        int shares = 0;
        for (int c = 0; c < n; ++c)
            held[c] ? room -= need[c] : shares += m_widths[c];
        for (int c = 0; c < n; ++c) {
            // The test on shares comes first because it guards the division. Once the held columns
            // exceed the width, room counts as 0, so the remaining columns are held at their needs
            // too and the grid scrolls sideways.
            if (!held[c] && (shares <= 0 || m_widths[c] * qMax(0, room) / shares < need[c])) {
                held[c] = true;
                changed = true;
            }
        }
    }
    int room = width;
    int shares = 0;
    int lastSharing = -1;
    for (int c = 0; c < n; ++c) {
        if (held[c]) {
            room -= need[c];
        } else {
            shares += m_widths[c];
            lastSharing = c;
        }
    }
    int used = 0;
    for (int c = 0; c < n; ++c) {
        int w = need[c];
        // A column still not held here means that shares is above zero, since the loop above holds
        // them all otherwise. The last sharing column takes the remainder of room, so `used` must
        // count the sharing columns alone.
        if (!held[c])
            w = c == lastSharing ? room - used : m_widths[c] * room / shares;
        if (!held[c])
            used += w;
        if (columnWidth(c) != w)
            setColumnWidth(c, w);
    }
}

bool StatsGrid::find(const QString &text, bool fromNext)
{
    const int n = model()->rowCount();
    if (text.isEmpty() || n == 0)
        return false;
    // With 5 rows, row 3 current and fromNext set, the order is 4, 0, 1, 2, 3: the current row
    // comes last, so a single match is found again. Without a current row the count starts from
    // row 0.
    const int from = qMax(0, currentIndex().row()) + (fromNext ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        const int row = (from + i) % n;
        for (int c = 0; c < model()->columnCount(); ++c) {
            const QString shown = model()->index(row, c).data(Qt::DisplayRole).toString();
            if (shown.contains(text, Qt::CaseInsensitive)) {
                // The match may be in another column, but the current column is kept so that the
                // grid does not jump sideways.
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
        // Typing searches from the current row itself, so a longer text stays on that row while it
        // still matches. An empty text is not a miss and clears the red.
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
    // This must be read before hide(), which takes the focus away from the box.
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
    // The box is a child of the grid, not of the viewport, so it is placed by the viewport's
    // geometry within the grid. QRect::right() is the last pixel inside, hence the + 1: an area
    // from 0 to 399 and a width of 200 give x = 200.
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
                // Enter starts after the current row, so pressing it again walks through the
                // matches and goes round.
                const bool found = find(m_findBox->text(), true);
                m_findBox->setStyleSheet(found ? QString()
                                               : QStringLiteral("QLineEdit { color: #b00000; }"));
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The check waits for the event loop, when the focus has settled, and leaves the box
            // open if it has the focus back. With the box as context object, the timer does
            // nothing if the box is destroyed first.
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
