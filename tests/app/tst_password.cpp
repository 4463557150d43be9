/*
 * Drives the real password window and checks three things after each attempt: the window's own
 * state, the messages collected in user, and what the archive file holds. Most tests connect the
 * archive, show a TFPassword on dm and feed it through enter(), while the gate test lets a Session
 * open the window itself. Stored passwords are compared as verifiers, read from the file by path
 * so that only committed changes count. The connection and schema upgrade must come before the
 * window, and a configured initial password before both.
 */
#include "app/session.h"
#include "app/tfpassword.h"
#include "crypto/passwordverifier.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivepassword.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/typing.h"
#include "widgets/balloonhint.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <ostream>

namespace {

// The password an archive starts with in the tests that leave Password/Initial alone.
const QString kInitial = QStringLiteral("9172");
const QString kChanged = QStringLiteral("La Password è stata modificata correttamente!");
const QString kTooShort = QStringLiteral("La password deve contenere almeno 4 caratteri!");
// Only the first line of a database error is compared with this; the other texts here must match a
// whole message.
const QString kDbError = QStringLiteral("Si è verificato un errore nel Database!");

QString verifierOf(const char *win1252Bytes)
{
    // Takes bytes already in Windows-1252, so the expected verifier does not depend on the QString
    // conversion that is under test.
    return QString::fromStdString(passwordVerifier(win1252Bytes));
}

// Types like a keyboard would, one character at a time, whatever the character.
void type(QLineEdit *box, const QString &text)
{
    // What an earlier attempt left in the box would otherwise become part of the new text.
    box->clear();
    typeText(box, text);
}

// The warning's timer is 1 ms, so a short wait tells whether it comes at all.
bool balloonAppears(const TFPassword &window)
{
    // Returns as soon as the balloon shows; a false answer takes the full 200 ms.
    return QTest::qWaitFor([&] { return window.balloon()->isShown(); }, 200);
}

} // namespace

// The password window on real archives, driven as the user drives it.
class PasswordTest : public ArchiveFixture
{
protected:
    void connectArchive()
    {
        dm->Database->connect(archive(), "SYSDBA", "tallowfin");
        dm->TSDatabase->start();
        // The upgrade also puts back a missing password row, using Password/Initial. A test that
        // needs another initial password must set it before this call, and one that needs a
        // damaged row must damage it afterwards.
        dm->upgradeSchema();
    }
    // What another reader of the file sees: only what was committed.
    QString storedVerifier() const
    {
        const QString sql = QStringLiteral("SELECT PSW FROM TIMPOSTAZIONI WHERE ID = 1");
        // value(0) turns an empty result into an empty string, so a missing row shows up as a
        // failed comparison.
        return firstRow(archive(), sql).value(0).toString();
    }
    std::unique_ptr<TFPassword> shownWindow()
    {
        auto window = std::make_unique<TFPassword>(*dm);
        // show() and not exec(): the test keeps control, sends the events itself and reads
        // result() afterwards.
        window->show();
        return window;
    }
    // Fills the boxes and presses Enter; a new password switches to the change mode
    // first and leaves the archive unencrypted unless `repeat` is given: then the box
    // stays ticked and `repeat` is typed as the new password again.
    static void enter(TFPassword &window, const QString &password, const QString &fresh = {},
                      const std::optional<QString> &repeat = std::nullopt)
    {
        // The button is a toggle. Clicking it when the window is already in change mode, with the
        // new password box empty, would switch the mode off again.
        if (!fresh.isEmpty() && !window.isChangeMode())
            QTest::mouseClick(window.changeButton(), Qt::LeftButton);
        type(window.passwordBox(), password);
        if (!fresh.isEmpty()) {
            // No repeat and an empty repeat are different: std::nullopt unticks the box, while an
            // empty string keeps it ticked and leaves the second password blank, which must be
            // refused as a mismatch.
            window.encryptBox()->setChecked(repeat.has_value());
            type(window.newPasswordBox(), fresh);
            if (repeat)
                type(window.repeatBox(), *repeat);
        }
        // Return pressed in the box acts through "&Entra", the window's default button.
        QTest::keyClick(window.passwordBox(), Qt::Key_Return);
    }
};

// The parameter is the initial password in UTF-8. "5050" shows that the configured value is used
// and also named in the warning.
class InitialPasswordTest : public PasswordTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(InitialPasswordTest, FreshArchiveAcceptsItAndWarnsUntilChanged)
{
    const QString initial = QString::fromUtf8(GetParam());
    // Must precede connectArchive(), whose schema upgrade stores the initial password in a fresh
    // archive.
    dm->settings().setValue("Password/Initial", initial);
    connectArchive();
    auto window = shownWindow();

    EXPECT_EQ(window->windowTitle(), "Password");
    EXPECT_EQ(window->size(), QSize(264, 99));
    EXPECT_EQ(window->passwordLabel()->text(), "Password:");
    EXPECT_TRUE(window->passwordLabel()->font().bold());
    EXPECT_TRUE(window->passwordLabel()->font().underline());
    EXPECT_EQ(window->passwordBox()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(window->newPasswordBox()->isVisible());
    EXPECT_EQ(window->enterButton()->text(), "&Entra");
    EXPECT_TRUE(window->enterButton()->isDefault());
    EXPECT_EQ(window->changeButton()->text(), "&Cambia Password");

    ASSERT_TRUE(balloonAppears(*window));
    const BalloonHint *balloon = window->balloon();
    EXPECT_EQ(balloon->title(), "Attenzione");
    EXPECT_EQ(balloon->text(),
              "La password di default (" + initial + ") non è stata ancora cambiata.");
    EXPECT_EQ(balloon->target(), window->passwordBox());
    EXPECT_EQ(balloon->preferredWidth(), 200);

    // Each of these closes the warning; showing the window again brings it back.
    const std::pair<const char *, std::function<void()>> closers[] = {
        {"click on the window",
         [&] { QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(4, 4)); }},
        {"click in the password box",
         [&] { QTest::mouseClick(window->passwordBox(), Qt::LeftButton); }},
        {"&Cambia Password", [&] { QTest::mouseClick(window->changeButton(), Qt::LeftButton); }},
        {"&Entra with a wrong password", [&] { enter(*window, "no"); }},
    };
    for (const auto &[name, close] : closers) {
        SCOPED_TRACE(name);
        // The previous closer has dismissed the balloon, so the window is hidden and shown to
        // bring it back before the next one is tried.
        window->hide();
        window->show();
        ASSERT_TRUE(balloonAppears(*window));
        close();
        // Checked without waiting: the balloon must be gone by the time the event has been
        // handled.
        EXPECT_FALSE(window->balloon()->isShown());
        EXPECT_TRUE(window->isVisible());
    }

    enter(*window, initial);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(user->notices.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(DefaultAndConfigured, InitialPasswordTest,
                         ::testing::Values("9172", "5050"));

// The warning leaves both buttons free wherever the window is, and Escape pressed to
// dismiss it closes it alone: the window (whose closing ends the program) stays.
TEST_F(PasswordTest, TheWarningCoversNeitherButtonAndEscapeClosesOnlyIt)
{
    connectArchive();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::pair<const char *, QPoint> places[] = {
        {"centred", {}},
        {"at the top of the screen", screen.topLeft() + QPoint(40, 0)},
        {"at the bottom of the screen", QPoint(screen.left() + 40, screen.bottom() - 130)},
    };
    // A button's geometry() is relative to its parent, so its rectangle is moved to screen
    // coordinates before it is compared with the balloon's.
    const auto globalRect = [](const QWidget *w) {
        return QRect(w->mapToGlobal(QPoint()), w->size());
    };
    for (const auto &[name, at] : places) {
        SCOPED_TRACE(name);
        TFPassword window(*dm);
        // A null point stands for the "centred" case: the window stays where show() puts it.
        if (!at.isNull())
            window.move(at);
        window.show();
        ASSERT_TRUE(balloonAppears(window));
        const QRect balloon = window.balloon()->geometry();
        for (const QWidget *button : {static_cast<QWidget *>(window.enterButton()),
                                      static_cast<QWidget *>(window.changeButton())})
            EXPECT_FALSE(balloon.intersects(globalRect(button))) << button->objectName();
        const QRect box = globalRect(window.passwordBox());
        // Only the horizontal span is compared, 24 pixels in from the box's left edge, so this
        // holds with the balloon either above or below the box.
        EXPECT_TRUE(balloon.left() < box.left() + 24 && box.left() + 24 < balloon.right())
            << "it still points at the password box";

        QTest::keyClick(window.passwordBox(), Qt::Key_Escape);
        EXPECT_FALSE(window.balloon()->isShown());
        EXPECT_TRUE(window.isVisible());
        // The same key in the same box now reaches the window, because the balloon is no longer
        // there to take it.
        QTest::keyClick(window.passwordBox(), Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible()) << "without the warning Escape closes the window";
    }
}

struct RefusedCase
{
    const char *name;
    const char *password;
    // Empty for a plain login; otherwise enter() switches to the change mode.
    const char *fresh;
    // The complete list expected. A wrong password adds no message, so its list is empty.
    QStringList notices;
    const char *selected; // the text left selected in the password box
};

// GoogleTest finds this overload by argument type and prints the case's name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusedTest : public PasswordTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedTest, KeepsTheWindowAndTheStoredPassword)
{
    const RefusedCase &c = GetParam();
    connectArchive();
    auto window = shownWindow();
    // No repeat is given, so encryption is unticked and the minimum is 4 characters, not 8.
    enter(*window, QString::fromUtf8(c.password), QString::fromUtf8(c.fresh));

    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->result(), QDialog::Accepted);
    EXPECT_EQ(user->notices, c.notices);
    EXPECT_EQ(window->passwordBox()->selectedText(), QString::fromUtf8(c.selected));
    // Read from the file, so a change wrongly committed before the refusal would show here.
    EXPECT_EQ(storedVerifier(), verifierOf("9172"));
    EXPECT_TRUE(ArchivePassword(*dm).check(kInitial)); // nothing pending either
}

// Each row has one thing wrong. "abcd" is a valid new password, so only the old one is at fault
// there; "abcł" has the 4 characters required, so it fails only because Windows-1252 has no "ł".
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTest,
    ::testing::Values(RefusedCase{"WrongPassword", "1111", "", {}, "1111"},
                      RefusedCase{"WrongOldPasswordWithNewOne", "0000", "abcd", {}, "0000"},
                      RefusedCase{"NewPasswordOfThreeCharacters", "9172", "abc", {kTooShort}, ""},
                      RefusedCase{"NewPasswordOutsideWindows1252",
                                  "9172",
                                  "abcł",
                                  {"Il carattere \"ł\" non può essere memorizzato nell'archivio."},
                                  ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct ChangeCase
{
    const char *name;
    const char *fresh;
    // The same password as the bytes that are hashed: the "à" of "città" is two bytes in UTF-8 but
    // the single byte E0 here.
    const char *win1252Bytes;
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChangeTest : public PasswordTest, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(ChangeTest, IsCommittedAtOnceAndReplacesTheOldPassword)
{
    const ChangeCase &c = GetParam();
    const QString fresh = QString::fromUtf8(c.fresh);
    connectArchive();
    {
        auto window = shownWindow();
        enter(*window, kInitial, fresh);
        EXPECT_EQ(window->result(), QDialog::Accepted);
        EXPECT_EQ(user->infos, QStringList{kChanged}); // a success: the information icon
        EXPECT_TRUE(user->notices.isEmpty());
    }
    // The test commits nothing itself, so a new verifier seen in the file was committed by the
    // window.
    EXPECT_EQ(storedVerifier(), verifierOf(c.win1252Bytes));
    // Starts from the QString, so it also proves that the conversion to Windows-1252 gives the
    // expected bytes.
    EXPECT_EQ(ArchivePassword::verifier(fresh), verifierOf(c.win1252Bytes));

    auto window = shownWindow();
    EXPECT_FALSE(balloonAppears(*window));
    // The change must work both ways in a new window: the old password no longer enters, the new
    // one does. The plain login adds no second message, so infos still holds one.
    enter(*window, kInitial);
    EXPECT_TRUE(window->isVisible());
    enter(*window, fresh);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(user->infos, QStringList{kChanged}); // a success: the information icon
    EXPECT_TRUE(user->notices.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeTest,
                         ::testing::Values(ChangeCase{"FourCharacters", "abcd", "abcd"},
                                           ChangeCase{"AccentedLetter", "città", "citt\xE0"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PasswordTest, CambiaPasswordTogglesTheModeOnlyWhileTheNewBoxIsEmpty)
{
    connectArchive();
    auto window = shownWindow();
    // Heights are exact: 99 in login mode, 99 + 64 = 163 with the new password, and 66 more, 229,
    // when the repeat box and the strength show too.
    auto expectMode = [&](bool change, int height, const QString &label) {
        EXPECT_EQ(window->isChangeMode(), change);
        EXPECT_EQ(window->height(), height);
        EXPECT_EQ(window->passwordLabel()->text(), label);
        EXPECT_EQ(window->newPasswordLabel()->isVisible(), change);
        EXPECT_EQ(window->newPasswordBox()->isVisible(), change);
        EXPECT_EQ(window->encryptBox()->isVisible(), change);
        EXPECT_EQ(window->enterButton()->text(), "&Entra");
        EXPECT_EQ(window->focusWidget(), window->passwordBox());
    };

    QTest::mouseClick(window->changeButton(), Qt::LeftButton);
    // The box comes ticked on the initial password: the new password typed again and
    // its strength show too.
    expectMode(true, 229, "Vecchia Password");
    EXPECT_TRUE(window->repeatBox()->isVisible());
    EXPECT_EQ(window->repeatBox()->echoMode(), QLineEdit::Password);
    // Unticked: only the new password's label, box and the check box, 64 pixels more.
    window->encryptBox()->setChecked(false);
    EXPECT_FALSE(window->repeatBox()->isVisible());
    expectMode(true, 163, "Vecchia Password");
    EXPECT_EQ(window->newPasswordLabel()->text(), "Nuova Password:");
    EXPECT_EQ(window->newPasswordBox()->echoMode(), QLineEdit::Password);

    // Two characters would be refused on "&Entra", but the toggle does not validate them: it
    // neither discards the text nor shows a message.
    type(window->newPasswordBox(), "xy");
    QTest::mouseClick(window->changeButton(), Qt::LeftButton);
    EXPECT_TRUE(window->isChangeMode());
    EXPECT_EQ(window->height(), 163);
    EXPECT_EQ(window->newPasswordBox()->text(), "xy");

    window->newPasswordBox()->clear();
    QTest::mouseClick(window->changeButton(), Qt::LeftButton);
    expectMode(false, 99, "Password");
    EXPECT_TRUE(user->notices.isEmpty());
}

class UnusableRowTest : public PasswordTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(UnusableRowTest, AcceptsNoPassword)
{
    connectArchive();
    // Run after connectArchive(), because the upgrade at opening would put the deleted row back.
    Query::run(*dm->TSDatabase, QString::fromUtf8(GetParam()));
    auto window = shownWindow();
    EXPECT_FALSE(balloonAppears(*window));
    // The empty password is tried as well: it must not be taken as equal to a verifier that is
    // missing.
    for (const QString &password : {kInitial, QString()}) {
        enter(*window, password);
        EXPECT_TRUE(window->isVisible()) << password.toStdString();
    }
    EXPECT_TRUE(user->notices.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, UnusableRowTest,
                         ::testing::Values("DELETE FROM TIMPOSTAZIONI",
                                           // the engine's comparison ignores these blanks
                                           "UPDATE TIMPOSTAZIONI SET PSW = PSW || '  '"));

TEST_F(PasswordTest, AnEmptiedPasswordTableLetsTheInitialPasswordInAtTheNextOpening)
{
    connectArchive();
    dm->Database->disconnect();
    // Done while dm is disconnected, so that the next connectArchive() meets an empty table as a
    // normal opening would.
    exec(archive(), "DELETE FROM TIMPOSTAZIONI");
    // Four Cyrillic letters: long enough for a password, but with no place in Windows-1252, so no
    // verifier can be made from them.
    const QString unholdable = QString::fromUtf8("\u0416\u0416\u0416\u0416");
    dm->settings().setValue("Password/Initial", unholdable);
    connectArchive();
    ASSERT_EQ(user->notices.size(), 1) << "no silent lock-out";
    EXPECT_TRUE(user->notices[0].contains("Password/Initial")) << user->notices[0];
    {
        auto window = shownWindow();
        EXPECT_FALSE(balloonAppears(*window));
        // Neither the configured value nor a silent fall back to "9172" may enter.
        for (const QString &password : {unholdable, kInitial}) {
            enter(*window, password);
            EXPECT_TRUE(window->isVisible()) << password;
        }
    }
    dm->Database->disconnect();

    // Once the setting can be stored, the next opening repairs the table without further help, and
    // the notice count stays at 1.
    dm->settings().setValue("Password/Initial", "2468");
    connectArchive();
    auto window = shownWindow();
    EXPECT_TRUE(balloonAppears(*window));
    enter(*window, "2468");
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(storedVerifier(), verifierOf("2468"));
    EXPECT_EQ(user->notices.size(), 1);
}

TEST_F(PasswordTest, AnArchiveThatCannotAnswerShowsItsErrorAndKeepsTheWindow)
{
    connectArchive();
    Query::run(*dm->TSDatabase, "DROP TABLE TIMPOSTAZIONI");
    // The engine carries out a DROP TABLE at commit. A transaction is started again afterwards,
    // because the window and the later upgrade need one.
    dm->TSDatabase->commit();
    dm->TSDatabase->start();
    auto window = shownWindow();
    EXPECT_FALSE(balloonAppears(*window)) << "the warning goes without";

    enter(*window, kInitial);
    // The failure is reported as an error, not as a notice, and names the table that could not be
    // read.
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].contains("TIMPOSTAZIONI")) << user->errors[0].toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->result(), QDialog::Accepted);
    EXPECT_TRUE(user->notices.isEmpty());

    // Once the archive answers again the same window lets the user in.
    dm->upgradeSchema();
    // The upgrade has made the table again with the initial password, and no second error is
    // added.
    enter(*window, kInitial);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(user->errors.size(), 1);
}

struct GateCase
{
    const char *name;
    bool closeWindow;
    // Used only when the window is not closed; empty means a login without a change.
    const char *fresh;
    // Makes the archive reject updates of the password table, while reading it still works.
    bool failingUpdate;
    bool sessionStarts;
    QStringList notices;
};

void PrintTo(const GateCase &c, std::ostream *os)
{
    *os << c.name;
}

class GateTest : public PasswordTest, public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(GateTest, OpeningAnArchiveWaitsForThePasswordWindow)
{
    const GateCase &c = GetParam();
    if (c.failingUpdate) {
        // The schema upgrade is completed first, so the trigger that blocks updates can only meet
        // the password change.
        connectArchive();
        dm->Database->disconnect();
        exec(archive(), "CREATE EXCEPTION E_PSW 'bloccata'");
        exec(archive(), "CREATE TRIGGER T_PSW FOR TIMPOSTAZIONI BEFORE UPDATE AS "
                        "BEGIN EXCEPTION E_PSW; END");
    }
    Session session(*dm); // the password window is its gate
    session.setSplashHoldMs(0);
    bool asked = false;
    // Queued before ApriArchivio(), which does not return while the modal window is up; the
    // window's own event loop runs this.
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<TFPassword *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        asked = true;
        if (c.closeWindow)
            window->close();
        else
            enter(*window, kInitial, QString::fromUtf8(c.fresh));
    });
    session.ApriArchivio(archive());
    EXPECT_TRUE(asked);
    EXPECT_EQ(session.sessionStarted(), c.sessionStarts);
    // There is no state in between: an opening that does not start the session ends it.
    EXPECT_EQ(session.ended(), !c.sessionStarts);
    for (TableView *view :
         {dm->TCliente, dm->TBanche, dm->TDescrizioni, dm->TPred, dm->TOperazioni})
        EXPECT_EQ(view->isOpen(), c.sessionStarts);
    // Read when their windows open.
    EXPECT_FALSE(dm->TPNota->isOpen());
    EXPECT_FALSE(dm->TRubrica->isOpen());
    // The database error's first line; the engine's own text comes beneath it.
    QStringList firstLines;
    for (const QString &notice : user->notices)
        firstLines << notice.section('\n', 0, 0);
    EXPECT_EQ(firstLines, c.notices);
    if (c.failingUpdate && !user->notices.isEmpty()) {
        // The text raised by the trigger must reach the user along with the general message.
        EXPECT_TRUE(user->notices[0].contains("bloccata")) << user->notices[0];
    }
    // True in all the cases: two ask for no change, and the trigger makes the third one fail.
    EXPECT_EQ(storedVerifier(), verifierOf("9172"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GateTest,
    ::testing::Values(GateCase{"ClosedByTheUser", true, "", false, false, {}},
                      GateCase{"Accepted", false, "", false, true, {}},
                      GateCase{"ChangeFailsInTheDatabase", false, "abcd", true, false, {kDbError}}),
    [](const auto &info) { return std::string(info.param.name); });

// With "Cifra l'archivio con questa password" ticked a typo or a guessable password
// would lose or expose the archive: the new password is typed twice, must have 8
// characters and be no common one, and its strength shows while it is typed.
TEST_F(PasswordTest, APasswordThatEncryptsIsTypedTwiceAndMustBeHardToGuess)
{
    const QString tooShort =
        QStringLiteral("La password che cifra l'archivio deve contenere almeno 8 caratteri!");
    const QString common = QStringLiteral("Questa password è tra le più usate e si indovina in "
                                          "pochi tentativi: per cifrare l'archivio sceglierne "
                                          "un'altra.");
    const QString mismatch = QStringLiteral(
        "Le due nuove password non coincidono: scriverle di nuovo.\nUna password sbagliata "
        "renderebbe l'archivio cifrato illeggibile per sempre.");
    // "Bottega" has 7 characters, one too few. "12345678" and "juventus" have exactly 8 and
    // "Password2024!" has 13, so these pass the length rule and fail as common. The last two rows
    // are rated "forte" because the strength looks at the first box alone; the repeat is compared
    // on Enter.
    const struct
    {
        const char *fresh;
        const char *repeat;
        const char *strength; // what the window shows while it is typed
        QString refusal;
    } cases[] = {
        {"Bottega", "Bottega", "troppo corta", tooShort},
        {"Password2024!", "Password2024!", "troppo comune", common},
        {"12345678", "12345678", "troppo comune", common},
        {"juventus", "juventus", "troppo comune", common},
        {"Bottega-Nord-7", "Bottega-Nord-8", "forte", mismatch},
        {"Bottega-Nord-7", "", "forte", mismatch},
    };
    connectArchive();
    auto window = shownWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fresh);
        // The same window and message list serve all the rows, so the previous refusal is removed
        // before the next comparison.
        user->notices.clear();
        enter(*window, kInitial, QString::fromUtf8(c.fresh), QString::fromUtf8(c.repeat));
        EXPECT_TRUE(window->strengthLabel()->isVisible());
        EXPECT_TRUE(window->strengthLabel()->text().contains(c.strength))
            << window->strengthLabel()->text().toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(user->notices, QStringList{c.refusal});
        EXPECT_TRUE(window->repeatBox()->text().isEmpty()) << "typed again after a refusal";
        EXPECT_EQ(storedVerifier(), verifierOf("9172"));
        // Asked of the file itself: a refused password must leave the archive unencrypted as well
        // as the verifier unchanged.
        EXPECT_FALSE(ArchiveEncryption::fileState(archive()).encrypted);
        window->newPasswordBox()->clear();
    }

    user->notices.clear();
    // The password from the two mismatch rows, now repeated correctly, is accepted, so there it
    // was refused only for the repeat.
    enter(*window, kInitial, QStringLiteral("Bottega-Nord-7"), QStringLiteral("Bottega-Nord-7"));
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(user->infos, QStringList{kChanged});
    EXPECT_EQ(storedVerifier(), verifierOf("Bottega-Nord-7"));
    // Encryption belongs to the same Enter: when it returns, the verifier is committed and the
    // file is already encrypted.
    EXPECT_TRUE(ArchiveEncryption::fileState(archive()).ours());
}
