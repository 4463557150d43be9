#pragma once

#include "forms/fixeddialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Database": asks the name of a new archive, of a copy of the selected one, or the
// new name of the selected one, and does that file work on "&Ok".
class TFEditDB final : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFEditDB)
public:
    enum class Mode { New, Duplicate, Rename };

    // `folder` is the manager's folder, where the archive goes; `selected` the full
    // path of the selected archive (unused for a new one, which copies `templatePath`).
    TFEditDB(Mode mode, const QString &folder, const QString &selected, const QString &templatePath,
             QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    QLabel *caption() const { return m_caption; }
    QLineEdit *EArchivio() const { return m_name; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void BOkClick();
    void BAnnullaClick();

private:
    void say(const QString &text);

    Mode m_mode;
    QString m_folder;
    QString m_selected;
    QString m_template;
    QLabel *m_caption;
    QLineEdit *m_name;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
