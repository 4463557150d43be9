/*
 * Words the saved-file message and turns the user's answer into an openUrl call, or into none for
 * Ok.
 */
#include "store/userdialogs.h"

#include <QDir>
#include <QFileInfo>

void UserDialogs::tellFileSaved(const QString &title, const QString &path)
{
    // A relative path is resolved against the current directory, so both URLs below are absolute.
    const QFileInfo file(path);
    const FileSavedAnswer answer =
        fileSaved(title, QStringLiteral("Il file \"%1\" è stato salvato nella cartella:\n%2")
                             .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath())));
    if (answer == FileSavedAnswer::Open)
        openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    else if (answer == FileSavedAnswer::OpenFolder)
        openUrl(QUrl::fromLocalFile(file.absolutePath()));
}
