#pragma once

#include "app/session.h"

class ArchivePassword;

#include <QDialog>
#include <QTimer>

class BalloonHint;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

// The password window: asks the password of the archive just connected before any
// view is opened, changes it on request, and warns while the archive still has the
// initial password. Accepted means the session may start; closed, the program ends.
class TFPassword final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFPassword)
public:
    explicit TFPassword(TDM &dm, QWidget *parent = nullptr);
    ~TFPassword() override;

    // The password gate of the session: shows the window modally.
    static Session::PasswordAnswer ask(TDM &dm);

    bool isChangeMode() const { return m_changeMode; }
    QLabel *passwordLabel() const { return m_passwordLabel; }
    QLineEdit *passwordBox() const { return m_password; }
    QLabel *newPasswordLabel() const { return m_newPasswordLabel; }
    QLineEdit *newPasswordBox() const { return m_newPassword; }
    // "Cifra l'archivio con questa password", under the new password.
    QCheckBox *encryptBox() const { return m_encrypt; }
    // While the box is ticked: the new password typed again, and how hard it is to guess.
    QLabel *repeatLabel() const { return m_repeatLabel; }
    QLineEdit *repeatBox() const { return m_repeat; }
    QLabel *strengthLabel() const { return m_strength; }
    QPushButton *enterButton() const { return m_enter; }
    QPushButton *changeButton() const { return m_change; }
    BalloonHint *balloon() const { return m_balloon; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onEnterClicked();
    void onChangeClicked();
    void showInitialWarning();

private:
    void placeWidgets();
    // The rows that only a password that encrypts needs, shown while the box is ticked.
    void showEncryptionRows();
    void showStrength();
    // The new password's own rules; false (the user told why) when it is refused.
    bool acceptableNewPassword(const QString &fresh);
    void setChangeMode(bool on);
    void closeBalloon();
    // Connects the archive ApriArchivio left locked with the typed password; false
    // when the password does not open it (or the archive failed: m_failed is set).
    bool unlockArchive(const QString &typed);
    // Stores the new password, and encrypts, re-keys or decrypts the archive as the
    // check box asks; false when the archive failed (m_failed is set).
    bool changePassword(ArchivePassword &password, const QString &fresh);
    // Checks the typed password; a change left half done by a program that ended is
    // finished with it first. False when the password is refused or the archive failed.
    bool acceptTyped(ArchivePassword &password, const QString &typed);
    // Shows the engine's progress through the pages until it is done; the window
    // stays alive meanwhile.
    void waitForEngine(const QString &label);

    TDM &m_dm;
    bool m_changeMode = false;
    bool m_failed = false; // the archive failed while changing the password
    QString m_error;       // and what the engine said
    QLabel *m_picture;
    QLabel *m_passwordLabel;
    QLineEdit *m_password;
    QLabel *m_newPasswordLabel;
    QLineEdit *m_newPassword;
    QCheckBox *m_encrypt;
    QLabel *m_repeatLabel;
    QLineEdit *m_repeat;
    QLabel *m_strength;
    QPushButton *m_enter;
    QPushButton *m_change;
    BalloonHint *m_balloon;
    // Defers the initial-password warning until the window is on screen, where the
    // balloon can point at the password box.
    QTimer m_warningTimer;
};
