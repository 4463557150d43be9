// What the archive file's header page says of its encryption, read without the engine
// (the archive manager's list and the opening's choice of asking for the password).
#include "store/archiveencryption.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// A header page: type 1, page size 8192, the flags at 42 and the plugin's name at 88.
QByteArray header(quint16 flags, const char *plugin)
{
    QByteArray page(8192, '\0');
    page[0] = 1;
    page[16] = char(0x00);
    page[17] = char(0x20);
    page[18] = char(0x0C);
    page[19] = char(0x80);
    page[42] = char(flags & 0xFF);
    page[43] = char(flags >> 8);
    std::memcpy(page.data() + 88, plugin, std::strlen(plugin));
    return page;
}

} // namespace

// An archive the engine is still encrypting (only the "in process" flag set, as after
// a crash half-way) needs its key like an encrypted one: never taken for plain.
TEST(ArchiveFileState, EncryptionUnderWayCountsAsEncrypted)
{
    struct Case
    {
        quint16 flags;
        const char *plugin;
        bool encrypted, working, ours;
    };
    const Case cases[] = {
        {0x0000, "", false, false, false},
        {0x0040, "TaccuroCrypt", true, false, true},
        {0x0004, "TaccuroCrypt", true, true, true},
        {0x0044, "TaccuroCrypt", true, true, true},
        {0x0040, "AltroPlugin", true, false, false},
        {0x0001, "", false, false, false}, // another flag alone
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        const QString path = dir.filePath(QStringLiteral("a.TCRDB"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(header(c.flags, c.plugin));
        f.close();
        const ArchiveEncryption::FileState s = ArchiveEncryption::fileState(path);
        EXPECT_TRUE(s.readable);
        EXPECT_EQ(s.encrypted, c.encrypted);
        EXPECT_EQ(s.working, c.working);
        EXPECT_EQ(s.ours(), c.ours);
    }
}
