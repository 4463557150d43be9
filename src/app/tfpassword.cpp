/*
 * Asks for the archive's password in a modal dialog, opens an archive still locked with it, and
 * can replace it with a new one, encrypting the archive if wished. The Enter click drives the work
 * in a fixed order: unlock, accept the typed password, check and apply a new one, open the
 * history's seal, close. A wrong password leaves the window up for another try, while an engine
 * failure handled here sets m_failed and m_error and rejects the dialog. Steps that call the
 * window's helpers must therefore look at m_failed before they touch the boxes again. The static
 * ask() turns these outcomes into the session's answer.
 */
#include "app/tfpassword.h"

#include "crypto/passwordstrength.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivekeyring.h"
#include "store/archivepassword.h"
#include "store/dberror.h"
#include "store/historyseal.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/win1252.h"
#include "widgets/balloonhint.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

constexpr int kWidth = 264;
// Height with one password box. The two row constants add to it: 99 + 64 = 163 while changing the
// password, and 163 + 66 = 229 with the encryption box ticked too.
constexpr int kPlainHeight = 99;
// The new-password label and box and the encryption check box add this much; the
// plain mode returns to its starting size.
constexpr int kNewPasswordRows = 64;
// The repeated password and its strength add this much more while the box is ticked.
constexpr int kEncryptionRows = 66;
constexpr int kLeft = 88;
constexpr int kFieldWidth = 166;
// Applies to a new password that does not encrypt the archive; an encrypting one follows
// PasswordStrength::kMinimumLength. The refusal message spells out the 4, so both change together.
constexpr int kMinimumLength = 4;

// Both pointers refer to string literals, which live as long as the program, so the struct can be
// returned and copied freely.
struct StrengthText
{
    const char *words;
    const char *colour;
};

StrengthText strengthText(PasswordStrength::Level level)
{
    switch (level) {
    case PasswordStrength::Level::TooShort:
        return {"troppo corta", "#b00020"};
    case PasswordStrength::Level::Common:
        return {"troppo comune", "#b00020"};
    case PasswordStrength::Level::Weak:
        return {"debole", "#c05000"};
    case PasswordStrength::Level::Fair:
        return {"media", "#806000"};
    case PasswordStrength::Level::Strong:
        return {"forte", "#1b7a1b"};
    }
    // Reached only by a value outside the listed levels. Without a default label in the switch,
    // the compiler can warn when a new level is left out.
    return {"", "#000000"};
}

// Character 42 is the asterisk, shown in place of what is typed.
const char *const kMaskedBox = "QLineEdit { lineedit-password-character: 42; }";

} // namespace

TFPassword::TFPassword(TDM &dm, QWidget *parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dm(dm), m_picture(new QLabel(this)), m_passwordLabel(new QLabel(this)),
      m_password(new QLineEdit(this)), m_newPasswordLabel(new QLabel(this)),
      m_newPassword(new QLineEdit(this)), m_encrypt(new QCheckBox(this)),
      m_repeatLabel(new QLabel(this)), m_repeat(new QLineEdit(this)), m_strength(new QLabel(this)),
      m_enter(new QPushButton(this)), m_change(new QPushButton(this)),
      m_balloon(new BalloonHint(this))
{
    setWindowTitle(QStringLiteral("Password"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_picture->setGeometry(8, 13, 72, 72);
    m_picture->setPixmap(QPixmap(QStringLiteral(":/pictures/password.svg")));

    m_passwordLabel->setText(QStringLiteral("Password:"));
    QFont heading = m_passwordLabel->font();
    heading.setBold(true);
    heading.setUnderline(true);
    m_passwordLabel->setFont(heading);
    m_newPasswordLabel->setText(QStringLiteral("Nuova Password:"));
    m_newPasswordLabel->hide();
    m_repeatLabel->setText(QStringLiteral("Ripeti la Nuova Password:"));
    m_repeatLabel->hide();
    m_repeat->hide();
    m_strength->hide();
    for (QLineEdit *box : {m_password, m_newPassword, m_repeat}) {
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QLatin1String(kMaskedBox));
    }
    m_newPassword->hide();
    m_encrypt->setText(QStringLiteral("Cifra l'archivio con questa password"));
    m_encrypt->hide();
    // A click in the box is taken by the box and does not reach the dialog's mousePressEvent, so
    // the filter is what lets such a click close the balloon.
    m_password->installEventFilter(this);

    m_enter->setText(QStringLiteral("&Entra"));
    m_enter->setDefault(true);
    m_change->setText(QStringLiteral("&Cambia Password"));
    // A push button in a dialog otherwise becomes the default when it gets the focus. With this
    // off, Return keeps pressing Entra.
    m_change->setAutoDefault(false);
    m_change->setFlat(true);
    m_change->setCursor(Qt::PointingHandCursor);
    m_change->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: #0645ad;"
                       " text-decoration: underline; }"
                       "QPushButton:hover { color: #0b0080; }"));
    // The order follows the rows from top to bottom. Hidden boxes are skipped, so one chain serves
    // the three layouts.
    setTabOrder(m_password, m_newPassword);
    setTabOrder(m_newPassword, m_encrypt);
    setTabOrder(m_encrypt, m_repeat);
    setTabOrder(m_repeat, m_enter);
    setTabOrder(m_enter, m_change);

    m_balloon->setPreferredWidth(200);
    m_balloon->setUncovered({m_enter, m_change});
    m_balloon->setFadeInMs(500);
    // Started from showEvent, the single shot lets that event finish and the event loop run before
    // the balloon is placed against the password box.
    m_warningTimer.setSingleShot(true);
    m_warningTimer.setInterval(1);
    connect(&m_warningTimer, &QTimer::timeout, this, &TFPassword::showInitialWarning);
    connect(m_enter, &QPushButton::clicked, this, &TFPassword::onEnterClicked);
    connect(m_change, &QPushButton::clicked, this, &TFPassword::onChangeClicked);
    connect(m_encrypt, &QCheckBox::toggled, this, &TFPassword::showEncryptionRows);
    connect(m_newPassword, &QLineEdit::textChanged, this, &TFPassword::showStrength);

    // Sets the window's size, so it has to come before the centring below, which reads rect().
    // Later changes of height keep the top left corner and grow downwards.
    placeWidgets();
    m_password->setFocus();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFPassword::~TFPassword() = default;

// Three outcomes: accepted gives true, false and no error; closed by the user gives false, false
// and no error; a failure gives false, true and the engine's message. The caller can thus tell a
// refusal to log in from a broken archive.
Session::PasswordAnswer TFPassword::ask(TDM &dm)
{
    TFPassword window(dm);
    const bool accepted = window.exec() == QDialog::Accepted;
    return {accepted && !window.m_failed, window.m_failed, window.m_error};
}

// Lays out the rows for the current mode. The upper rows stay put even when hidden; only the two
// buttons and the height move by the shift. Entra sits at 50 plainly, at 114 while changing the
// password and at 180 with encryption ticked, just below the strength line that ends at 174.
void TFPassword::placeWidgets()
{
    const bool encrypting = m_changeMode && m_encrypt->isChecked();
    const int shift = (m_changeMode ? kNewPasswordRows : 0) + (encrypting ? kEncryptionRows : 0);
    m_passwordLabel->setGeometry(kLeft, 6, kFieldWidth, 16);
    m_password->setGeometry(kLeft, 24, kFieldWidth, 22);
    m_newPasswordLabel->setGeometry(kLeft, 50, kFieldWidth, 16);
    m_newPassword->setGeometry(kLeft, 68, kFieldWidth, 22);
    m_encrypt->setGeometry(8, 94, kWidth - 16, 18);
    m_repeatLabel->setGeometry(kLeft, 116, kFieldWidth, 16);
    m_repeat->setGeometry(kLeft, 134, kFieldWidth, 22);
    m_strength->setGeometry(kLeft, 158, kFieldWidth, 16);
    m_enter->setGeometry(kLeft, 50 + shift, 80, 24);
    m_change->setGeometry(kLeft, 77 + shift, kFieldWidth, 18);
    setFixedSize(kWidth, kPlainHeight + shift);
}

void TFPassword::setChangeMode(bool on)
{
    // Set before the box is ticked below: setChecked can fire toggled, whose handler reads this
    // flag to choose the rows.
    m_changeMode = on;
    m_passwordLabel->setText(on ? QStringLiteral("Vecchia Password") : QStringLiteral("Password"));
    m_newPasswordLabel->setVisible(on);
    m_newPassword->setVisible(on);
    m_encrypt->setVisible(on);
    if (on) {
        // Ticked the first time the initial password gives way, and while the archive
        // is encrypted, so a change keeps it so unless the user says otherwise.
        // An archive still locked is one the engine would not open without its key.
        bool tick = !m_dm.lockedArchive().isEmpty();
        // A locked archive has already set the tick, and the short circuit then spares both
        // queries. If a query throws, the assignment does not happen and the box is left unticked.
        try {
            tick = tick || ArchivePassword(m_dm).isInitial() ||
                   ArchiveEncryption(*m_dm.Database).state().encrypted;
        } catch (const DbError &) {
        }
        m_encrypt->setChecked(tick);
    }
    // Called outright because toggled fires only when the tick really changes. Leaving the change
    // mode does not touch the tick, yet the rows must still go away.
    showEncryptionRows();
    m_password->setFocus();
}

void TFPassword::showEncryptionRows()
{
    // A typo in the password of an encrypted archive would lose the archive: it is
    // typed twice, and the user sees how easily it is guessed.
    const bool encrypting = m_changeMode && m_encrypt->isChecked();
    m_repeatLabel->setVisible(encrypting);
    m_repeat->setVisible(encrypting);
    m_strength->setVisible(encrypting);
    showStrength();
    placeWidgets();
}

// Rates the text as its Windows-1252 bytes, the same form acceptableNewPassword judges, so the
// word shown and the later verdict agree. Runs at every edit, even while the label is hidden.
void TFPassword::showStrength()
{
    const QString fresh = m_newPassword->text();
    if (fresh.isEmpty()) {
        m_strength->clear();
        return;
    }
    QByteArray bytes;
    try {
        bytes = Win1252::encode(fresh);
    } catch (const EncodingError &) {
        m_strength->clear(); // refused with its reason when entered
        return;
    }
    const StrengthText text = strengthText(
        PasswordStrength::assess(std::string_view(bytes.constData(), size_t(bytes.size()))));
    m_strength->setText(QStringLiteral("Sicurezza: <b style=\"color:%1\">%2</b>")
                            .arg(QLatin1String(text.colour), QLatin1String(text.words)));
}

// Returns true if the new password may be applied; otherwise the user has been told why and the
// window stays open. Without encryption the length is the one test: "abc" is refused, "abcd"
// passes and the repeated box is not read. With encryption the strength is judged first, then the
// repetition.
bool TFPassword::acceptableNewPassword(const QString &fresh)
{
    const bool encrypting = m_encrypt->isChecked();
    QByteArray bytes;
    try {
        bytes = Win1252::encode(fresh);
    } catch (const EncodingError &e) {
        // Refused before the archive is touched: the stored password stays valid.
        m_dm.Notifica(e.message());
        m_newPassword->setFocus();
        return false;
    }
    if (!encrypting) {
        if (fresh.size() < kMinimumLength) {
            m_dm.Notifica(QStringLiteral("La password deve contenere almeno 4 caratteri!"));
            return false;
        }
        return true;
    }
    QString refusal;
    switch (PasswordStrength::assess(std::string_view(bytes.constData(), size_t(bytes.size())))) {
    case PasswordStrength::Level::TooShort:
        refusal = QStringLiteral("La password che cifra l'archivio deve contenere almeno %1 "
                                 "caratteri!")
                      .arg(PasswordStrength::kMinimumLength);
        break;
    case PasswordStrength::Level::Common:
        refusal = QStringLiteral("Questa password è tra le più usate e si indovina in pochi "
                                 "tentativi: per cifrare l'archivio sceglierne un'altra.");
        break;
    // Weak, Fair and Strong all pass: the rating on screen informs the user, and just the two
    // levels above refuse.
    default:
        break;
    }
    // Compared only when the strength raised no objection, so the user gets one reason at a time.
    if (refusal.isEmpty() && m_repeat->text() != fresh)
        refusal = QStringLiteral("Le due nuove password non coincidono: scriverle di nuovo.\n"
                                 "Una password sbagliata renderebbe l'archivio cifrato "
                                 "illeggibile per sempre.");
    if (refusal.isEmpty())
        return true;
    m_dm.Notifica(refusal);
    // The repetition is emptied because it belonged to the refused password; the new one stays
    // selected, so typing replaces it.
    m_repeat->clear();
    m_newPassword->setFocus();
    m_newPassword->selectAll();
    return false;
}

void TFPassword::closeBalloon()
{
    m_balloon->close();
}

// Accepting, rejecting and closing the window all end here. Stopping the timer first keeps a
// warning still waiting from appearing after the dialog has gone.
void TFPassword::done(int result)
{
    // The balloon is a window of its own and would outlive a hidden dialog on screen.
    m_warningTimer.stop();
    closeBalloon();
    QDialog::done(result);
}

void TFPassword::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored; they
    // must not bring the warning up again.
    if (event->spontaneous())
        return;
    bool initial = false;
    try {
        initial = ArchivePassword(m_dm).isInitial();
    } catch (const DbError &) {
        // The warning is a courtesy: an archive that cannot answer just goes without it.
    }
    if (initial)
        m_warningTimer.start();
}

void TFPassword::showInitialWarning()
{
    m_balloon->showAt(m_password, QStringLiteral("Attenzione"),
                      QStringLiteral("La password di default (%1) non è stata ancora cambiata.")
                          .arg(m_dm.settings().initialPassword()));
}

void TFPassword::keyPressEvent(QKeyEvent *event)
{
    // Escape pressed to dismiss the warning must not close the window, which would
    // end the program.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        m_balloon->isShown()) {
        // The first Escape closes the balloon and stops here; a second one reaches QDialog, which
        // rejects the dialog.
        closeBalloon();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFPassword::mousePressEvent(QMouseEvent *event)
{
    closeBalloon();
    QDialog::mousePressEvent(event);
}

bool TFPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_password && event->type() == QEvent::MouseButtonPress)
        closeBalloon();
    // The click is passed on, so the box still takes the focus and places its cursor.
    return QDialog::eventFilter(watched, event);
}

// Tries the typed password as the key of the locked archive. False with m_failed unset means a
// wrong password and another try; false with m_failed set means the dialog has already been
// rejected. Override cursors stack, so each handler restores the one set here.
bool TFPassword::unlockArchive(const QString &typed)
{
    const QString path = m_dm.lockedArchive();
    QApplication::setOverrideCursor(Qt::WaitCursor); // the key takes half a second
    try {
        m_dm.connectArchive(path, typed);
    } catch (const ArchiveKeyError &) {
        QApplication::restoreOverrideCursor();
        return false;
    } catch (const EncodingError &) {
        // No archive password holds a character Windows-1252 cannot.
        QApplication::restoreOverrideCursor();
        return false;
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        m_failed = true;
        m_error = e.message();
        reject();
        return false;
    }
    QApplication::restoreOverrideCursor();
    // Cleared only once the connection is open. If a later step sends the user back to the window,
    // the next Enter skips the unlocking and goes straight to the password check.
    m_dm.setLockedArchive({});
    m_dm.upgradeSchema();
    return true;
}

// Blocks the caller in a local event loop while the window keeps painting, asking the engine every
// 100 ms until it is no longer working. Throws DbError if a query fails.
void TFPassword::waitForEngine(const QString &label)
{
    ArchiveEncryption encryption(*m_dm.Database);
    // The null button text leaves out the cancel button. With auto close and auto reset off,
    // reaching 100 percent does not hide the dialog: the engine's working flag decides the end,
    // not the percentage.
    QProgressDialog progress(label, QString(), 0, 100, this);
    progress.setWindowTitle(QStringLiteral("Password"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QEventLoop loop;
    QTimer poll;
    QString error;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        try {
            const ArchiveEncryption::State state = encryption.state();
            progress.setValue(state.percent);
            if (!state.working)
                loop.quit();
        } catch (const DbError &e) {
            // An exception must not travel through Qt's event loop, so the message is kept and
            // thrown after the loop has returned.
            error = e.message();
            loop.quit();
        }
    });
    poll.start(100);
    loop.exec();
    if (!error.isEmpty())
        throw DbError(error);
}

bool TFPassword::changePassword(ArchivePassword &password, const QString &fresh)
{
    // The key derivation takes half a second before the engine's progress shows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The history's seal opens with the old password: after the change, the same
        // key opens with the new one.
        HistorySeal seal(m_dm);
        // Stays false if the seal does not open or unlocking throws. The password is then changed
        // all the same, without rewrapping the seal.
        bool sealOpened = false;
        try {
            sealOpened = seal.unlock(m_password->text());
        } catch (const std::exception &) {
        }
        const QString notice = password.change(
            fresh, m_encrypt->isChecked(), [this](const QString &label) { waitForEngine(label); });
        if (sealOpened)
            seal.rewrap(fresh);
        // Restored before the notice, so that its message box does not appear under the wait
        // cursor.
        QApplication::restoreOverrideCursor();
        if (!notice.isEmpty())
            m_dm.Notifica(notice);
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        // The session reports the failure and ends the program.
        m_failed = true;
        m_error = e.message();
        reject();
        return false;
    }
    return true;
}

// Checks the typed password, first completing a change that was left pending, if there is one. As
// in unlockArchive, the caller tells a wrong password from a failure by m_failed.
bool TFPassword::acceptTyped(ArchivePassword &password, const QString &typed)
{
    if (!password.hasPendingChange())
        return password.check(typed);
    QApplication::setOverrideCursor(Qt::WaitCursor); // the key derivation
    std::optional<QString> notice;
    try {
        notice = password.finishPendingChange(
            typed, [this](const QString &label) { waitForEngine(label); });
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        m_failed = true;
        m_error = e.message();
        reject();
        return false;
    }
    QApplication::restoreOverrideCursor();
    // No value means the password was not accepted. An empty text means accepted with nothing to
    // report, so the two must not be merged into one test.
    if (!notice)
        return false;
    if (!notice->isEmpty())
        m_dm.Notifica(*notice);
    return true;
}

void TFPassword::onEnterClicked()
{
    closeBalloon();
    if (!m_dm.lockedArchive().isEmpty() && !unlockArchive(m_password->text())) {
        // The dialog has already been rejected with its error; giving the focus back is for a
        // wrong password only.
        if (m_failed)
            return;
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
    ArchivePassword password(m_dm);
    if (!acceptTyped(password, m_password->text())) {
        if (m_failed)
            return;
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
    // The text, not the mode, decides whether a change is wanted. This relies on onChangeClicked
    // never hiding the box while it holds something.
    const QString fresh = m_newPassword->text();
    if (!fresh.isEmpty()) {
        if (!acceptableNewPassword(fresh))
            return;
        if (!changePassword(password, fresh))
            return;
        // A success: the information icon, not the notice's warning.
        m_dm.dialogs().message(QStringLiteral("Password"),
                               QStringLiteral("La Password è stata modificata correttamente!"));
    }
    // The history's seal opens with the password accepted; the session checks it.
    try {
        // After a change the old password no longer fits a rewrapped seal, so the new one is used;
        // with the box empty, the one just accepted is.
        HistorySeal(m_dm).unlock(fresh.isEmpty() ? m_password->text() : fresh);
    } catch (const std::exception &) {
        HistorySeal::lock(); // the session's check says the seal did not open
    }
    accept();
}

void TFPassword::onChangeClicked()
{
    closeBalloon();
    // With a new password typed, the click does nothing. Hiding the box would leave its text in
    // place, and the next Enter would apply a change the user can no longer see.
    if (!m_newPassword->text().isEmpty())
        return;
    setChangeMode(!m_changeMode);
}
