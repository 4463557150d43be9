/*
 * Tests the update check from the requests it sends to the banner row in the archive and the
 * dialog that offers a download. A local HTTP server process takes its answers from config.json
 * and records what it was asked in log.jsonl, so writeRoutes() prepares a fetch and requests()
 * tells what it did. fetch() fills an UpdateSession, which the offer reads afterwards. Tests of
 * the service itself call begin() to open the archive and point the service at the local server;
 * those that run a whole Session set the address themselves and leave the opening to it.
 */
#include "app/session.h"
#include "app/tfupdate.h"
#include "app/updateservice.h"
#include "net/netoptions.h"
#include "net/offthread.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/localserver.h"
#include "support/windowdriver.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <ostream>

namespace {

// The paths are declared in the order the service asks for them. Tests that spoil the request at
// index i rely on it: i + 1 requests must then be in the log.
const QString kLatest = QStringLiteral("/swupdate/lastvers.php");
const QString kDownload = QStringLiteral("/swupdate/urlupdate.php");
const QString kBanner = QStringLiteral("/swsponsor/img_cli.php");
const QString kWeb = QStringLiteral("/swsponsor/web_cli.php");
const QString kMail = QStringLiteral("/swsponsor/mail_cli.php");

// The same arguments give the same bytes, so a test can compare a stored picture with a fresh
// call. The defaults differ in size and colour from the red 10 by 10 picture that stands for an
// old banner.
QByteArray pngBytes(int width = 120, int height = 40, QColor colour = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QJsonObject answer(const QString &body, int status = 200)
{
    return QJsonObject{{"body", body}, {"status", status}};
}

} // namespace

// The service against a real HTTP server on 127.0.0.1 and a real archive.
class UpdateTest : public ArchiveFixture
{
protected:
    // The configuration file has to exist before the server is started with its path, and m_base
    // can be formed only afterwards, when the port is known.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        ASSERT_TRUE(m_work.isValid());
        writeRoutes({});
        QString error;
        ASSERT_TRUE(m_http.start(QStringLiteral("httpserver.py"),
                                 {m_work.filePath("config.json"), m_work.filePath("log.jsonl")},
                                 &error))
            << error.toStdString();
        m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_http.port());
    }

    // Called after addClient() in the tests that need an existing row, so that the row is there
    // when the views open. The short time-outs, 2 and 3 seconds, keep a request that gets no
    // answer from stalling the suite.
    void begin()
    {
        openSession();
        Settings &s = dm->settings();
        s.setValue("Update/Server", m_base);
        s.setValue("Net/ConnectTimeout", "2");
        s.setValue("Net/TransferTimeout", "3");
    }

    // Replaces the whole set of routes. It may be called while the server runs, and the next fetch
    // gets the new answers without a restart.
    void writeRoutes(const QJsonObject &routes)
    {
        QFile f(m_work.filePath("config.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(QJsonObject{{"routes", routes}}).toJson());
    }
    // The five answers, with a picture served at /banner.png.
    QJsonObject routes(const QString &latest, const QString &banner,
                       const QByteArray &picture = pngBytes())
    {
        // The picture goes through a file because raw PNG bytes do not fit in a JSON string.
        // `banner` is the text the banner request answers with, an address or "0", not the picture
        // itself.
        const QString file = m_work.filePath("banner.bin");
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(picture);
        return QJsonObject{{kLatest, answer(latest)},
                           {kDownload, answer(m_base + "/setup.exe")},
                           {kBanner, answer(banner)},
                           {kWeb, answer("https://sponsor.example/")},
                           {kMail, answer("info@sponsor.example")},
                           {"/banner.png", QJsonObject{{"body_file", file}}}};
    }
    QString bannerUrl() const { return m_base + "/banner.png"; }

    // The log holds one JSON object per line, in the order of arrival. A log that does not exist
    // yet, or was removed by clearLog(), counts as no requests.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        QFile f(m_work.filePath("log.jsonl"));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    out << QJsonDocument::fromJson(line).object();
        return out;
    }
    // The question mark is added only for a query that is not empty, so the banner's own download
    // reads plain "/banner.png".
    QStringList requestedPaths() const
    {
        QStringList out;
        for (const QJsonObject &r : requests())
            out << r["path"].toString() +
                       (r["query"].toString().isEmpty() ? QString() : "?" + r["query"].toString());
        return out;
    }
    // Lets a loop count the requests of one pass alone; the server begins the log anew with its
    // next entry.
    void clearLog() { QFile::remove(m_work.filePath("log.jsonl")); }

    // The ID is fixed at 1, so a test can add one such row. Address and mail have old values,
    // which lets a test see whether a fetch replaced them.
    void addClient(const QVariant &code, const QByteArray &img, const QString &name)
    {
        exec(archive(),
             "INSERT INTO TCLIENTE (ID, CODICE, IMG, NOMEFILE, EMAIL, WEB) "
             "VALUES (1, ?, ?, ?, 'vecchia@sponsor.example', 'https://vecchio.example/')",
             {code, img, name});
    }
    // The tests index the columns in this order: 0 the picture, 1 its address, 2 the web address,
    // 3 the mail address.
    QList<QVariantList> storedClient() const
    {
        return rows(archive(), "SELECT IMG, NOMEFILE, WEB, EMAIL FROM TCLIENTE");
    }

    // Runs the offer; answers "&Non Aggiornare" when the dialog shows. True when shown.
    bool offered(UpdateService &service)
    {
        bool shown = false;
        // Queued before offer(), which blocks while its dialog is up; the timer fires in the
        // dialog's loop and presses the button that lets offer() return.
        QTimer::singleShot(0, qApp, [&shown] {
            if (auto *d = qobject_cast<TFUpdate *>(QApplication::activeModalWidget())) {
                shown = true;
                d->findChild<QPushButton *>("BNonAggiornare")->click();
            }
        });
        service.offer(nullptr, [] {});
        // When no dialog came up the timer is still pending and holds a reference to the local
        // `shown`. It has to fire here, before the function returns.
        QCoreApplication::processEvents();
        return shown;
    }

    // Declared before m_http and therefore destroyed after it: the folder with the configuration
    // and the log is removed once the server object is gone.
    QTemporaryDir m_work;
    LocalServer m_http;
    QString m_base;
    // Carries the answers from a fetch to the offer. Tests that loop over cases and check these
    // values use a session of their own per pass, so that nothing is left from the pass before.
    UpdateSession m_session;
};

TEST_F(UpdateTest, OffersOnlyAHigherVersionComparingTheDigitsRunTogether)
{
    struct Case
    {
        const char *latest;
        const char *installed;
        bool offered;
    };
    // The dots are dropped and the digits read as one number: 1.0.2 against 1.0.1 is 102 against
    // 101, and 1.0.9 against 1.0.10 is 109 against 1010, hence no offer. Ten nines make
    // 9999999999, above the signed 32-bit limit of 2147483647, which is itself still accepted.
    const Case cases[] = {
        {"1.0.2", "1.0.1", true},
        {"1.0.1", "1.0.1", false},
        {"1.0.10", "1.1.0", true}, // 1010 against 110
        {"1.0.9", "1.0.10", false},
        {"1.0.2\n", "1.0.1", false}, // a trailing line break is no number
        {" 1.0.2", "1.0.1", false},
        {"", "1.0.1", false},
        {"1.0.2", "", false},                    // no installed version: never offered
        {"9.9.9.9.9.9.9.9.9.9", "1.0.1", false}, // beyond 32 bits
        {"2147483647", "1.0.1", true},
        {"abc", "1.0.1", false},
    };
    begin();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.latest) + " vs " + c.installed);
        // With "0" as the banner answer the pass downloads no picture and leaves the archive's row
        // alone; only the version matters here.
        writeRoutes(routes(QString::fromUtf8(c.latest), "0"));
        dm->settings().setValue("Version", QString::fromUtf8(c.installed));
        UpdateSession session;
        UpdateService service(*dm, session);
        service.fetch();
        // The answer is kept as it came, line break or leading blank included; it is refused
        // later, when the offer reads it as a number.
        EXPECT_EQ(session.latestVersion, QString::fromUtf8(c.latest));
        EXPECT_EQ(offered(service), c.offered);
    }
}

TEST_F(UpdateTest, AsksInOrderWithTheHeadersAndKeepsTheServersCookies)
{
    // The code 42 has to come back as cod=42 in the three sponsor requests. The old address
    // differs from the one the server will name, so the new picture is downloaded.
    addClient(42, pngBytes(10, 10, Qt::red), "https://vecchio.example/banner.gif");
    QJsonObject r = routes("1.0.2", bannerUrl());
    // toObject() returns a copy, so the changed answer has to be put back into the routes.
    QJsonObject first = r[kLatest].toObject();
    first["cookie"] = "sessione=abc123";
    r[kLatest] = first;
    writeRoutes(r);
    begin();
    dm->settings().setValue("Version", "1.0.1");
    dm->settings().setValue("Update/ProgramId", "9");

    // The service may be a temporary because its results stay in m_session and the archive; tests
    // that read lastError() keep it as a variable.
    UpdateService(*dm, m_session).fetch();

    EXPECT_EQ(
        requestedPaths(),
        (QStringList{"/swupdate/lastvers.php?actual=1.0.1&idsw=9", "/swupdate/urlupdate.php?idsw=9",
                     "/swsponsor/img_cli.php?cod=42", "/swsponsor/web_cli.php?cod=42",
                     "/swsponsor/mail_cli.php?cod=42", "/banner.png"}));
    const QList<QJsonObject> seen = requests();
    ASSERT_EQ(seen.size(), 6);
    // The first five entries are the service's questions. The cookie arrives with the answer to
    // the first, so it is absent at index 0 and sent from index 1 on.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject h = seen[i]["headers"].toObject();
        EXPECT_EQ(h["Accept"].toString(), "text/html, */*");
        EXPECT_EQ(h["User-Agent"].toString(), "Mozilla/3.0 (compatible; Indy Library)");
        EXPECT_EQ(h["Cookie"].toString(), i == 0 ? QString() : "sessione=abc123");
    }
    // The banner bypasses caches on the way.
    EXPECT_EQ(seen[5]["headers"].toObject()["Cache-Control"].toString(), "no-cache");
    EXPECT_EQ(m_session.downloadUrl, m_base + "/setup.exe");

    // The existing row is updated in place.
    const QList<QVariantList> stored = storedClient();
    // Still a single row: a second one would mean the banner had been inserted beside the old one.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toByteArray(), pngBytes());
    EXPECT_EQ(stored[0][1].toString(), bannerUrl());
}

TEST_F(UpdateTest, StoresANewBannerInAllFourColumnsOfAFirstRowAndEmptiesTemp)
{
    writeRoutes(routes("1.0.1", bannerUrl()));
    begin();
    QDir().mkpath(dm->tempFolder());
    // A leftover that has nothing to do with the banner. The fetch must clear it from Temp
    // together with its own download.
    QFile leftover(QDir(dm->tempFolder()).filePath("Prima Nota 2010 MARZO.pdf"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    UpdateService service(*dm, m_session);
    service.fetch();

    EXPECT_EQ(service.lastError(), QString());
    const QList<QVariantList> stored = storedClient();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toByteArray(), pngBytes());
    EXPECT_EQ(stored[0][1].toString(), bannerUrl());
    EXPECT_EQ(stored[0][2].toString(), "https://sponsor.example/");
    EXPECT_EQ(stored[0][3].toString(), "info@sponsor.example");
    EXPECT_EQ(QDir(dm->tempFolder()).entryList(QDir::Files), QStringList());
    // The view was read again: the main window shows the new banner.
    ASSERT_EQ(dm->TCliente->rowCount(), 1);
    EXPECT_EQ(dm->TCliente->value(0, "NOMEFILE").toString(), bannerUrl());
    EXPECT_EQ(dm->TCliente->value(0, "IMG").toByteArray(), pngBytes());
}

TEST_F(UpdateTest, DownloadsNothingForBannerZeroOrTheStoredBanner)
{
    // The stored red picture differs from the one the server offers at the same address, so a
    // needless download would show in the row as well as in the log.
    const QByteArray old = pngBytes(10, 10, Qt::red);
    const QString oldName = m_base + "/banner.png";
    addClient(7, old, oldName);
    begin();
    // Two reasons to download nothing: the answer "0", and an address equal to the stored
    // NOMEFILE. The comparison goes by address, not by content.
    for (const QString &banner : {QStringLiteral("0"), oldName}) {
        SCOPED_TRACE(banner.toStdString());
        clearLog();
        writeRoutes(routes("1.0.1", banner));
        UpdateService(*dm, m_session).fetch();
        EXPECT_FALSE(requestedPaths().contains("/banner.png"));
        const QList<QVariantList> stored = storedClient();
        ASSERT_EQ(stored.size(), 1);
        // New web and mail answers are not stored either.
        EXPECT_EQ(stored[0], (QVariantList{old, oldName, "https://vecchio.example/",
                                           "vecchia@sponsor.example"}));
    }
}

TEST_F(UpdateTest, RefusesABannerTooLargeNotAPictureOrNotAWebAddress)
{
    const QByteArray old = pngBytes(10, 10, Qt::red);
    addClient(7, old, "https://vecchio.example/banner.gif");
    begin();
    dm->settings().setValue("Update/MaxBannerBytes", "20000");
    struct Case
    {
        const char *name;
        QString banner;
        QByteArray picture;
        bool fetched;
        const char *why;
    };
    // The padding alone is 30000 bytes against a limit of 20000, so the first case is too large
    // whatever the PNG's own size. `fetched` separates the refusals: size and content are judged
    // after a request to the server, the address before any is made.
    const Case cases[] = {
        {"too large", bannerUrl(), pngBytes() + QByteArray(30000, 'x'), true, "supera"},
        {"not a picture", bannerUrl(), QByteArray("<html>Pagina non trovata</html>"), true,
         "immagine"},
        {"not a web address", "file:///etc/passwd", pngBytes(), false, "non valido"},
        {"another scheme", "ftp://127.0.0.1/banner.png", pngBytes(), false, "non valido"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        writeRoutes(routes("1.0.1", c.banner, c.picture));
        UpdateService service(*dm, m_session);
        service.fetch();
        EXPECT_TRUE(service.lastError().contains(c.why)) << service.lastError().toStdString();
        EXPECT_EQ(requestedPaths().contains("/banner.png"), c.fetched);
        const QList<QVariantList> stored = storedClient();
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0][0].toByteArray(), old);
        EXPECT_EQ(stored[0][1].toString(), "https://vecchio.example/banner.gif");
        // The refused download must not stay behind in Temp, nor replace the old banner checked
        // above.
        EXPECT_FALSE(QFile::exists(QDir(dm->tempFolder()).filePath("temp.gif")));
    }
}

TEST_F(UpdateTest, ARequestFailingAfterTheFirstTwoEndsTheFetchButTheOfferStands)
{
    QJsonObject r = routes("1.0.2", bannerUrl());
    // The banner request is the third, so three requests reach the server and the web and mail
    // questions are not asked. The first two answers are already in m_session, and the offer needs
    // nothing more.
    r[kBanner] = answer("errore", 500);
    writeRoutes(r);
    begin();
    dm->settings().setValue("Version", "1.0.1");
    UpdateService service(*dm, m_session);
    service.fetch();
    EXPECT_EQ(requestedPaths().size(), 3);
    EXPECT_TRUE(storedClient().isEmpty());
    EXPECT_EQ(m_session.latestVersion, "1.0.2");
    EXPECT_TRUE(offered(service));
}

TEST_F(UpdateTest, AServerThatNeverAnswersEndsWithinTheTimeOutAndWindowsStayPainted)
{
    QJsonObject r = routes("1.0.2", bannerUrl());
    r[kLatest] = QJsonObject{{"hang", true}};
    writeRoutes(r);
    begin();
    // Fractions of a second are accepted. The lower bound of 1400 ms below leaves 100 ms of play
    // for the timer, and the upper one allows for a slow machine.
    dm->settings().setValue("Net/TransferTimeout", "1.5");
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    // At one tick every 50 ms a wait of 1500 ms has room for about 30. More than 10 are asked for,
    // which a blocked event loop could not deliver.
    tick.start(50);
    QElapsedTimer clock;
    clock.start();
    UpdateService service(*dm, m_session);
    service.fetch();
    const qint64 took = clock.elapsed();
    EXPECT_GE(took, 1400);
    EXPECT_LT(took, 5000);
    EXPECT_GT(ticks, 10); // the thread's events went on meanwhile
    EXPECT_EQ(m_session.latestVersion, QString());
    EXPECT_FALSE(offered(service));
}

// The session start runs the service while its splash is up: a server that never
// answers delays the start by the time-out, and the session starts all the same.
TEST_F(UpdateTest, TheSessionStartsAfterAServerThatNeverAnswers)
{
    QJsonObject r = routes("1.0.2", bannerUrl());
    r[kLatest] = QJsonObject{{"hang", true}};
    writeRoutes(r);
    // begin() is not used, because ApriArchivio() opens the archive itself; the settings have to
    // be in place before it does.
    Settings &s = dm->settings();
    s.setValue("Update/Server", m_base);
    s.setValue("Net/ConnectTimeout", "2");
    s.setValue("Net/TransferTimeout", "1.5");
    Session session(*dm);
    session.setSplashHoldMs(0);
    session.setPasswordGate([](TDM &) { return Session::PasswordAnswer{true, false, {}}; });
    QElapsedTimer clock;
    clock.start();
    session.ApriArchivio(archive());
    EXPECT_GE(clock.elapsed(), 1400) << "the service waited for the server";
    EXPECT_LT(clock.elapsed(), 6000);
    // The time-out counts as a failed fetch, not as a failed start: the session is running and has
    // not ended.
    EXPECT_TRUE(session.sessionStarted());
    EXPECT_FALSE(session.ended());
}

TEST_F(UpdateTest, ScaricaOpensAWebDownloadAddressAndEndsTheProgram)
{
    begin();
    struct Case
    {
        const char *url;
        bool opened;
    };
    // Only http and https addresses are opened. For the others the user gets one notice and the
    // program goes on, so the `ended` callback must not run.
    const Case cases[] = {{"http://127.0.0.1/setup.exe", true},
                          {"https://127.0.0.1/setup.exe", true},
                          {"file:///usr/bin/xterm", false},
                          {"", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // `user` collects across the whole test, so both lists are emptied before each case is
        // counted.
        user->urls.clear();
        user->notices.clear();
        bool ended = false;
        TFUpdate dialog(QString::fromUtf8(c.url), [&ended] { ended = true; });
        dialog.show();
        dialog.findChild<QPushButton *>("BScarica")->click();
        // The dialog closes in both outcomes, also when the address was refused.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(ended, c.opened);
        EXPECT_EQ(user->urls, c.opened ? QStringList{QString::fromUtf8(c.url)} : QStringList());
        EXPECT_EQ(user->notices.size(), c.opened ? 0 : 1);
    }
    // The other button: an address that could be opened is left alone and the program does not
    // end.
    bool ended = false;
    TFUpdate dialog("http://127.0.0.1/setup.exe", [&ended] { ended = true; });
    dialog.show();
    dialog.findChild<QPushButton *>("BNonAggiornare")->click();
    EXPECT_FALSE(ended);
    EXPECT_TRUE(user->urls.isEmpty());
}

TEST_F(UpdateTest, TheDialogShowsTheQuestionAndTheMakersLink)
{
    begin();
    TFUpdate dialog("http://127.0.0.1/setup.exe", [] {});
    ASSERT_TRUE(showExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Aggiornamento");
    EXPECT_EQ(dialog.size(), QSize(288, 126));
    QStringList texts;
    for (const QLabel *l : dialog.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("E' stata rilasciata una nuova versione del programma. Desideri "
                               "aggiornare la versione attualmente installata sul tuo computer?"));
    EXPECT_TRUE(texts.contains("Per maggiori informazioni vai su : "));
    QLabel *link = dialog.link();
    EXPECT_EQ(link->text(), dm->settings().makerWebSite());
    EXPECT_TRUE(link->palette().color(QPalette::WindowText) == QColor(Qt::blue));
    // The events are sent by hand, so the colour change does not depend on where the pointer is.
    // The link is blue, turns red on entering and must be blue again after leaving.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->palette().color(QPalette::WindowText) == QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_TRUE(link->palette().color(QPalette::WindowText) == QColor(Qt::blue));
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(user->urls, QStringList{dm->settings().makerWebSite()});

    // Under a real display: TACCURO_SCREENSHOTS names a folder for a picture of it.
    const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS");
    if (!shots.isEmpty()) {
        // The wait gives the window time to be drawn, since grabWindow(0) takes the screen as it
        // stands at that moment.
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/tfupdate.png");
    }
}

TEST_F(UpdateTest, TheRunFunctionsKeepTheValuesForTheOffer)
{
    writeRoutes(routes("1.0.2", "0"));
    begin();
    dm->settings().setValue("Version", "1.0.1");
    // The free functions work on the shared updateSession() and not on a session passed in, which
    // is how the offer further down finds the version and the address of this fetch.
    runUpdateFetch(*dm);
    EXPECT_EQ(updateSession().latestVersion, "1.0.2");
    bool ended = false;
    // Queued only now, after the fetch: a fetch lets events run, and a timer queued earlier would
    // fire before there was a dialog.
    QTimer::singleShot(0, qApp, [] {
        if (auto *d = qobject_cast<TFUpdate *>(QApplication::activeModalWidget()))
            d->findChild<QPushButton *>("BScarica")->click();
    });
    runUpdateOffer(*dm, nullptr, [&ended] { ended = true; });
    EXPECT_TRUE(ended);
    EXPECT_EQ(user->urls, QStringList{m_base + "/setup.exe"});
}

// Each answer is read into memory: one longer than a few KB is a failed request, so
// a server cannot fill the program's memory; the fetch ends there.
TEST_F(UpdateTest, AnAnswerLongerThanItsBoundEndsTheFetch)
{
    // Taken from the options' default instead of written out, so the exact case at the end follows
    // if the bound is changed.
    const qint64 bound = NetOptions().maxAnswerBytes;
    const QString huge = m_work.filePath("huge.bin");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'A');
        for (int i = 0; i < 20; ++i)
            f.write(block); // 20 MB
    }
    begin();
    const QStringList paths{kLatest, kDownload, kBanner, kWeb, kMail};
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        clearLog();
        QJsonObject r = routes("1.0.2", bannerUrl());
        // Each pass replaces one of the five answers by the 20 MB file. The others stay short, so
        // the fetch gets exactly as far as the replaced one.
        r[paths[i]] = QJsonObject{{"body_file", huge}};
        writeRoutes(r);
        UpdateSession session;
        UpdateService service(*dm, session);
        QElapsedTimer clock;
        clock.start();
        service.fetch();
        // The time limit shows that the fetch stops soon after passing the bound.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(service.lastError().contains("supera")) << service.lastError().toStdString();
        EXPECT_EQ(requests().size(), i + 1);                    // nothing asked after it
        EXPECT_EQ(session.latestVersion.size(), i > 0 ? 5 : 0); // "1.0.2" or nothing
        EXPECT_TRUE(storedClient().isEmpty());
    }
    // At the bound exactly the answer is taken as it came.
    const QString longest(int(bound), QLatin1Char('9'));
    writeRoutes(QJsonObject{{kLatest, answer(longest)}});
    UpdateSession session;
    UpdateService(*dm, session).fetch();
    EXPECT_EQ(session.latestVersion, longest);
}

// An exception on the network thread (memory running out, say) would end the whole
// program; it reaches the calling thread instead, and the fetch just stops.
TEST_F(UpdateTest, AnExceptionOnTheNetworkThreadReachesTheCaller)
{
    EXPECT_THROW(runOffThread([] { throw std::bad_alloc(); }), std::bad_alloc);
    bool ran = false;
    // `ran` is read straight after the call, so runOffThread() must return only when the function
    // has finished. It also shows that a call works after one that threw.
    runOffThread([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

// Servers of this kind answer in Windows-1252 too: such an answer, not valid UTF-8,
// is read as Windows-1252 and stored as the server meant it.
TEST_F(UpdateTest, AnAnswerInWindows1252IsStoredAsMeant)
{
    const QString web = m_work.filePath("web.txt");
    {
        QFile f(web);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The byte E8 followed by a full stop is not valid UTF-8, which is what triggers the other
        // reading. Both escapes end where intended because neither a full stop nor a blank is a
        // hexadecimal digit.
        f.write("http://caff\xE8.example/ \x80 5"); // "è" and "€", one byte each
    }
    QJsonObject r = routes("1.0.1", bannerUrl());
    r[kWeb] = QJsonObject{{"body_file", web}};
    writeRoutes(r);
    begin();
    UpdateService service(*dm, m_session);
    service.fetch();
    EXPECT_EQ(service.lastError(), QString());
    const QList<QVariantList> stored = storedClient();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][2].toString(), QString::fromUtf8("http://caffè.example/ € 5"));
    EXPECT_EQ(stored[0][3].toString(), "info@sponsor.example"); // valid UTF-8 stays so
    EXPECT_EQ(QDir(dm->tempFolder()).entryList(QDir::Files), QStringList());
}

// A store the archive refuses (a web address longer than its column) is rolled back
// whole: the row as it was, nothing pending, the view open for the main window, and
// the downloaded banner gone from Temp so that it is fetched again next time.
TEST_F(UpdateTest, AFailedBannerStoreIsRolledBackAndTempCleaned)
{
    const QByteArray old = pngBytes(10, 10, Qt::red);
    addClient(7, old, "https://vecchio.example/banner.gif");
    QJsonObject r = routes("1.0.1", bannerUrl());
    // 24 characters and 300 more make an address of 324. The refusal comes from the archive while
    // storing, after all requests have succeeded.
    r[kWeb] = answer("https://sponsor.example/" + QString(300, QLatin1Char('x')));
    writeRoutes(r);
    begin();
    const QList<QVariantList> before = storedClient();
    UpdateService service(*dm, m_session);
    service.fetch();
    EXPECT_TRUE(service.lastError().contains("truncation")) << service.lastError().toStdString();
    EXPECT_EQ(storedClient(), before);
    // The view is checked apart from the file: a rollback on disk would not by itself clear an
    // edit or a pending update held in the view, and the next commit could then write it.
    TableView &view = *dm->TCliente;
    EXPECT_TRUE(view.isOpen());
    EXPECT_FALSE(view.isEditing());
    EXPECT_FALSE(view.hasPendingUpdates());
    ASSERT_EQ(view.rowCount(), 1);
    EXPECT_EQ(view.value(0, "IMG").toByteArray(), old);
    EXPECT_EQ(view.value(0, "NOMEFILE").toString(), "https://vecchio.example/banner.gif");
    EXPECT_TRUE(dm->TSTCliente->isActive());
    EXPECT_EQ(QDir(dm->tempFolder()).entryList(QDir::Files), QStringList());
    // Nothing of the failed store comes out with the next commit either.
    dm->TSTCliente->commit();
    // Compared after a real commit on the same transaction, so a change still waiting in it would
    // now appear in the file.
    EXPECT_EQ(storedClient(), before);
}

// The network rules at their edges. A 300, 302 or 304 answer to any of the five
// requests is a failed request, never taken as the answer nor followed.
TEST_F(UpdateTest, ARedirectOrNotModifiedIsAFailedRequest)
{
    begin();
    const QStringList paths{kLatest, kDownload, kBanner, kWeb, kMail};
    // Five requests with three statuses each make 15 passes. All use the same archive, and since a
    // failed request ends the fetch before anything is stored, the client table stays empty
    // throughout.
    for (int i = 0; i < paths.size(); ++i) {
        for (const int status : {300, 302, 304}) {
            SCOPED_TRACE(paths[i].toStdString() + " " + std::to_string(status));
            clearLog();
            QJsonObject r = routes("1.0.2", bannerUrl());
            // This local variable hides the answer() function for the rest of the pass. The body
            // is empty for 304 because HTTP gives that status none.
            QJsonObject answer{{"status", status},
                               {"body", status == 304 ? QString() : QStringLiteral("9.9.9")},
                               {"location", m_base + "/altrove"}};
            r[paths[i]] = answer;
            // The target exists and answers with a higher version, so a redirect that was followed
            // would show in the values and in the number of requests.
            r["/altrove"] = QJsonObject{{"body", "9.9.9"}};
            writeRoutes(r);
            UpdateSession session;
            UpdateService service(*dm, session);
            service.fetch();
            EXPECT_TRUE(service.lastError().contains(QString::number(status)))
                << service.lastError().toStdString();
            EXPECT_EQ(requests().size(), i + 1); // not followed, nothing asked after it
            EXPECT_EQ(session.latestVersion, i > 0 ? QStringLiteral("1.0.2") : QString());
            // The address comes with the second request, so it is known only when a later one
            // fails: empty for i = 0 and 1, set from i = 2.
            EXPECT_EQ(session.downloadUrl, i > 1 ? m_base + "/setup.exe" : QString());
            EXPECT_TRUE(storedClient().isEmpty());
        }
    }
}

// A banner of exactly Update/MaxBannerBytes is taken, one byte more is not; and a
// redirect of the banner's download to another scheme is not followed: no
// connection reaches the port it names.
TEST_F(UpdateTest, TheBannerBoundAndItsRedirectsAtTheirEdges)
{
    begin();
    const int bound = 20000;
    dm->settings().setValue("Update/MaxBannerBytes", QString::number(bound));
    const QByteArray png = pngBytes();
    ASSERT_LT(png.size(), bound);
    // The zeros come after the end of the PNG data, where a reader has already stopped, so the
    // file reaches exactly 20000 bytes and still counts as a picture.
    const QByteArray exact = png + QByteArray(bound - png.size(), '\0');
    // The pass over the bound has to come first: it expects an empty table, and the pass at the
    // bound stores the row that the redirect check below relies on.
    for (const bool over : {true, false}) {
        SCOPED_TRACE(over ? "one byte over" : "exactly the bound");
        writeRoutes(routes("1.0.1", bannerUrl(), over ? exact + '\0' : exact));
        UpdateService service(*dm, m_session);
        service.fetch();
        const QList<QVariantList> stored = storedClient();
        if (over) {
            EXPECT_TRUE(service.lastError().contains("supera"))
                << service.lastError().toStdString();
            EXPECT_TRUE(stored.isEmpty());
        } else {
            EXPECT_EQ(service.lastError(), QString());
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored[0][0].toByteArray(), exact);
        }
    }

    // A listener on a free local port stands in for the redirect's target, so an attempt to follow
    // it would show as a connection and not just as an error.
    QTcpServer ftp;
    ASSERT_TRUE(ftp.listen(QHostAddress::LocalHost));
    // The banner needs an address other than the stored one, or the service would skip the
    // download and never meet the redirect.
    QJsonObject r = routes("1.0.1", m_base + "/nuovo.png");
    r["/nuovo.png"] =
        QJsonObject{{"status", 302},
                    {"location", QStringLiteral("ftp://127.0.0.1:%1/b.png").arg(ftp.serverPort())}};
    writeRoutes(r);
    UpdateService service(*dm, m_session);
    service.fetch();
    EXPECT_FALSE(service.lastError().isEmpty());
    EXPECT_FALSE(ftp.hasPendingConnections() || ftp.waitForNewConnection(300));
    // value(0) yields an empty default when there is no row, so a lost banner fails the comparison
    // instead of ending the test run.
    EXPECT_EQ(storedClient().value(0).value(0).toByteArray(), exact); // the banner it had
}

// "&Scarica" at the session's start ends the program through the session: the
// download address opened, no main window shown, the session not started and
// the exit code 0.
TEST_F(UpdateTest, ScaricaAtTheSessionStartEndsTheProgram)
{
    // The banner answer "0" keeps the fetch short, and the higher version is what brings up the
    // offer.
    writeRoutes(routes("1.0.2", "0"));
    Settings &s = dm->settings();
    s.setValue("Update/Server", m_base);
    s.setValue("Version", "1.0.1");
    Session session(*dm);
    session.setSplashHoldMs(0);
    session.setPasswordGate([](TDM &) { return Session::PasswordAnswer{true, false, {}}; });
    bool offered = false;
    // A repeating timer, since a single shot would be spent while the fetch is still running
    // events. Every 20 ms it looks for the dialog and presses the button once it is there.
    QTimer watch; // the offer comes after the fetch, behind the splash
    QObject::connect(&watch, &QTimer::timeout, [&offered] {
        if (auto *d = qobject_cast<TFUpdate *>(QApplication::activeModalWidget())) {
            offered = true;
            d->findChild<QPushButton *>("BScarica")->click();
        }
    });
    watch.start(20);
    session.ApriArchivio(archive());
    watch.stop();
    EXPECT_TRUE(offered);
    EXPECT_EQ(user->urls, QStringList{m_base + "/setup.exe"});
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(session.exitCode(), 0);
    // The fetch and the offer come before the session counts as started, so ending from the offer
    // leaves it unstarted, with the code of a normal end.
    EXPECT_FALSE(session.sessionStarted());
    EXPECT_TRUE(!session.mainWindow() || !session.mainWindow()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
