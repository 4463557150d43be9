#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TDM;

// What the update server said during this run: the latest published version and
// where to download it. Both stay empty when the server did not answer.
struct UpdateSession
{
    QString latestVersion;
    QString downloadUrl;
};

// The update and sponsor service. fetch() asks the update server, in order, for the
// latest version, its download address and the sponsor's banner, web and mail
// addresses, and stores a new banner in TCLIENTE; offer() shows TFUpdate when the
// latest version is higher than the installed one. Best effort: the first failure
// ends the fetch, keeping what was done, and nothing is reported to the user.
// The requests run on a thread of their own while the calling thread keeps painting
// its windows; the archive is written on the calling thread only.
class UpdateService final
{
public:
    UpdateService(TDM &dm, UpdateSession &session);

    void fetch();
    // Shows TFUpdate modally over `parent` when an update is offered; "&Scarica"
    // opens the download address and then calls endProgram.
    void offer(QWidget *parent, const std::function<void()> &endProgram);

    // Why the last fetch stopped early; empty when it ran to its end.
    QString lastError() const { return m_lastError; }

    // The version's digits run together ("1.0.10" -> 1010) as a 32-bit integer; no
    // value for an empty text, anything besides digits and dots, or overflow.
    static std::optional<qint32> versionNumber(const QString &text);
    static bool isNewer(const QString &latest, const QString &installed);
    // An answer's text: UTF-8 when its bytes are valid UTF-8, else Windows-1252.
    static QString answerText(const QByteArray &bytes);

private:
    void storeBanner(const QString &file, const QString &banner, const QString &web,
                     const QString &mail);
    void cleanTemp();

    TDM &m_dm;
    UpdateSession &m_session;
    QString m_lastError;
};

// The session values of this run of the program.
UpdateSession &updateSession();
// The fetch and the offer as the session start calls them.
void runUpdateFetch(TDM &dm);
void runUpdateOffer(TDM &dm, QWidget *parent, const std::function<void()> &endProgram);
