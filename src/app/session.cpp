/*
 * Carries one run of the program from the choice of an archive to the backup at close. start()
 * shows the selection modally, and ApriArchivio and AvviaSessione run inside that dialog's loop,
 * so the session is already up when start() returns true; exec() then runs the main loop and
 * closeArchive() follows it. Any step may end the run through endProgram(), which records the fact
 * in m_ended with the exit code. Code that has waited in a nested loop tests m_ended before going
 * on, since a signal may have arrived meanwhile.
 */
#include "app/session.h"

#include "app/archivediagnosis.h"
#include "app/closingbackup.h"
#include "app/endsignals.h"
#include "app/tfmain.h"
#include "app/tfpassword.h"
#include "app/tfseldatabase.h"
#include "app/tfsplashscreen.h"
#include "app/updateservice.h"
#include "app/windownavigator.h"
#include "forms/editorwindow.h"
#include "store/archiveconnection.h"
#include "store/archivekeyring.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/historyseal.h"
#include "store/tdm.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace {
// Not an owner: the constructor sets it, and the destructor clears it only if no later session has
// taken its place.
Session *g_session = nullptr;
} // namespace

Session::Session(TDM &dm, QObject *parent)
    : QObject(parent), m_dm(dm), m_navigator(std::make_unique<WindowNavigator>(*this)),
      m_endSignals(new EndSignals(this)), m_sealTimer(new QTimer(this)),
      m_passwordGate(&TFPassword::ask)
{
    // Only prepared here: AvviaSessione starts it, and only when the seal has been unlocked.
    m_sealTimer->setInterval(60 * 1000);
    connect(m_sealTimer, &QTimer::timeout, this, [this] {
        try {
            HistorySeal(m_dm).extend();
        } catch (const std::exception &) {
            // The next opening checks and seals what is left.
        }
    });
    connect(m_endSignals, &EndSignals::received, this, &Session::endBySignal);
    // Installed this early so that a signal during the archive selection already ends the program
    // in order.
    m_endSignals->install();
    g_session = this;
    Navigator::install(m_navigator.get());
}

Session::~Session()
{
    // The windows go first, while the session and its navigator are still whole. A QPointer whose
    // window is already gone gives null, and deleting null does nothing.
    delete m_mainWindow.data();
    delete m_selection.data();
    if (Navigator::current() == m_navigator.get())
        Navigator::install(nullptr);
    if (g_session == this)
        g_session = nullptr;
}

Session *Session::current()
{
    return g_session;
}

void Session::endProgram(int code)
{
    // Set before any window closes: the loops that end below return into code that tests m_ended
    // to know whether to go on.
    m_ended = true;
    m_exitCode = code;
    // Every modal loop returns once its window is gone.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            dialog->reject();
    }
    if (m_mainWindow)
        m_mainWindow->hide();
    // Only a running main loop may be told to quit: asked earlier, Qt keeps the
    // request and every later modal loop would end at once.
    if (m_inMainLoop)
        QCoreApplication::exit(code);
}

void Session::endBySignal()
{
    // A second signal, or one that comes while the program is already ending, changes nothing: an
    // exit code of 1 from a failed archive is not turned into 0.
    if (m_ended)
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Must come before endProgram(), which rejects the open dialogs: an editor marked clean
        // has no unsaved change left to ask about.
        if (auto *editor = qobject_cast<EditorWindow *>(w); editor && editor->isVisible())
            editor->setClean(true);
    }
    endProgram(0);
}

int Session::exec()
{
    m_inMainLoop = true;
    const int code = QApplication::exec();
    m_inMainLoop = false;
    // The code given to endProgram() wins over the loop's own, which can differ if Qt ends the
    // loop by itself once the last window is hidden.
    return m_ended ? m_exitCode : code;
}

void Session::closeArchive()
{
    if (!m_sessionStarted || m_archiveClosed)
        return;
    // Set before the backup runs, so a second call does nothing even if the first one failed
    // halfway.
    m_archiveClosed = true;
    ClosingBackup::run(m_dm, m_backupClock);
}

void Session::databaseFailure(const QString &engineText)
{
    const QString path = m_dm.archivePath();
    const QString cause =
        ArchiveDiagnosis::cause(path, !m_dm.percorso().isEmpty(), m_dm.Database->isConnected());
    // Logged before the message is shown, so the record is there however long the box waits for an
    // answer.
    ErrorLog(m_dm.programFolder()).append(path, cause, engineText);
    m_dm.Notifica(QStringLiteral("Si è verificato un errore nel Database!\n\n%1\n\n"
                                 "Archivio: %2\n\nMessaggio del motore del database:\n%3")
                      .arg(cause, QDir::toNativeSeparators(path), engineText.trimmed()));
    endProgram(1);
}

bool Session::start()
{
    const QString temp = m_dm.tempFolder();
    if (!QDir().mkpath(temp)) {
        m_dm.dialogs().error(QStringLiteral("Taccuro"),
                             QStringLiteral("Impossibile creare la cartella temporanea "
                                            "\"%1\". Il programma verrà chiuso.")
                                 .arg(temp));
        m_ended = true;
        m_exitCode = 1;
        return false;
    }
    // Mailed journals wait there: the owner's only, even when it was made before.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Made before the selection, because AvviaSessione shows it from inside the selection's loop.
    if (!m_mainWindow)
        m_mainWindow = new TFMain;
    m_selection = new TFSelDatabase(*this);
    m_selection->exec();
    // The dialog's own result is not used: only AvviaSessione sets m_sessionStarted, so a dialog
    // closed without opening an archive falls through to a normal end with code 0.
    if (m_sessionStarted && !m_ended)
        return true;
    if (!m_ended) {
        m_ended = true;
        m_exitCode = 0;
    }
    return false;
}

void Session::ApriArchivio(const QString &path, QWidget *asking)
{
    QString resolved;
    try {
        // Resolved before anything is hidden: after a wrong path the asking window is still there
        // for another choice.
        resolved = m_dm.resolveArchivePath(path);
    } catch (const DbError &e) {
        m_dm.Notifica(e.message());
        return;
    }
    // Hiding a dialog that is in exec() also ends its loop; exec() returns to start() once this
    // call has unwound.
    if (asking)
        asking->hide();
    bool locked = false;
    try {
        m_dm.connectArchive(resolved);
    } catch (const ArchiveKeyError &) {
        // Encrypted: the engine read nothing without the key, so the password window
        // connects it with the password typed, before any table is read.
        locked = true;
        m_dm.setLockedArchive(resolved);
    } catch (const DbError &e) {
        // The engine may have put its handlers in place even though the attachment failed, and the
        // failure message waits for the user.
        m_endSignals->install();
        databaseFailure(e.message());
        return;
    }
    // The engine has just put its own handlers in place of ours.
    m_endSignals->install();
    // A locked archive has no connection yet, so there is nothing to upgrade at this point.
    if (!locked)
        m_dm.upgradeSchema();
    const PasswordAnswer answer = m_passwordGate(m_dm);
    m_dm.setLockedArchive({});
    // The password window made the attachment this time, so the engine's handlers have to be
    // replaced once more.
    if (locked)
        m_endSignals->install();
    if (answer.failed) {
        databaseFailure(answer.error);
        return;
    }
    if (!answer.accepted) {
        if (!m_ended)
            endProgram(0);
        return;
    }
    // The password may have been accepted just as a signal ended the program; no session may start
    // then.
    if (m_ended)
        return;
    checkHistory();
    AvviaSessione(true);
}

void Session::checkHistory()
{
    if (!HistorySeal::tried())
        return;
    HistorySeal seal(m_dm);
    QStringList problems;
    try {
        problems = seal.check();
    } catch (const DbError &e) {
        // A check that cannot be carried out counts as a problem like the others: it is recorded
        // and told, not passed over.
        problems << QStringLiteral("lo storico non può essere verificato (%1)").arg(e.message());
    } catch (const std::exception &e) {
        problems << QStringLiteral("lo storico non può essere verificato (%1)")
                        .arg(QString::fromLocal8Bit(e.what()));
    }
    if (problems.isEmpty())
        return;
    seal.recordBreak(problems);
    m_dm.Notifica(HistorySeal::breakText(problems) +
                  QStringLiteral("\n\nL'alterazione resta indicata in \"Storico\" finché non "
                                 "viene riconosciuta con la password dell'archivio."));
}

void Session::AvviaSessione(bool fromPassword)
{
    try {
        m_dm.openViews();
    } catch (const DbError &e) {
        databaseFailure(e.message());
        return;
    }
    QWidget *splash = TFSplashScreen::create(m_dm.LeggiVersione());
    splash->show();
    // Lets the splash paint itself before the fetch below occupies this thread.
    QCoreApplication::processEvents();
    // Best effort while the splash is up: no failure of the service stops the session.
    try {
        runUpdateFetch(m_dm);
    } catch (const std::exception &) {
    }
    // A local event loop rather than a sleep, so the splash keeps painting and signals are still
    // handled. With the default hold of 2500 the splash stays two and a half seconds longer; a
    // start without the password window skips this.
    if (fromPassword && m_splashHoldMs > 0) {
        QEventLoop wait;
        QTimer::singleShot(m_splashHoldMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    splash->hide();
    splash->deleteLater();
    try {
        runUpdateOffer(m_dm, m_mainWindow, [this] { endProgram(0); });
    } catch (const std::exception &) {
    }
    if (m_ended)
        return; // "&Scarica" ended the program
    // From here on start() reports success and closeArchive() has an archive to back up.
    m_sessionStarted = true;
    if (HistorySeal::unlocked())
        m_sealTimer->start();
    if (m_mainWindow)
        m_mainWindow->show();
    emit sessionStartedSignal();
}
