/*
 * Wraps the construction of a ChangeFollower, whose QObject parent is the window, so the caller
 * never deletes the result.
 */
#include "widgets/archivechanges.h"

#include "widgets/changefollower.h"

ChangeFollower *followArchiveChanges(QWidget *window, ArchiveEvents *events,
                                     const QStringList &tables, std::function<void()> refresh,
                                     std::function<bool()> ready)
{
    return new ChangeFollower(window, events, tables, std::move(refresh), std::move(ready));
}
