#include "widgets/guardedapplication.h"

#include "store/dberror.h"
#include "widgets/singleline.h"

#include <QDebug>
#include <QLineEdit>

#include <clocale>
#include <langinfo.h>

namespace {

// The embedded engine turns an archive's path from UTF-8 into the C library's
// character set: with LANG unset, or naming a locale that is not installed, that is
// ASCII, and an accented name the archive manager made could not be opened. QApplication
// has taken the environment's locale by now; only its character type becomes UTF-8.
void useUtf8CharacterType()
{
    const char *codeset = nl_langinfo(CODESET);
    if (codeset && (qstricmp(codeset, "UTF-8") == 0 || qstricmp(codeset, "utf8") == 0))
        return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
}

// Every line edit of the program, once, as it is first polished: no control character
// gets into a single-line box (widgets/singleline.h).
void guardSingleLine(QObject *receiver)
{
    auto *box = qobject_cast<QLineEdit *>(receiver);
    static const char *const kGuarded = "taccuroSingleLineGuarded";
    if (!box || box->property(kGuarded).toBool())
        return;
    box->setProperty(kGuarded, true);
    SingleLine::guard(*box);
}

} // namespace

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    useUtf8CharacterType();
    setApplicationName(QStringLiteral("Taccuro"));
    // No display name: the desktop would append it to every window caption.
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::Polish)
        guardSingleLine(receiver);
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        reportError(e.message());
    } catch (const std::exception &e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

namespace {

std::function<void(const QString &)> &errorDisplay()
{
    static std::function<void(const QString &)> display;
    return display;
}

} // namespace

void GuardedApplication::setErrorDisplay(std::function<void(const QString &)> display)
{
    errorDisplay() = std::move(display);
}

void GuardedApplication::reportError(const QString &text)
{
    if (errorDisplay())
        errorDisplay()(text);
    else
        qWarning().noquote() << text;
}
