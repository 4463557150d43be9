#pragma once

#include "store/userdialogs.h"

#include <functional>

class Settings;

// The dialogs a user sees: Qt message boxes with the program's captions and buttons.
class QtDialogs final : public UserDialogs
{
public:
    // `settings` gives the settings that keep the folder of the last file picked
    // ("Files/LastFolder"); without them the file pickers start in the documents.
    explicit QtDialogs(std::function<Settings *()> settings = {});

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
    FileSavedAnswer fileSaved(const QString &title, const QString &text) override;

    // Where a file picker given `dir` opens.
    QString startIn(const QString &dir) const;

private:
    void remember(const QString &picked);

    std::function<Settings *()> m_settings;
};
