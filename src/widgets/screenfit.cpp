#include "widgets/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

const QScreen *screenOf(const QWidget *window)
{
    if (const QScreen *s = window->screen())
        return s;
    if (window->parentWidget())
        if (const QScreen *s = window->parentWidget()->window()->screen())
            return s;
    return QGuiApplication::primaryScreen();
}

// The frame the window system draws round the window: measured once it is on the
// screen, before that a title bar and borders as the style draws them.
QSize frameOf(const QWidget *window)
{
    if (window->isVisible() && window->frameGeometry().size() != window->size())
        return window->frameGeometry().size() - window->size();
    const QStyle *style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) + 2;
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
    return {2 * border, title + 2 * border};
}

} // namespace

QSize roomOnScreen(const QWidget *window)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return (screen->availableGeometry().size() - frameOf(window)).expandedTo({100, 100});
}

void fitToScreen(QWidget *window, QSize wanted)
{
    const QSize room = roomOnScreen(window);
    const QSize minimum = window->minimumSize();
    if (minimum.width() > room.width() || minimum.height() > room.height())
        window->setMinimumSize(minimum.boundedTo(room));
    window->resize(wanted.boundedTo(room));
}
