#include "app/updateservice.h"

#include "app/tfupdate.h"
#include "net/httpclient.h"
#include "net/netoptions.h"
#include "net/offthread.h"
#include "store/dberror.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/win1252.h"
#include "store/writeguard.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringDecoder>
#include <QUrl>

#include <limits>

namespace {

const QString kAccept = QStringLiteral("Accept: text/html, */*");
const QString kUserAgent = QStringLiteral("User-Agent: Mozilla/3.0 (compatible; Indy Library)");

// What the network half of the fetch is given and what it brings back.
struct NetworkPart
{
    QString server;
    QString version;
    QString programId;
    QString code;       // TCLIENTE.CODICE as decimal text, empty when NULL
    QString storedName; // TCLIENTE.NOMEFILE
    QString bannerFile; // where the banner is downloaded
    NetOptions options;

    std::optional<QString> latest;
    std::optional<QString> downloadUrl;
    bool answered = false; // requests 3 to 5 all answered
    QString banner, web, mail;
    bool downloaded = false;
    QString error;
};

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Requests 1 to 5, then the banner download when the banner is new. Runs on a thread
// of its own: touches neither the archive nor any widget.
void runNetwork(NetworkPart &p)
{
    HttpClient http(p.options);
    http.setHeaders({kAccept, kUserAgent});
    QString base = p.server.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    auto ask = [&](const QString &path, QString &answer) {
        const HttpClient::Reply r = http.get(base + path);
        if (!r.ok) {
            p.error = r.error;
            return false;
        }
        answer = UpdateService::answerText(r.body); // as received, nothing trimmed
        return true;
    };
    const QString id = encoded(p.programId);
    QString text;
    if (!ask(QStringLiteral("/swupdate/lastvers.php?actual=%1&idsw=%2").arg(encoded(p.version), id),
             text))
        return;
    p.latest = text;
    if (!ask(QStringLiteral("/swupdate/urlupdate.php?idsw=%1").arg(id), text))
        return;
    p.downloadUrl = text;
    const QString code = encoded(p.code);
    if (!ask(QStringLiteral("/swsponsor/img_cli.php?cod=%1").arg(code), p.banner) ||
        !ask(QStringLiteral("/swsponsor/web_cli.php?cod=%1").arg(code), p.web) ||
        !ask(QStringLiteral("/swsponsor/mail_cli.php?cod=%1").arg(code), p.mail))
        return;
    p.answered = true;
    if (p.banner == p.storedName || p.banner == QLatin1String("0"))
        return;
    // The answer names what the program fetches next: only a web address is fetched.
    if (!HttpClient::isWebAddress(p.banner)) {
        p.error = QStringLiteral("Indirizzo del banner non valido: %1").arg(p.banner);
        return;
    }
    const HttpClient::Reply r = http.download(p.banner, p.bannerFile);
    if (!r.ok) {
        p.error = r.error;
        return;
    }
    p.downloaded = true;
}

} // namespace

UpdateService::UpdateService(TDM &dm, UpdateSession &session) : m_dm(dm), m_session(session) {}

std::optional<qint32> UpdateService::versionNumber(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    if (digits.isEmpty())
        return std::nullopt;
    int start = 0;
    if (digits.front() == QLatin1Char('-') || digits.front() == QLatin1Char('+'))
        start = 1;
    if (start == digits.size())
        return std::nullopt;
    for (int i = start; i < digits.size(); ++i)
        if (digits[i] < QLatin1Char('0') || digits[i] > QLatin1Char('9'))
            return std::nullopt; // a blank or a line break too
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

// Windows-1252 too, since servers of this kind send it (an "è" as one byte would
// otherwise become a replacement character no archive column can hold).
QString UpdateService::answerText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? Win1252::decode(bytes) : text;
}

bool UpdateService::isNewer(const QString &latest, const QString &installed)
{
    const std::optional<qint32> l = versionNumber(latest);
    const std::optional<qint32> i = versionNumber(installed);
    return l && i && *i < *l;
}

void UpdateService::fetch()
{
    m_lastError.clear();
    NetworkPart p;
    const Settings &settings = m_dm.settings();
    p.server = settings.updateServer();
    if (p.server.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("Nessun server degli aggiornamenti è impostato.");
        return; // the service is off
    }
    p.version = m_dm.LeggiVersione();
    p.programId = settings.programId();
    p.options = NetOptions::http(settings);
    p.bannerFile = QDir(m_dm.tempFolder()).filePath(QStringLiteral("temp.gif"));
    const TableView &client = *m_dm.TCliente;
    if (client.isOpen() && !client.isEmpty()) {
        const QVariant code = client.value(0, QStringLiteral("CODICE"));
        p.code = code.isNull() ? QString() : QString::number(code.toLongLong());
        p.storedName = client.value(0, QStringLiteral("NOMEFILE")).toString();
    }
    QDir().mkpath(m_dm.tempFolder());

    try {
        runOffThread([&p] { runNetwork(p); });
    } catch (const std::exception &e) {
        // Best effort: whatever went wrong (even memory running out) ends the fetch
        // and nothing else.
        m_lastError = QString::fromLocal8Bit(e.what());
        return;
    }

    if (p.latest)
        m_session.latestVersion = *p.latest;
    if (p.downloadUrl)
        m_session.downloadUrl = *p.downloadUrl;
    m_lastError = p.error;
    if (!p.downloaded)
        return;
    storeBanner(p.bannerFile, p.banner, p.web, p.mail);
}

void UpdateService::storeBanner(const QString &file, const QString &banner, const QString &web,
                                const QString &mail)
{
    QFile f(file);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    f.close();
    // What the main window cannot show is not stored: the banner it has stays.
    QImage picture;
    if (bytes.isEmpty() || !picture.loadFromData(bytes)) {
        m_lastError = QStringLiteral("Il banner scaricato non è un'immagine.");
        QFile::remove(file);
        return;
    }
    TableView &view = *m_dm.TCliente;
    try {
        if (!view.transaction().isActive())
            view.transaction().start();
        if (!view.isOpen())
            view.open();
        WriteGuard write(*m_dm.TSTCliente);
        if (view.isEmpty()) {
            view.append();
            view.setValue(QStringLiteral("ID"), m_dm.ProssimoID(QStringLiteral("TCLIENTE")));
        } else {
            view.setCurrentRow(0);
            view.edit();
        }
        view.setValue(QStringLiteral("IMG"), bytes);
        view.setValue(QStringLiteral("NOMEFILE"), banner);
        view.setValue(QStringLiteral("WEB"), web);
        view.setValue(QStringLiteral("EMAIL"), mail);
        view.post();
        write.commit(true);
        view.open();
    } catch (const DbError &e) {
        m_lastError = e.message();
        try {
            if (view.isEditing())
                view.cancel();
            m_dm.TSTCliente->start();
            view.open();
        } catch (const DbError &) {
        }
        cleanTemp(); // the banner comes again at the next start, not from Temp
        return;
    }
    cleanTemp();
}

void UpdateService::cleanTemp()
{
    QStringList files;
    m_dm.ElencaFile(m_dm.tempFolder(), files);
    for (const QString &file : files)
        QFile::remove(file); // a file that cannot go is left
}

void UpdateService::offer(QWidget *parent, const std::function<void()> &endProgram)
{
    if (!isNewer(m_session.latestVersion, m_dm.LeggiVersione()))
        return;
    TFUpdate dialog(m_session.downloadUrl, endProgram, parent);
    dialog.exec();
}

UpdateSession &updateSession()
{
    static UpdateSession session;
    return session;
}

void runUpdateFetch(TDM &dm)
{
    UpdateService(dm, updateSession()).fetch();
}

void runUpdateOffer(TDM &dm, QWidget *parent, const std::function<void()> &endProgram)
{
    UpdateService(dm, updateSession()).offer(parent, endProgram);
}
