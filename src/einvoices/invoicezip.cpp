/*
 * Unpacks a zip held in memory into a list of named members, using libzip. read() opens the
 * archive, checks the number of entries and then expands them one by one against two budgets, one
 * per member and one for the whole archive. A problem with one member is noted in that member's
 * error and the loop goes on. A problem with the archive, or with the total size, is put in the
 * result's error, and no members are returned.
 */
#include "einvoices/invoicezip.h"

#include <zip.h>

#include <memory>

namespace InvoiceZip {

namespace {

struct ZipDiscard
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct FileClose
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

// Whole megabytes, rounded down: 10485760 gives "10", and a limit under 1 MB would show as "0".
QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

} // namespace

bool looksLikeZip(const QByteArray &bytes)
{
    // The first mark opens a member's local header; the second is the end record, with which a zip
    // without members starts.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

Result read(const QByteArray &zipBytes, const Limits &limits)
{
    Result result;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads from zipBytes in place, so the array
    // must outlive `zip`, which ends with this function.
    zip_source_t *source =
        zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        result.error = QStringLiteral("l'archivio zip non è leggibile");
        return result;
    }
    std::unique_ptr<zip_t, ZipDiscard> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!zip) {
        // A failed open leaves the source with us. After a successful one the archive owns it, and
        // freeing it here as well would be a double free.
        zip_source_free(source);
        result.error = QStringLiteral("l'archivio zip non è leggibile: %1")
                           .arg(QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return result;
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count > limits.members) {
        result.error = QStringLiteral("l'archivio zip contiene %1 file, più dei %2 che si aprono")
                           .arg(count)
                           .arg(limits.members);
        return result;
    }
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        Member m;
        const char *rawName = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        m.name = rawName ? QString::fromUtf8(rawName) : QStringLiteral("(senza nome)");
        // A name ending in "/" is a folder entry. It is left out of the members but has already
        // counted towards limits.members.
        if (m.name.endsWith(QLatin1Char('/')))
            continue;
        std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
        if (!file) {
            m.error = QStringLiteral("il file nell'archivio zip non si apre (cifrato o compresso "
                                     "in un modo non gestito)");
            result.members << m;
            continue;
        }
        // Read to one byte past the limit: what the member really expands to counts,
        // not the size its header states.
        const qint64 room = std::min(limits.memberBytes, limits.totalBytes - total);
        QByteArray bytes;
        char buffer[64 * 1024];
        bool failed = false;
        // The `<=` gives a member of exactly `room` bytes one more read, which returns 0 and shows
        // that it ends there. A larger one stops the loop with the first chunk that passes `room`,
        // so the excess held is at most one buffer.
        while (bytes.size() <= room) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            bytes.append(buffer, qsizetype(n));
        }
        if (failed) {
            m.error = QStringLiteral("il file nell'archivio zip è danneggiato");
        } else if (bytes.size() > room) {
            // A `room` below the member limit means the total was the tighter one. With the
            // default limits and 295 MB already taken, room is 5 MB, and a member of 6 MB rejects
            // the whole archive, including the members already read. Otherwise just this member is
            // refused.
            if (room < limits.memberBytes) {
                result.error = QStringLiteral("l'archivio zip espanso supera %1 MB: non aperto")
                                   .arg(megabytes(limits.totalBytes));
                result.members.clear();
                return result;
            }
            m.error = QStringLiteral("il file espanso supera %1 MB: non aperto")
                          .arg(megabytes(limits.memberBytes));
        } else if (looksLikeZip(bytes) ||
                   m.name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
            m.error = QStringLiteral("archivio zip dentro l'archivio zip: non aperto");
        } else {
            // Kept members alone use up the total. As each fits in `room`, the total cannot pass
            // limits.totalBytes and `room` does not go negative.
            total += bytes.size();
            m.bytes = std::move(bytes);
        }
        result.members << m;
    }
    return result;
}

} // namespace InvoiceZip
