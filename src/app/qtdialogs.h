#pragma once

#include "store/userdialogs.h"

// The dialogs a user sees: Qt message boxes with the program's captions and buttons.
class QtDialogs final : public UserDialogs
{
public:
    void notify(const QString &text) override;
    bool confirm(const QString &text) override;
    CloseAnswer closePrompt(const QString &text) override;
    void message(const QString &title, const QString &text) override;
    void error(const QString &title, const QString &text) override;
    QString openFileName(const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir,
                         const QString &filter) override;
    QStringList openFileNames(const QString &caption, const QString &dir,
                              const QString &filter) override;
    bool openUrl(const QUrl &url) override;
};
