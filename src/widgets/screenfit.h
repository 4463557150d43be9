#pragma once

#include <QSize>

class QWidget;

// Gives `window` the size `wanted` where the screen it opens on has room for it, and
// otherwise as much as the screen's available area leaves (the area without the
// task bars, less the window's frame); a minimum size larger than that area comes
// down to it, so that no button, column or page bottom ends up off the screen.
void fitToScreen(QWidget *window, QSize wanted);

// The largest size a window may take on the screen it opens on, frame excluded.
QSize roomOnScreen(const QWidget *window);
