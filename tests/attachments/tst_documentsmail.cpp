/*
 * Runs the mail window against a local SMTP server to check how the documents of journal entries
 * leave with a report. The fixture saves entries and their documents in a test archive, and the
 * list read back from it goes to TFMail through setDocuments. The server script is given m_out as
 * its folder, and the first test finds there the JSON of the message, which names the file of the
 * zip. The second test sends nothing and looks only at the state of the box.
 */
#include "attachmentscore/attachmentstore.h"
#include "journal/tfmail.h"
#include "journalcore/journalstore.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/localserver.h"
#include "support/printers.h"
#include "support/windowdriver.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <zip.h>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every member of a zip file, by name.
QMap<QString, QByteArray> membersOf(const QString &path)
{
    QMap<QString, QByteArray> out;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, zip_uint64_t(i), 0, &st);
        // st.size is the uncompressed size, so one read into a buffer of that length takes the
        // whole member.
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t *f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        // Keys differ by case, so scontrino.pdf and Scontrino.pdf stay two members, while a name
        // repeated exactly would replace the earlier one.
        out.insert(QString::fromUtf8(st.name), bytes);
    }
    zip_close(zip);
    return out;
}

} // namespace

class DocumentsMailTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        ASSERT_TRUE(m_out.isValid());
        openSession();
        Settings &s = dm->settings();
        s.setValue("Smtp/Host", "127.0.0.1");
        s.setValue("Smtp/Timeout", "15");
        s.setValue("Net/ConnectTimeout", "3");
        s.setValue("Smtp/RequireTls", "false");
        QString error;
        ASSERT_TRUE(m_smtp.start("smtpserver.py", {m_out.path()}, &error)) << error.toStdString();
        // The port is asked of the server only after start has succeeded, so this setting comes
        // last.
        s.setValue("Smtp/Port", m_smtp.port());
    }

    int entry(const QString &operation)
    {
        JournalEntry e;
        e.date = QDate(2026, 3, 10);
        e.operation = operation;
        return JournalStore(*dm).save(e).id;
    }
    void attach(int id, const QString &name, const QByteArray &bytes)
    {
        AttachmentFile f;
        f.name = name;
        f.bytes = bytes;
        AttachmentStore(*dm).add(AttachmentOwner::Entry, id, f);
    }
    QVector<Attachment> documents()
    {
        // The range is the whole of March 2026 and entry() dates its entries on the 10th, so it
        // takes in each document a test attaches.
        return AttachmentStore(*dm).listIn(AttachmentOwner::Entry, QDate(2026, 3, 1),
                                           QDate(2026, 3, 31));
    }

    // Members are destroyed in reverse order, so the server goes before the folder it was given;
    // keep m_out declared first.
    QTemporaryDir m_out;
    LocalServer m_smtp;
};

// The documents go as one zip beside the report, under names that keep two of one name
// apart, each byte for byte; the user read their number and size before sending.
TEST_F(DocumentsMailTest, TheDocumentsTravelAsOneZipBesideTheReport)
{
    const int rent = entry(QStringLiteral("Affitto"));
    const int fuel = entry(QStringLiteral("Carburante"));
    const QByteArray contract(3000, 'c'), receipt = "%PDF-1.4 scontrino", other = "%PDF-1.4 altro";
    attach(rent, QStringLiteral("contratto.pdf"), contract);
    attach(fuel, QStringLiteral("scontrino.pdf"), receipt);
    attach(fuel, QStringLiteral("Scontrino.pdf"), other);

    TFMail window(
        [](const QString &path, const QString &) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("%PDF-1.4 prima nota");
        },
        QStringLiteral("Prima Nota 2026 MARZO.pdf"));
    window.setDocuments(documents());
    ASSERT_TRUE(showExposed(&window));
    ASSERT_NE(window.documentsBox(), nullptr);
    // The sizes add up to 3000 + 18 + 14 = 3032 bytes, which is 2.96 KB and reads as 3,0 KB.
    EXPECT_EQ(window.documentsBox()->text(),
              QStringLiteral("Allega anche i 3 documenti dei movimenti in un file zip (3,0 KB)"));
    EXPECT_TRUE(window.documentsBox()->isChecked());
    window.addressBox()->setText(QStringLiteral("consulente@example.com"));
    QTest::keyClick(window.addressBox(), Qt::Key_Return);

    // The file is opened with no wait after the key press, so the test relies on the sending being
    // over when keyClick returns.
    QFile json(m_out.filePath("mail-1.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << user->errors.join(" | ").toStdString();
    const QJsonArray parts =
        QJsonDocument::fromJson(json.readAll()).object()["attachments"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].toObject()["filename"].toString(),
              QStringLiteral("Documenti Prima Nota 2026 MARZO.zip"));
    const QString zip = m_out.filePath("zip-back.zip");
    QFile out(zip);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytesOf(parts[1].toObject()["path"].toString()));
    out.close();
    // The two receipts belong to one entry and differ only by a capital, which counts as the same
    // name here: the second gets " (2)" after its extension.
    EXPECT_EQ(membersOf(zip),
              (QMap<QString, QByteArray>{
                  {QStringLiteral("Movimento %1 - contratto.pdf").arg(rent), contract},
                  {QStringLiteral("Movimento %1 - scontrino.pdf").arg(fuel), receipt},
                  {QStringLiteral("Movimento %1 - Scontrino.pdf (2)").arg(fuel), other}}));
}

// Documents a mail cannot carry are not offered: the box says their size and stays off.
TEST_F(DocumentsMailTest, DocumentsPastTheMailsLimitAreNotOffered)
{
    dm->settings().setValue("Attachments/MailMaxMB", "1");
    attach(entry(QStringLiteral("Perizia")), QStringLiteral("perizia.pdf"),
           QByteArray(1536 * 1024, 'p'));
    TFMail window({}, QStringLiteral("Prima Nota 2026 MARZO.pdf"));
    window.setDocuments(documents());
    ASSERT_NE(window.documentsBox(), nullptr);
    // 1536 * 1024 bytes are 1.5 MB, over the 1 MB set above. With one document the text turns to
    // the singular and drops the number.
    EXPECT_EQ(window.documentsBox()->text(),
              QStringLiteral("Allega anche il documento dei movimenti in un file zip (1,5 MB)"));
    EXPECT_FALSE(window.documentsBox()->isEnabled());
    EXPECT_FALSE(window.documentsBox()->isChecked());
}
