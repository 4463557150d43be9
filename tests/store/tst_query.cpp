/*
 * Sends values through Query as bound parameters to a test archive and checks what comes back:
 * numbers at the edges of their types, Windows-1252 text, and text too long for its column. The
 * first fixture opens a session on the data module and adds a helper that passes one value through
 * a typed parameter. The second fixture builds on it for statements reused by their text; its
 * tests open transactions of their own, since they commit, roll back or disconnect at chosen
 * points. Refusals are expected as exceptions, and several tests go on to use the same connection
 * after one.
 */
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/win1252.h"
#include "support/archivefixture.h"

#include <cmath>
#include <limits>

// Statements with bound parameters on a real archive: what crosses the boundary
// arrives exactly, and what a column cannot hold is refused rather than altered.
class QueryTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }
    // The type is pasted into the SQL because a type name cannot be a parameter, while the value
    // stays bound, so the server describes the parameter as that type and the conversion to it is
    // what gets tested. RDB$DATABASE holds a single row, so the SELECT gives one value.
    QVariant cast(const QString &type, const QVariant &value)
    {
        return Query::scalar(*dm->TSGenerico,
                             QStringLiteral("SELECT CAST(? AS %1) FROM RDB$DATABASE").arg(type),
                             {value});
    }
};

TEST_F(QueryTest, NumbersArriveExactlyOrAreRefused)
{
    const double huge = std::numeric_limits<double>::max();
    // Cases sit on both sides of each limit: 32767 fits a SMALLINT, 32768 does not.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through double would
    // show as ...992. 4000000000u and 1 << 63 would turn negative if their bits were merely reread
    // as signed. 0.5 is exact in binary, so it can be compared for equality even as FLOAT.
    const struct
    {
        const char *type;
        QVariant value;
        QVariant expected; // invalid: the value is refused
    } cases[] = {
        {"SMALLINT", 32767, qlonglong(32767)},
        {"SMALLINT", -32768, qlonglong(-32768)},
        {"SMALLINT", 32768, {}},
        {"SMALLINT", -32769, {}},
        {"INTEGER", qlonglong(2147483647), qlonglong(2147483647)},
        {"INTEGER", qlonglong(3000000000), {}},
        {"INTEGER", qlonglong(-2147483649), {}},
        {"INTEGER", 1e20, {}},
        {"INTEGER", 2.5, qlonglong(3)},
        {"INTEGER", "12", qlonglong(12)},
        {"INTEGER", "dodici", {}},
        {"BIGINT", qlonglong(9007199254740993), qlonglong(9007199254740993)},
        {"BIGINT", std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::min()},
        {"BIGINT", 1e19, {}},
        {"INTEGER", 4000000000u, {}},
        {"BIGINT", qulonglong(1) << 63, {}},
        {"FLOAT", 0.5, 0.5},
        {"FLOAT", 1e39, {}},
        {"DOUBLE PRECISION", huge, huge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value.toString().toStdString());
        if (c.expected.isValid())
            EXPECT_EQ(cast(c.type, c.value), c.expected);
        else
            EXPECT_THROW(cast(c.type, c.value), DbError);
    }
    // A refused value leaves the connection usable.
    EXPECT_EQ(cast("INTEGER", 7), qlonglong(7));
}

// Exactly 256 characters can be stored, one per byte, and every byte comes back from
// the archive as it went in, in text columns and text blobs alike.
TEST_F(QueryTest, EveryWindows1252ByteRoundTripsThroughTheArchive)
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        bytes[b] = char(b);
    const QString text = Win1252::decode(bytes);
    ASSERT_EQ(text.size(), 256);
    // Getting all 256 distinct bytes back also proves that no two of them decode to the same
    // character.
    EXPECT_EQ(Win1252::encode(text), bytes);
    int storable = 0;
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would never end. Lone surrogates are tried too, as single units.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const QString ch = QChar(char16_t(u));
        if (Win1252::canEncode(ch)) {
            ++storable;
            EXPECT_EQ(Win1252::decode(Win1252::encode(ch)), ch) << unsigned(u);
        }
    }
    // A higher count would mean that some further character, such as a lookalike, is squeezed onto
    // a byte that already belongs to another.
    EXPECT_EQ(storable, 256);

    const QString low = text.mid(1, 127); // NUL ends a text for many readers: left out
    const QString high = text.mid(128);
    Query::run(*dm->TSTRubrica,
               "INSERT INTO TRUBRICA (ID, DENOMINAZIONE, INDIRIZZO, EXTRA) VALUES (1, ?, ?, ?)",
               {low, high, text});
    dm->TSTRubrica->commit();
    // Each column is read twice: cast to bytes, which shows what was stored without character set
    // conversion, and as text. A mistake in writing that reading happens to undo would pass the
    // text checks but not the byte checks.
    const QVariantList raw =
        firstRow(archive(), "SELECT CAST(DENOMINAZIONE AS VARCHAR(255) CHARACTER SET OCTETS), "
                            "CAST(INDIRIZZO AS VARCHAR(255) CHARACTER SET OCTETS), "
                            "CAST(EXTRA AS BLOB SUB_TYPE BINARY), DENOMINAZIONE, INDIRIZZO, EXTRA "
                            "FROM TRUBRICA");
    ASSERT_EQ(raw.size(), 6);
    EXPECT_EQ(raw[0].toByteArray(), bytes.mid(1, 127));
    EXPECT_EQ(raw[1].toByteArray(), bytes.mid(128));
    EXPECT_EQ(raw[2].toByteArray(), bytes);
    EXPECT_EQ(raw[3].toString(), low);
    EXPECT_EQ(raw[4].toString(), high);
    EXPECT_EQ(raw[5].toString(), text);
}

TEST_F(QueryTest, ARefusedCharacterIsNamedWholeInTheMessage)
{
    const struct
    {
        QString text;
        QString named;
    } cases[] = {
        {QString::fromUtf8("Banca 銀行"), QString::fromUtf8("銀")},
        {QString::fromUtf8("Caffè \U0001F600"), QString::fromUtf8("\U0001F600")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // firstUnencodable gives one UTF-16 unit, so for the emoji it is compared with the first
        // half of the surrogate pair, while the message must carry both halves.
        EXPECT_EQ(Win1252::firstUnencodable(c.text), c.named.at(0));
        try {
            Win1252::encode(c.text);
            ADD_FAILURE() << "not refused";
        } catch (const EncodingError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\"").arg(c.named)))
                << e.message().toStdString();
        }
    }
}

// A text's length crosses the boundary whole: one of 65,536 bytes or more must not
// arrive cut to its length modulo 65,536 (which could fit the column) but be refused
// like any other text longer than its column.
TEST_F(QueryTest, ATextLongerThanItsColumnIsRefusedWhateverItsLength)
{
    // The head is 20 characters long: with 65,536 more the length is 65,556, which modulo 65,536
    // is 20, so a cut length would store just the head. Exactly 65,536, and 5 MB, which is 80
    // times that, would both become an empty text.
    const QString head = QStringLiteral("http://evil.example/");
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"one byte over", QString(251, QLatin1Char('x'))},
        {"65,536 bytes over", head + QString(65536, QLatin1Char('A'))},
        {"exactly 65,536 bytes", QString(65536, QLatin1Char('A'))},
        {"over a VARCHAR's room", QString(40000, QLatin1Char('A'))},
        {"5 MB", QString(5 * 1024 * 1024, QLatin1Char('A'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Query::run(*dm->TSGenerico, "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, ?)", {c.text});
            ADD_FAILURE() << "stored";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("string right truncation")))
                << e.message().toStdString();
        }
    }
    // Counted in the transaction that tried the inserts, so even an uncommitted row would show.
    EXPECT_EQ(Query::scalar(*dm->TSGenerico, "SELECT COUNT(*) FROM TBANCHE").toInt(), 0);
    // The longest text a VARCHAR can hold still arrives whole.
    const QString longest(32765, QLatin1Char('y'));
    EXPECT_EQ(cast("VARCHAR(32765)", longest).toString(), longest);
}

// Statements are prepared once per connection and kept by their text: one kept must
// never run against the tables as they were, nor hand one cursor's rows to another.
class KeptStatementTest : public QueryTest
{
protected:
    // The names are read without executing, so they come from the prepared statement itself, and
    // one kept from before a table change would show the old columns.
    QStringList columnsOf(Transaction &tr, const QString &sql)
    {
        Query q(tr, sql);
        QStringList names;
        for (int i = 0; i < q.columnCount(); ++i)
            names << q.columnName(i);
        return names;
    }
};

TEST_F(KeptStatementTest, ATableChangedOnTheConnectionIsReadAsItIsNow)
{
    Transaction tr(*dm->Database, {QStringLiteral("write")}, QStringLiteral("kept"));
    const QString select = QStringLiteral("SELECT * FROM TKEPT");
    Query::run(tr, QStringLiteral("CREATE TABLE TKEPT (A INTEGER)"));
    tr.commit();
    EXPECT_EQ(columnsOf(tr, select), QStringList{QStringLiteral("A")});
    Query::run(tr, QStringLiteral("ALTER TABLE TKEPT ADD B INTEGER"));
    tr.commit();
    EXPECT_EQ(columnsOf(tr, select), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    Query::run(tr, QStringLiteral("INSERT INTO TKEPT (A, B) VALUES (?, ?)"), {1, 2});
    // The drop follows an INSERT into the same table in the same transaction, so a statement just
    // used must not stand in its way.
    Query::run(tr, QStringLiteral("DROP TABLE TKEPT"));
    tr.commit();
    Query::run(tr, QStringLiteral("CREATE TABLE TKEPT (C VARCHAR(5))"));
    tr.commit();
    Query::run(tr, QStringLiteral("INSERT INTO TKEPT (C) VALUES (?)"), {QStringLiteral("x")});
    EXPECT_EQ(columnsOf(tr, select), QStringList{QStringLiteral("C")});
    EXPECT_EQ(Query::scalar(tr, select).toString(), QStringLiteral("x"));
    tr.rollback();
}

TEST_F(KeptStatementTest, TwoCursorsOfOneTextReadEachTheirOwnRows)
{
    Transaction tr(*dm->Database, {}, QStringLiteral("kept"));
    const QString sql = QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$RELATIONS "
                                       "WHERE RDB$RELATION_ID >= ? ORDER BY 1");
    // Both cursors need the rows in ascending order, and the last check needs the two lowest IDs
    // to be consecutive. If the outer cursor starts at 0, the inner one reads 1 and the scalar 2,
    // yet the outer must still go on to 1.
    Query outer(tr, sql);
    outer.bindAll({0});
    outer.execute();
    ASSERT_TRUE(outer.next());
    const qlonglong first = outer.value(0).toLongLong();
    {
        Query inner(tr, sql);
        inner.bindAll({first + 1});
        inner.execute();
        ASSERT_TRUE(inner.next());
        EXPECT_GT(inner.value(0).toLongLong(), first);
    }
    // The same text again while the first still reads: a statement of its own.
    EXPECT_GT(Query::scalar(tr, sql, {first + 2}).toLongLong(), first + 1);
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.value(0).toLongLong(), first + 1);
    tr.rollback();
}

TEST_F(KeptStatementTest, AStatementRunsAgainAfterAFailureAndAfterConnectingAgain)
{
    const QString insert = QStringLiteral("INSERT INTO TBANCHE (ID, BANCA) VALUES (?, ?)");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM TBANCHE WHERE ID > 990000");
    // A connection of its own, so that disconnecting leaves the fixture's session alone.
    ArchiveConnection db;
    db.connect(archive(), QStringLiteral("SYSDBA"), QStringLiteral("tallowfin"));
    {
        // The block ends this transaction before the connection it runs on is closed.
        Transaction tr(db, {QStringLiteral("write")}, QStringLiteral("kept"));
        Query::run(tr, insert, {990001, QStringLiteral("Prima")});
        // The failure falls between two good runs of the same text: the 300 characters are
        // refused, 990003 must still go in, and the count is 2.
        EXPECT_THROW(Query::run(tr, insert, {990002, QString(300, QLatin1Char('x'))}), DbError);
        Query::run(tr, insert, {990003, QStringLiteral("Dopo")});
        EXPECT_EQ(Query::scalar(tr, count).toLongLong(), 2);
        tr.commit();
    }
    db.disconnect();
    db.connect(archive(), QStringLiteral("SYSDBA"), QStringLiteral("tallowfin"));
    Transaction tr(db, {QStringLiteral("write")}, QStringLiteral("kept"));
    Query::run(tr, insert, {990004, QStringLiteral("Di nuovo")});
    // Two rows committed before the reconnect plus this transaction's own uncommitted one.
    EXPECT_EQ(Query::scalar(tr, count).toLongLong(), 3);
    tr.rollback();
}
