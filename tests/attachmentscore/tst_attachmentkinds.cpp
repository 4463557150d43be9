/*
 * Checks the functions that need no archive: sniffing a document's kind, laying XML out for
 * reading and writing a size as text. The kind and bad XML tests run tables of cases, with
 * SCOPED_TRACE naming the one that fails.
 */
#include "attachmentscore/attachmentkind.h"
#include "support/printers.h"

#include <gtest/gtest.h>

// The kind comes from the bytes: a name says nothing, and a damaged or foreign file is
// a plain file.
TEST(AttachmentKinds, KindIsTakenFromTheBytes)
{
    const struct
    {
        const char *name;
        // The PNG and TIFF samples pass their length, 16 and 8 bytes, because a plain literal
        // would end at its first zero byte.
        QByteArray bytes;
        AttachmentKind kind;
    } cases[] = {
        {"pdf", "%PDF-1.7\n%\xE2\xE3\n1 0 obj", AttachmentKind::Pdf},
        {"pdf after junk", QByteArray(300, ' ') + "%PDF-1.4", AttachmentKind::Pdf},
        {"pdf header too far in", QByteArray(2000, ' ') + "%PDF-1.4", AttachmentKind::File},
        {"png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), AttachmentKind::Png},
        {"png cut short", "\x89PNG", AttachmentKind::File},
        {"jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF", AttachmentKind::Jpeg},
        {"tiff little-endian", QByteArray("II*\0\x08\0\0\0", 8), AttachmentKind::Tiff},
        {"tiff big-endian", QByteArray("MM\0*\0\0\0\x08", 8), AttachmentKind::Tiff},
        {"xml with declaration", "<?xml version=\"1.0\"?><a/>", AttachmentKind::Xml},
        {"xml after a BOM and blanks", "\xEF\xBB\xBF\n  <p:FatturaElettronica/>",
         AttachmentKind::Xml},
        {"a lone angle bracket", "< 3 euro", AttachmentKind::File},
        {"text", "Fattura n. 12", AttachmentKind::File},
        {"empty", "", AttachmentKind::File},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AttachmentKinds::sniff(c.bytes), c.kind);
        // What TALLEGATI keeps reads back as the same kind.
        EXPECT_EQ(AttachmentKinds::fromWord(AttachmentKinds::word(c.kind)), c.kind);
    }
}

TEST(AttachmentKinds, XmlIsLaidOutForReadingAndBadXmlIsRefused)
{
    // The declaration is dropped, each level is indented by two spaces, and an element holding
    // only text stays on one line. The bytes C3 A8 are UTF-8 for è.
    EXPECT_EQ(AttachmentKinds::readableXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                           "<a><b x=\"1\">Caff\xC3\xA8</b><c/></a>"),
              QStringLiteral("<a>\n  <b x=\"1\">Caffè</b>\n  <c/>\n</a>"));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } bad[] = {
        {"unclosed", "<a><b></a>"},
        {"not xml", "%PDF-1.4"},
        // An entity that expands without end must not be read at all.
        {"dtd", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"xx\">]><a>&x;</a>"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.name);
        // Bad input gives an empty optional, not the part that was read before the error.
        EXPECT_FALSE(AttachmentKinds::readableXml(c.bytes).has_value());
    }
}

TEST(AttachmentKinds, SizesReadAsTheListsShowThem)
{
    EXPECT_EQ(AttachmentKinds::sizeText(0), QStringLiteral("0 byte"));
    EXPECT_EQ(AttachmentKinds::sizeText(1023), QStringLiteral("1023 byte"));
    // Units step by 1024: 1023 is still in bytes, while 1536 / 1024 = 1.5 takes one decimal,
    // written with a comma.
    EXPECT_EQ(AttachmentKinds::sizeText(1536), QStringLiteral("1,5 KB"));
    EXPECT_EQ(AttachmentKinds::sizeText(20 * 1024 * 1024), QStringLiteral("20,0 MB"));
}
