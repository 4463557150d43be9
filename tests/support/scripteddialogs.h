#pragma once

#include "store/userdialogs.h"
#include "support/printers.h"

#include <QQueue>
#include <QStringList>

// The user's side of every dialog, scripted: answers are taken from queues (a
// missing answer is "No" / "Annulla" / cancel) and every question is recorded.
class ScriptedDialogs final : public UserDialogs
{
public:
    void notify(const QString &text) override { notices << text; }
    bool confirm(const QString &text) override;
    CloseAnswer closePrompt(const QString &text) override;
    void message(const QString &title, const QString &text) override
    {
        errors << text;
        infos << text;
    }
    void error(const QString &title, const QString &text) override
    {
        errors << text;
        errorIcons << text;
    }
    QString openFileName(const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir,
                         const QString &filter) override;
    // Several files picked at once: the next of manyFileAnswers, else one of fileAnswers.
    QStringList openFileNames(const QString &caption, const QString &dir,
                              const QString &filter) override
    {
        if (manyFileAnswers.isEmpty())
            return UserDialogs::openFileNames(caption, dir, filter);
        fileQuestions << caption;
        fileDirs << dir;
        return manyFileAnswers.dequeue();
    }
    bool openUrl(const QUrl &url) override
    {
        urls << url.toString();
        return true;
    }
    FileSavedAnswer fileSaved(const QString &title, const QString &text) override
    {
        savedFiles << text;
        return savedAnswers.isEmpty() ? FileSavedAnswer::Ok : savedAnswers.dequeue();
    }

    QStringList notices;
    QStringList confirmations;
    QStringList closePrompts;
    QStringList errors;     // every message box's text, plain or with the error icon
    QStringList errorIcons; // those shown with the error icon
    QStringList infos;      // those shown with the information icon (a success)
    QStringList urls;
    QStringList fileQuestions;
    QStringList fileDirs; // the folder (or proposed file) each file dialog opened on
    QQueue<bool> confirmAnswers;
    QQueue<CloseAnswer> closeAnswers;
    QQueue<QString> fileAnswers;
    QQueue<QStringList> manyFileAnswers;
    QStringList savedFiles; // the texts telling where a file was written
    QQueue<FileSavedAnswer> savedAnswers;
};
