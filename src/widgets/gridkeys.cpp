/*
 * Lets Tab leave an item view instead of moving between its cells. letTabLeave() turns the view's
 * own Tab navigation off and installs a filter that swallows Ctrl+Tab and sends the view a plain
 * Tab or Backtab in its place. The replacement carries no Ctrl, so it passes the same filter
 * untouched.
 */
#include "widgets/gridkeys.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace {

// Ctrl+Tab is no focus key for Qt's own widgets; the grid passes it on as plain Tab.
class TabLeaver final : public QObject
{
public:
    explicit TabLeaver(QAbstractItemView *grid) : QObject(grid), m_grid(grid) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_grid || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (!tab || !(mods & Qt::ControlModifier) || (mods & Qt::AltModifier))
            return false;
        // Going back can arrive as Key_Backtab or as Key_Tab with Shift.
        const bool back = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        QKeyEvent plain(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(m_grid, &plain);
        return true;
    }

private:
    QAbstractItemView *m_grid;
};

} // namespace

void letTabLeave(QAbstractItemView *grid)
{
    grid->setTabKeyNavigation(false);
    // The grid is the filter's parent and deletes it.
    grid->installEventFilter(new TabLeaver(grid));
}
