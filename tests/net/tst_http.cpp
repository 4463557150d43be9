/*
 * Runs the client's post, get and download against a scripted server on this machine. A test
 * writes its routes as JSON into config.json in a temporary directory, sends requests to paths
 * under m_base, and reads back what the server noted in log.jsonl. The checks look at both ends:
 * the reply the client returns, and the request logged or the file left on disk. Directory and
 * server are made anew for each test, so neither routes nor log carry over.
 */
#include "net/httpclient.h"
#include "support/localserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The HTTP client against Python's http.server on 127.0.0.1.
class HttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QString error;
        // The config file has to exist before the server is handed its path. The tests call
        // routes() again while it runs.
        routes({});
        ASSERT_TRUE(m_server.start(
            "httpserver.py", {m_dir.filePath("config.json"), m_dir.filePath("log.jsonl")}, &error))
            << error.toStdString();
        m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.port());
    }
    // Replaces the whole table, as the file is truncated: routes of an earlier call are gone. A
    // failed ASSERT here leaves only this function, and the calling test runs on.
    void routes(const QJsonObject &r)
    {
        QFile f(m_dir.filePath("config.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(QJsonObject{{"routes", r}}).toJson());
    }
    // The log holds one JSON object to a line. Without trimmed() the final newline would make
    // split() end in an empty element, and last() would parse that instead of the request.
    QJsonObject lastRequest() const
    {
        QFile f(m_dir.filePath("log.jsonl"));
        f.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        // The marker tells an absent file from an empty one when a comparison fails.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    // Declared before m_server, so destroyed after it: the directory outlives the server that uses
    // its files.
    QTemporaryDir m_dir;
    LocalServer m_server;
    QString m_base;
};

TEST_F(HttpTest, PostsFormFieldsAndTakesTheAnswerAsReceived)
{
    // The leading space and the line end would be lost if the client trimmed the answer.
    routes({{"/form", QJsonObject{{"body", " risposta\r\n"}}}});
    HttpClient http;
    http.setHeaders({"X-Prova: sì"});
    const HttpClient::Reply r = http.post(m_base + "/form", {{"nome", "Caffè & co"}, {"n", "1"}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, QByteArray(" risposta\r\n"));
    const QJsonObject seen = lastRequest();
    EXPECT_EQ(seen["method"].toString(), "POST");
    // "è" goes out as its two UTF-8 bytes C3 A8, a space as %20, and the "&" inside the value as
    // %26, so that it is not read as the separator before n=1.
    EXPECT_EQ(seen["body"].toString(), "nome=Caff%C3%A8%20%26%20co&n=1");
}

TEST_F(HttpTest, ADownloadReplacesTheFileOnlyWhenItArrivesWhole)
{
    const QString target = m_dir.filePath("temp.gif");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("vecchio");
    old.close();
    QFile big(m_dir.filePath("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(5000, 'b'));
    big.close();
    routes({{"/small", QJsonObject{{"body", "nuovo"}}},
            {"/missing", QJsonObject{{"body", "no"}, {"status", 404}}},
            {"/big", QJsonObject{{"body_file", big.fileName()}}}});
    NetOptions options;
    options.maxDownloadBytes = 1000;
    HttpClient http(options);

    // Both failures meet the same old file: /missing arrives complete but with status 404, /big
    // has status 200 by its route but 5000 bytes against a limit of 1000.
    for (const char *path : {"/missing", "/big"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(http.download(m_base + path, target).ok);
        EXPECT_EQ(bytesOf(target), QByteArray("vecchio"));
    }
    const HttpClient::Reply r = http.download(m_base + "/small", target);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(bytesOf(target), QByteArray("nuovo"));
    EXPECT_EQ(lastRequest()["headers"].toObject()["Pragma"].toString(), "no-cache");
    // Nothing but the file itself is left beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"temp.gif*"}, QDir::Files | QDir::Hidden),
              QStringList{"temp.gif"});
}

TEST_F(HttpTest, RefusesWhatIsNotAWebAddressAndGivesUpOnASilentServer)
{
    HttpClient http;
    for (const char *url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "127.0.0.1/x", ""}) {
        SCOPED_TRACE(url);
        const HttpClient::Reply r = http.get(QString::fromUtf8(url));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
    routes({{"/hang", QJsonObject{{"hang", true}}}});
    NetOptions options;
    options.transferTimeoutMs = 800;
    HttpClient slow(options);
    QElapsedTimer clock;
    clock.start();
    const HttpClient::Reply r = slow.get(m_base + "/hang");
    EXPECT_FALSE(r.ok);
    // Well above the 800 ms timeout, to allow for a slow machine.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(r.error.contains("timed out", Qt::CaseInsensitive)) << r.error.toStdString();
}

// A download follows a redirect to another web address only: one to ftp:// or to a
// file of this machine is refused, and nothing is written.
TEST_F(HttpTest, ADownloadFollowsRedirectsToWebAddressesOnly)
{
    // Where the ftp:// redirect points: it must never be called.
    QTcpServer ftp;
    ASSERT_TRUE(ftp.listen(QHostAddress::LocalHost));
    const QString secret = m_dir.filePath("segreto.txt");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("contenuto riservato");
    }
    routes(
        {{"/web", QJsonObject{{"status", 302}, {"location", m_base + "/banner"}}},
         {"/banner", QJsonObject{{"body", "immagine"}}},
         {"/ftp", QJsonObject{{"status", 302},
                              {"location",
                               QStringLiteral("ftp://127.0.0.1:%1/banner").arg(ftp.serverPort())}}},
         {"/file",
          QJsonObject{{"status", 302}, {"location", QStringLiteral("file://") + secret}}}});
    NetOptions options;
    options.transferTimeoutMs = 3000;
    HttpClient http(options);
    const QString target = m_dir.filePath("banner.gif");
    const HttpClient::Reply web = http.download(m_base + "/web", target);
    EXPECT_TRUE(web.ok) << web.error.toStdString();
    EXPECT_EQ(bytesOf(target), "immagine");
    // Removed so that the exists() check below speaks of the refused downloads alone.
    QFile::remove(target);
    for (const char *path : {"/ftp", "/file"}) {
        SCOPED_TRACE(path);
        const HttpClient::Reply r = http.download(m_base + QLatin1String(path), target);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_FALSE(r.body.contains("riservato"));
        EXPECT_FALSE(QFile::exists(target));
    }
    // A wait of 0 ms is enough: the downloads have returned, so a connection made by one of them
    // would already be pending.
    EXPECT_FALSE(ftp.waitForNewConnection(0));
}
