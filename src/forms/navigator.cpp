/*
 * Holds one unowned global pointer that openScreen calls through, so an installed navigator must
 * be replaced or uninstalled before it is destroyed.
 */
#include "forms/navigator.h"

namespace {
Navigator *g_navigator = nullptr;
} // namespace

Navigator *Navigator::current()
{
    return g_navigator;
}

Navigator *Navigator::install(Navigator *navigator)
{
    Navigator *previous = g_navigator;
    g_navigator = navigator;
    return previous;
}

QVariant openScreen(Screen screen, QWidget *parent, const QVariant &argument)
{
    return g_navigator ? g_navigator->open(screen, parent, argument) : QVariant();
}
