#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Every question the program puts to the user, and every hand-off to the desktop,
// goes through this interface, so tests can answer in the user's place.
class UserDialogs
{
public:
    enum class CloseAnswer { Si, No, Annulla };
    // What the user does with a file just written: "Ok", "Apri", "Apri cartella".
    enum class FileSavedAnswer { Ok, Open, OpenFolder };

    virtual ~UserDialogs() = default;
    // "Messaggio di notifica", one "Ok" button, warning icon.
    virtual void notify(const QString &text) = 0;
    // "Messaggio di conferma", buttons "No" and "Si"; true only for "Si".
    virtual bool confirm(const QString &text) = 0;
    // The editors' close prompt: "SI", "NO", "Annulla".
    virtual CloseAnswer closePrompt(const QString &text) = 0;
    // A plain message box: one OK button, the information icon.
    virtual void message(const QString &title, const QString &text) = 0;
    // The general error display (an error that escaped, a failed export): a message
    // box with the error icon.
    virtual void error(const QString &title, const QString &text) = 0;
    // File pickers; an empty result means the user cancelled. `dir` is a folder or a
    // proposed file with its folder; empty, or a bare file name, proposes the folder of
    // the last file picked (kept in the settings), at first the user's documents.
    virtual QString openFileName(const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    // Several files at once; an empty list means the user cancelled. A picker of one
    // file at a time serves where no other is given.
    virtual QStringList openFileNames(const QString &caption, const QString &dir,
                                      const QString &filter)
    {
        const QString one = openFileName(caption, dir, filter);
        return one.isEmpty() ? QStringList() : QStringList{one};
    }
    // A web or "mailto:" address, handed to the desktop.
    virtual bool openUrl(const QUrl &url) = 0;
    // A file just written, told with the information icon: "Apri", "Apri cartella", "Ok".
    virtual FileSavedAnswer fileSaved(const QString &title, const QString &text) = 0;

    // Says where the file at `path` went and opens it, or its folder, when asked.
    void tellFileSaved(const QString &title, const QString &path);
};
