#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class EndSignals;
class QTimer;
class TDM;
class TFSelDatabase;
class WindowNavigator;

// The program's life from the archive selection to its end: the selection dialog,
// opening an archive (`ApriArchivio`), the password, the session start
// (`AvviaSessione`) with its splash and update service, the main window, and ending
// the program. main() makes one; so does every test that walks the start-up.
class Session final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Session)
public:
    // Asks the password of the connected archive; `accepted` false ends the program,
    // `failed` true means the archive failed while asking.
    struct PasswordAnswer
    {
        bool accepted = false;
        bool failed = false;
        QString error; // the engine's text when failed
    };
    using PasswordGate = std::function<PasswordAnswer(TDM &)>;

    explicit Session(TDM &dm, QObject *parent = nullptr);
    ~Session() override;

    // The session of the running program, or null.
    static Session *current();

    // Makes the Temp folder, creates the hidden main window and shows the archive
    // selection modally. Returns false when the program must end.
    bool start();
    // The program's main loop, after start() returned true; returns the exit code.
    int exec();

    // Resolves the path, connects, upgrades, asks the password and starts the
    // session. The asking dialog (may be null) is hidden once the path is resolved.
    void ApriArchivio(const QString &path, QWidget *asking = nullptr);
    void AvviaSessione(bool fromPassword = false);

    // Ends the program: closes every window so the event loops return.
    void endProgram(int code);
    // Once the windows are gone: detaches the session's archive and backs it up when
    // a backup is due (ClosingBackup). main() does it once exec() returned.
    void closeArchive();
    // The clock of the backup at close (the system's unless told otherwise).
    void setBackupClock(std::function<QDateTime()> clock) { m_backupClock = std::move(clock); }
    // SIGTERM, SIGINT or SIGHUP: ends the program as closing the main window does;
    // no one is there to answer, so what an editor holds unsaved is dropped.
    void endBySignal();

    bool sessionStarted() const { return m_sessionStarted; }
    bool ended() const { return m_ended; }
    int exitCode() const { return m_exitCode; }
    QWidget *mainWindow() const { return m_mainWindow; }

    // The password window by default; tests may answer in its place.
    void setPasswordGate(PasswordGate gate) { m_passwordGate = std::move(gate); }
    // Extra time the splash stays up when the session starts from the password window.
    void setSplashHoldMs(int ms) { m_splashHoldMs = ms; }

signals:
    void sessionStartedSignal();

private:
    // Checks the history's seal, which the password window opened with the password
    // it accepted (a gate without that window leaves it unchecked); a break is said
    // at once, recorded and kept until acknowledged.
    void checkHistory();

    // Tells the user that the archive failed, why, and the engine's own text; keeps
    // the same in the program folder's error log; ends the program.
    void databaseFailure(const QString &engineText);

    TDM &m_dm;
    std::unique_ptr<WindowNavigator> m_navigator;
    EndSignals *m_endSignals;
    // Seals the history's rows the session's writes left, once a minute: between two
    // openings they are not left unsealed for anyone to change unseen.
    QTimer *m_sealTimer;
    PasswordGate m_passwordGate;
    QPointer<QWidget> m_mainWindow;
    QPointer<TFSelDatabase> m_selection;
    bool m_sessionStarted = false;
    bool m_ended = false;
    bool m_inMainLoop = false;
    int m_exitCode = 0;
    int m_splashHoldMs = 2500;
    bool m_archiveClosed = false;
    std::function<QDateTime()> m_backupClock;
};
