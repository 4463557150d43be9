/*
 * Searches the shown texts of a grid for what is typed in a small line edit laid over it. One
 * event filter serves both widgets: on the grid it opens the box, repeats the search and follows
 * resizing, on the box it handles Escape, Enter, F3 and the loss of focus. The box is made at the
 * first open() and afterwards only hidden and shown, so its text survives closing and F3 on the
 * grid can go on with it.
 */
#include "widgets/gridfind.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

GridFind::GridFind(QTableView &grid) : QObject(&grid), m_grid(grid)
{
    grid.installEventFilter(this);
}

bool GridFind::find(const QString &text, bool fromNext)
{
    QAbstractItemModel *model = m_grid.model();
    const int n = model ? model->rowCount() : 0;
    if (text.isEmpty() || n == 0)
        return false;
    // With 5 rows, row 3 current and fromNext set, the order is 4, 0, 1, 2, 3: the current row
    // comes last, so a sole match is found again.
    const int from = qMax(0, m_grid.currentIndex().row()) + (fromNext ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        const int row = (from + i) % n;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (m_grid.isColumnHidden(c))
                continue;
            const QString shown = model->index(row, c).data(Qt::DisplayRole).toString();
            if (shown.contains(text, Qt::CaseInsensitive)) {
                // The current column is kept, whichever column matched, so that searching moves
                // only between rows.
                const QModelIndex at = model->index(row, qMax(0, m_grid.currentIndex().column()));
                m_grid.setCurrentIndex(at);
                m_grid.scrollTo(at);
                emit rowFound(row);
                return true;
            }
        }
    }
    return false;
}

void GridFind::findNext()
{
    if (m_box && !m_box->text().isEmpty())
        showResult(find(m_box->text(), true));
}

void GridFind::open()
{
    if (!m_box) {
        m_box = new QLineEdit(&m_grid);
        m_box->setObjectName(QStringLiteral("findBox"));
        m_box->setPlaceholderText(QStringLiteral("Cerca"));
        m_box->setClearButtonEnabled(true);
        m_box->installEventFilter(this);
        connect(m_box, &QLineEdit::textEdited, this,
                [this](const QString &text) { showResult(find(text, false)); });
    }
    place();
    m_box->show();
    m_box->raise();
    m_box->selectAll();
    m_box->setFocus(Qt::ShortcutFocusReason);
}

void GridFind::close()
{
    if (!m_box || m_box->isHidden())
        return;
    // Read before hide(), which takes the focus away from the box.
    const bool hadFocus = m_box->hasFocus();
    m_box->hide();
    if (hadFocus)
        m_grid.setFocus(Qt::OtherFocusReason);
}

void GridFind::showResult(bool found)
{
    // find() also returns false for an empty text, which is no miss and must not stay red.
    const bool missed = !found && !m_box->text().isEmpty();
    m_box->setStyleSheet(missed ? QStringLiteral("QLineEdit { color: #b00000; }") : QString());
}

void GridFind::place()
{
    if (!m_box)
        return;
    // The viewport's geometry is in the grid's coordinates, as the box's is, and leaves out
    // headers and scroll bars. The width is half the area but at least 160, and never more than
    // the area: 600 gives 300, 200 gives 160, 120 gives 120. QRect::right() is the last pixel
    // inside, hence the + 1.
    const QRect area = m_grid.viewport()->geometry();
    const int h = m_box->sizeHint().height();
    const int w = qMin(area.width(), qMax(160, area.width() / 2));
    m_box->setGeometry(area.right() - w + 1, area.bottom() - h + 1, w, h);
}

bool GridFind::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_grid) {
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Find)) {
                open();
                return true;
            }
            if (key->key() == Qt::Key_F3) {
                findNext();
                return true;
            }
        }
    } else if (watched == m_box) {
        if (event->type() == QEvent::KeyPress) {
            // Escape and Enter belong to the box while it is open: they must neither
            // close the window nor act as "edit" on the grid.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape) {
                close();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F3) {
                findNext();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Checked once the event loop runs again, so that a focus that comes straight back
            // leaves the box open. The grid is not given the focus here, as it has gone elsewhere.
            QTimer::singleShot(0, m_box, [this] {
                if (!m_box->hasFocus())
                    m_box->hide();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
