#include "journal/tfelencopnota.h"
#include "journal/tfpnota.h"
#include "journalcore/journalentry.h"
#include "registerdriver.h"
#include "store/dberror.h"
#include "store/servercalls.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/serverfixture.h"
#include "support/tcprelay.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/datebox.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int kLimitMs = 600;

// A window that asks to be painted all the time and counts how often it was.
class PaintCounter final : public QWidget
{
public:
    PaintCounter()
    {
        resize(120, 40);
        connect(&m_tick, &QTimer::timeout, this, [this] { update(); });
        m_tick.start(15);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }

private:
    QTimer m_tick;
};

} // namespace

// This program on a server archive reached through a relay that can stop forwarding,
// as a network that stalls does; another program writes through the server directly.
class StalledServerTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped())
            return;
        m_relay = std::make_unique<TcpRelay>(3050);
        ASSERT_GT(m_relay->port(), 0);
        direct = shareArchive();
        shareArchive(QStringLiteral("127.0.0.1/%1:").arg(m_relay->port()));
        dm->settings().setValue("Firebird/CallTimeout", double(kLimitMs) / 1000);
        openSession();
        ASSERT_TRUE(showExposed(&painted));
    }
    void TearDown() override
    {
        m_register.reset();
        if (m_relay)
            m_relay->resumeForwarding();
        ServerFixture::TearDown();
        m_relay.reset();
    }

    // An entry typed into the journal view, not yet stored.
    int typeEntry(const QString &operation)
    {
        TableView &journal = *dm->TPNota;
        const int id = dm->ProssimoID("TPNOTA");
        journal.append();
        journal.setValue("ID", id);
        journal.setValue("DATA", QDate(2021, 6, 1));
        journal.setValue("DESCRIZIONE", operation);
        journal.setValue("CASSAAVERE", 12.5);
        return id;
    }
    // Runs `work` with the network stalled from the start, resumed after `resumeMs`
    // (never when negative); gives how long it took.
    qint64 stalled(const std::function<void()> &work, int resumeMs)
    {
        m_relay->stopForwarding();
        QTimer resume;
        resume.setSingleShot(true);
        QObject::connect(&resume, &QTimer::timeout, [this] { m_relay->resumeForwarding(); });
        if (resumeMs >= 0)
            resume.start(resumeMs);
        const int before = painted.paints;
        QElapsedTimer t;
        t.start();
        work();
        paintsMeanwhile = painted.paints - before;
        return t.elapsed();
    }
    int countOf(const QString &operation) const
    {
        return firstRow(direct, "SELECT COUNT(*) FROM TPNOTA WHERE DESCRIZIONE = ?", {operation})
            .value(0)
            .toInt();
    }
    static void type(TFPNota &editor, const QString &operation)
    {
        auto *date = editor.findChild<DateBox *>("DBDate");
        date->setFocus();
        date->selectAll();
        typeText(date, "01062021");
        auto *text = editor.findChild<QPlainTextEdit *>("EOperazione");
        text->setFocus();
        typeText(text, operation);
        QLineEdit *amount = editor.findChild<QLineEdit *>("EImporto");
        amount->setFocus();
        amount->selectAll();
        typeText(amount, "12");
    }
    int countOf(int id) const
    {
        return firstRow(direct, "SELECT COUNT(*) FROM TPNOTA WHERE ID = ?", {id}).value(0).toInt();
    }

    QString direct; // the archive's path straight to the server, for the other program
    std::unique_ptr<TcpRelay> m_relay;
    std::unique_ptr<TFElencoPNota> m_register;
    PaintCounter painted;
    int paintsMeanwhile = 0;
};

// A save that gets no answer: after the limit the user is asked; waiting on, the save
// goes through when the network does, once; giving up leaves nothing in the archive and
// the entry as typed, and saving again later writes it once.
TEST_F(StalledServerTest, ASaveWithNoAnswerAsksToWaitOrGiveUp)
{
    const int waited = typeEntry("Atteso");
    user->confirmAnswers << true; // wait longer; the network comes back meanwhile
    const qint64 ms = stalled(
        [&] {
            dm->TPNota->post();
            dm->TSTPNota->commit();
        },
        kLimitMs + 300);
    EXPECT_EQ(user->confirmations, QStringList{ServerCalls::stalledQuestion(kLimitMs)});
    EXPECT_GE(ms, kLimitMs + 300);
    EXPECT_GT(paintsMeanwhile, 5) << "the windows were not painted while the save waited";
    EXPECT_EQ(countOf(waited), 1);

    user->confirmations.clear();
    const int abandoned = typeEntry("Abbandonato");
    user->confirmAnswers << false; // give up
    QString error;
    const qint64 gaveUp = stalled(
        [&] {
            try {
                dm->TPNota->post();
                dm->TSTPNota->commit();
            } catch (const ConnectionLostError &e) {
                error = e.message();
            }
        },
        -1);
    EXPECT_EQ(error, ServerCalls::abandonedText());
    EXPECT_EQ(user->confirmations.size(), 1);
    EXPECT_GE(gaveUp, kLimitMs);
    EXPECT_LT(gaveUp, kLimitMs + 3000) << "the question came late";
    EXPECT_GT(paintsMeanwhile, 5);
    EXPECT_EQ(countOf(abandoned), 0);
    EXPECT_EQ(dm->TPNota->state(), TableView::State::Insert);
    EXPECT_EQ(dm->TPNota->value("DESCRIZIONE"), "Abbandonato");

    m_relay->resumeForwarding();
    ASSERT_NO_THROW({
        dm->TPNota->post();
        dm->TSTPNota->commit();
    });
    EXPECT_EQ(countOf(abandoned), 1);
    EXPECT_EQ(countOf(waited), 1);
}

// The same in the entry editor: waited for, the entry is saved once and the editor
// closes; given up, the editor stays open with what was typed and the archive holds
// nothing of it, and F10 once the network is back saves it once.
TEST_F(StalledServerTest, TheEntryEditorKeepsTheEntryWhenTheSaveIsGivenUp)
{
    {
        TFPNota editor(JournalEntry{});
        ASSERT_TRUE(showActive(&editor));
        type(editor, "Atteso nell'editor");
        user->confirmAnswers << true;
        stalled([&] { QTest::keyClick(&editor, Qt::Key_F10); }, kLimitMs + 300);
        EXPECT_EQ(user->confirmations, QStringList{ServerCalls::stalledQuestion(kLimitMs)});
        EXPECT_GT(paintsMeanwhile, 5);
        EXPECT_FALSE(editor.isVisible());
        EXPECT_NE(editor.saved().id, 0);
        EXPECT_EQ(countOf(QStringLiteral("Atteso nell'editor")), 1);
    }
    user->confirmations.clear();
    TFPNota editor(JournalEntry{});
    ASSERT_TRUE(showActive(&editor));
    type(editor, "Abbandonato nell'editor");
    user->confirmAnswers << false;
    stalled([&] { QTest::keyClick(&editor, Qt::Key_F10); }, -1);
    EXPECT_EQ(user->confirmations.size(), 1);
    EXPECT_EQ(user->errors, QStringList{ServerCalls::abandonedText()});
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.findChild<QPlainTextEdit *>("EOperazione")->toPlainText(),
              "Abbandonato nell'editor");
    EXPECT_EQ(countOf(QStringLiteral("Abbandonato nell'editor")), 0);

    m_relay->resumeForwarding();
    QTest::keyClick(&editor, Qt::Key_F10);
    EXPECT_FALSE(editor.isVisible()) << user->errors.join('\n').toStdString();
    EXPECT_EQ(countOf(QStringLiteral("Abbandonato nell'editor")), 1);
}

// The register read again while the network stalls: given up, it keeps the rows it
// showed; read again once the network is back, it shows the other program's entry.
TEST_F(StalledServerTest, ARefreshWithNoAnswerKeepsTheRowsShown)
{
    const auto othersAdd = [this](int id, const QString &operation) {
        exec(direct,
             "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CONTROPARTE, CASSAAVERE, "
             "CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA) VALUES (?, ?, ?, 'Varie', "
             "'Generica', 10, 0, 0, 0, 0)",
             {id, QDate(2021, 6, 1), operation});
    };
    othersAdd(1, "Prima");
    m_register = std::make_unique<TFElencoPNota>();
    ASSERT_TRUE(showActive(m_register.get()));
    choose(*m_register, 6, 2021); // June
    ASSERT_EQ(m_register->rowSet().size(), 1);

    othersAdd(2, "Seconda");
    // A longer period: the register reads its rows from the archive.
    RegisterFilter longer = m_register->filter();
    longer.periodEnd = longer.periodEnd.addMonths(1);
    user->confirmAnswers << false;
    QString error;
    stalled(
        [&] {
            try {
                m_register->journalRegister().refresh(longer);
            } catch (const ConnectionLostError &e) {
                error = e.message();
            }
        },
        -1);
    EXPECT_EQ(error, ServerCalls::abandonedText());
    EXPECT_GT(paintsMeanwhile, 5);
    EXPECT_EQ(m_register->rowSet().size(), 1);
    EXPECT_EQ(m_register->filter().periodEnd, QDate(2021, 6, 30));

    m_relay->resumeForwarding();
    ASSERT_NO_THROW(m_register->journalRegister().refresh(longer));
    EXPECT_EQ(m_register->rowSet().size(), 2);
}
