#include "widgets/archivechanges.h"

#include "store/archiveevents.h"
#include "store/dberror.h"
#include "store/sharedarchive.h"

#include <QApplication>
#include <QWidget>

void followArchiveChanges(QWidget *window, ArchiveEvents *events, const QStringList &tables,
                          std::function<void()> refresh)
{
    if (!events)
        return;
    QStringList names;
    for (const QString &t : tables)
        names << SharedArchive::eventName(t);
    QObject::connect(events, &ArchiveEvents::posted, window,
                     [window, names, refresh = std::move(refresh)](const QStringList &posted) {
                         bool wanted = false;
                         for (const QString &n : posted)
                             wanted = wanted || names.contains(n);
                         const QWidget *modal = QApplication::activeModalWidget();
                         if (!wanted || !window->isVisible() ||
                             (modal && modal != window->window()))
                             return;
                         try {
                             refresh();
                         } catch (const DbError &) {
                         }
                     });
}
