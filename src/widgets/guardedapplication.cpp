#include "widgets/guardedapplication.h"

#include "store/dberror.h"
#include "store/tdm.h"

#include <QDebug>

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Taccuro"));
    // No display name: the desktop would append it to every window caption.
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        reportError(e.message());
    } catch (const std::exception &e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void GuardedApplication::reportError(const QString &text)
{
    if (DM)
        DM->showError(text);
    else
        qWarning().noquote() << text;
}
