/*
 * Builds a zip file of attachments through libzip without holding them all in memory. write()
 * first registers a callback source per document under a name from memberNames(); the bytes are
 * fetched later, while zip_close() runs and calls readMember() for each source. The Member behind
 * each source must therefore outlive zip_close() or zip_discard(). A document that cannot be read
 * leaves its message in its Member, and write() returns that text.
 */
#include "attachmentscore/attachmentzip.h"

#include "attachmentscore/attachmentstore.h"
#include "store/tdm.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <cstring>

namespace AttachmentZip {

namespace {

// A document's bytes, read from the archive when libzip opens the member and let go
// when it closes it: never more than one document in memory.
struct Member
{
    TDM *dm = nullptr;
    Attachment document;
    QByteArray bytes;
    qint64 at = 0;
    // libzip sees just the -1 from the callback, so the archive's own message waits here for
    // write() to pick up.
    QString error;
};

zip_int64_t readMember(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *m = static_cast<Member *>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // A C library calls this function, so a DbError must be turned into a return code here and
        // not pass through libzip's frames.
        try {
            m->bytes = AttachmentStore(*m->dm).content(m->document.id);
        } catch (const DbError &e) {
            m->error = e.message();
            return -1;
        }
        m->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Gives at most what is left, and 0 at the end tells libzip that the member is complete:
        // 100 bytes read with a len of 64 come as 64, 36, then 0.
        const qint64 n = qMin<qint64>(qint64(len), m->bytes.size() - m->at);
        std::memcpy(data, m->bytes.constData() + m->at, size_t(n));
        m->at += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        m->bytes = QByteArray();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        // Size and time come from the listed record, so this answer needs no content loaded. The
        // flags in `valid` tell libzip which fields were filled in.
        st->size = zip_uint64_t(m->document.size);
        st->mtime = time_t(m->document.added.toSecsSinceEpoch());
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(nullptr, data, len);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // No seek is offered, so libzip takes the member as a stream. The list of commands must
        // end with -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

} // namespace

qint64 contentBytes(const QVector<Attachment> &documents)
{
    qint64 total = 0;
    for (const Attachment &a : documents)
        total += a.size;
    return total;
}

QStringList memberNames(const QVector<Attachment> &documents)
{
    QStringList out;
    QSet<QString> taken;
    for (const Attachment &a : documents) {
        // Only the name: a name stored by another program may carry folders.
        QString plain =
            QFileInfo(QString(a.name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        // A stored name ending in a slash leaves nothing after the folders are cut, and the dot
        // names mean folders; these get a fixed name.
        if (plain.isEmpty() || plain == QLatin1String("..") || plain == QLatin1String("."))
            plain = QStringLiteral("documento");
        const QString base = QStringLiteral("Movimento %1 - %2").arg(a.ownerId).arg(plain);
        QString name = base;
        // Compared in lower case, because some file systems would unpack "A.pdf" and "a.pdf" of
        // one entry onto the same file. Numbering starts at 2.
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        taken.insert(name.toLower());
        out << name;
    }
    return out;
}

QString write(TDM &dm, const QVector<Attachment> &documents, const QString &path)
{
    // ZIP_EXCL makes zip_open() fail on an existing file, so an earlier zip at this path has to go
    // first.
    QFile::remove(path);
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        return QStringLiteral("Impossibile creare il file %1: %2").arg(path, text);
    }
    const QStringList names = memberNames(documents);
    std::vector<std::unique_ptr<Member>> members;
    for (int i = 0; i < documents.size(); ++i) {
        auto m = std::make_unique<Member>();
        m->dm = &dm;
        m->document = documents[i];
        zip_source_t *source = zip_source_function(zip, readMember, m.get());
        if (!source ||
            zip_file_add(zip, names[i].toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add() takes over the source only when it succeeds; after a failure it is
            // still ours to free.
            if (source)
                zip_source_free(source);
            const QString text = QString::fromLocal8Bit(zip_strerror(zip));
            zip_discard(zip);
            return QStringLiteral("Impossibile aggiungere %1 al file zip: %2").arg(names[i], text);
        }
        // Moving the pointer leaves the Member at the same heap address, the one libzip holds,
        // even when the vector grows.
        members.push_back(std::move(m));
    }
    // The documents are read and compressed in this call. On failure the handle stays open and
    // must be discarded.
    if (zip_close(zip) < 0) {
        QString text = QString::fromLocal8Bit(zip_strerror(zip));
        for (const auto &m : members)
            if (!m->error.isEmpty())
                text = m->error;
        zip_discard(zip);
        QFile::remove(path);
        return QStringLiteral("Il file zip dei documenti non è stato scritto: %1").arg(text);
    }
    return {};
}

} // namespace AttachmentZip
