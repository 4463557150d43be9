/*
 * Runs one SQL statement inside a caller's transaction and converts values between QVariant and
 * the engine's binary messages. Construction takes a prepared statement from the connection's
 * cache or prepares a new one; binding collects values, execute packs them into an input message,
 * next brings one row into a buffer, and value decodes a column out of that buffer. So the order
 * is bind, execute, next, value. Text crosses the border as Windows-1252, and a value that does
 * not fit its parameter raises DbError instead of being cut or wrapped. When the query ends, a
 * statement whose calls all succeeded may go back to the cache.
 */
#include "store/query.h"

#include "store/archiveconnection.h"
#include "store/firebird.h"
#include "store/servercalls.h"
#include "store/statementcache.h"
#include "store/transaction.h"
#include "store/win1252.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using namespace Firebird;

namespace {

using Column = StatementColumn;

// Character set id of raw bytes: such columns are read as QByteArray, with no Windows-1252
// decoding.
constexpr unsigned kOctets = 1;

// Copies the engine's metadata into plain structs once, so that reading a row needs no metadata
// calls. No metadata gives an empty list.
std::vector<Column> describe(IMessageMetadata *meta)
{
    std::vector<Column> cols;
    if (!meta)
        return cols;
    Fb::call([&](ThrowStatusWrapper *st) {
        const unsigned n = meta->getCount(st);
        cols.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            Column &c = cols[i];
            // The lowest bit of a type code only says that the column may be null; without it the
            // switches below can compare with the plain SQL_ constants (449 becomes 448,
            // SQL_VARYING).
            c.type = meta->getType(st, i) & ~1u;
            c.subType = meta->getSubType(st, i);
            c.scale = meta->getScale(st, i);
            c.length = meta->getLength(st, i);
            c.offset = meta->getOffset(st, i);
            c.nullOffset = meta->getNullOffset(st, i);
            c.charSet = meta->getCharSet(st, i);
            c.name = QString::fromUtf8(meta->getAlias(st, i));
        }
    });
    return cols;
}

// Takes a comma or a dot as the decimal sign, so "1,5" gives 1.5. Thousands separators are
// refused: "1.234,5" becomes "1.234.5", which is no number. Infinity and NaN are refused too.
double toNumber(const QVariant &v)
{
    bool ok = true;
    double x = 0;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        x = s.toDouble(&ok);
    } else {
        x = v.toDouble(&ok);
    }
    if (!ok || !std::isfinite(x))
        throw DbError(QStringLiteral("Valore numerico non valido: \"%1\"").arg(v.toString()));
    return x;
}

// A VARCHAR parameter holds at most 32,765 bytes and its length travels in two bytes:
// a longer text cannot reach the engine whole. It is refused here in the engine's own
// words for a text longer than its column, never sent cut to its length modulo 65,536.
constexpr qsizetype kLongestVarying = 32765;

[[noreturn]] void textTooLong(unsigned columnLength, qsizetype actual)
{
    throw DbError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                                 "-string right truncation\n"
                                 "-expected length %1, actual %2")
                      .arg(qMin<qsizetype>(columnLength, kLongestVarying))
                      .arg(actual));
}

// Shared by the integer types and by single precision, where a cast would otherwise store another
// value without notice.
[[noreturn]] void outOfRange(const QVariant &v)
{
    throw DbError(
        QStringLiteral("Valore fuori dall'intervallo ammesso dal campo: \"%1\"").arg(v.toString()));
}

// An exact integer for a SMALLINT, INTEGER or BIGINT (scaled by 10^-scale for NUMERIC
// columns), refused when it does not fit: cast to the column's width it would wrap
// into another number. Integers travel without a detour through double, which would
// round those above 2^53.
long long toInteger(const QVariant &v, int scale, long long lo, long long hi)
{
    // Whole-number columns try the exact way first. Types not listed (a double, a bool) and text
    // that is no plain integer leave ok false and go on to the rounding below: "12" is taken
    // exactly, "12,7" becomes 13.
    if (scale == 0) {
        bool ok = false;
        long long n = 0;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::Char:
        case QMetaType::SChar:
            n = v.toLongLong(&ok);
            break;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::UChar: {
            const qulonglong u = v.toULongLong();
            // Compared while still unsigned: a value above the largest long long would turn
            // negative in the cast and could pass a signed check. The lower bound needs no check
            // here.
            if (u > qulonglong(hi))
                outOfRange(v);
            return (long long)u;
        }
        case QMetaType::QString:
            n = v.toString().trimmed().toLongLong(&ok);
            break;
        default:
            break;
        }
        if (ok) {
            if (n < lo || n > hi)
                outOfRange(v);
            return n;
        }
    }
    // The scale of a NUMERIC column is zero or negative: with scale -2, "12,34" is multiplied by
    // 100 and sent as 1234.
    const double x = toNumber(v) * std::pow(10.0, -scale);
    // Half a unit beyond either end still rounds into the range; 2^63 itself does not.
    if (!(x >= double(lo) - 0.5 && x < double(hi) + 0.5))
        outOfRange(v);
    return std::llround(x);
}

// Dates and date-times are taken as they are, without the time; anything else must read as
// day/month/year with all digits, such as "05/03/2024". A day that does not exist, such as
// "31/02/2024", raises DbError.
QDate toDate(const QVariant &v)
{
    QDate d;
    if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else
        d = QDate::fromString(v.toString().trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        throw DbError(QStringLiteral("Data non valida: \"%1\"").arg(v.toString()));
    return d;
}

ISC_DATE encodeDate(const QDate &d)
{
    return Fb::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
}

QDate decodeDate(ISC_DATE v)
{
    unsigned y = 0, m = 0, d = 0;
    Fb::util()->decodeDate(v, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

// The engine counts fractions in ten-thousandths of a second and QTime in milliseconds: 1234
// fractions become 123 ms, the last digit being dropped.
QTime decodeTime(ISC_TIME t)
{
    unsigned h = 0, m = 0, s = 0, f = 0;
    Fb::util()->decodeTime(t, &h, &m, &s, &f);
    return QTime(int(h), int(m), int(s), int(f / 10));
}

ISC_TIME encodeTime(const QTime &t)
{
    return Fb::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                                  unsigned(t.msec()) * 10);
}

// The bytes sent for a text parameter or a text blob. The order of the tests matters: a byte array
// goes unchanged whatever the character set, and a date bound to a text parameter is written as
// "2024-03-05", not in the day/month/year form that toDate reads.
QByteArray textBytes(const QVariant &v, unsigned charSet)
{
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (charSet == kOctets)
        return v.toString().toUtf8();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    return Win1252::encode(v.toString());
}

} // namespace

// What one query holds from construction to destruction. The raw statement and metadata pointers,
// and paramsOf and colsOf, all belong to the object in prepared: they are valid only as long as it
// stays there, and must not be released on their own.
struct Query::Impl
{
    // Used again by the destructor, so the transaction object must outlive the query.
    Transaction &tr;
    QString sql;
    StatementCache::Handle prepared;
    // The cache's generation when this query got its statement, handed back to the cache together
    // with it.
    quint64 generation = 0;
    // True when the statement may return to the cache. execute and next clear it before calling
    // the engine and restore it only on success, so any exception on the way, even a bound value
    // refused during packing, leaves it false for the rest of the query's life.
    bool keep = false;
    IStatement *stmt = nullptr;
    IMessageMetadata *inMeta = nullptr;
    IMessageMetadata *outMeta = nullptr;
    // Null until execute opens it. A successful close also releases the interface, so the pointer
    // must not be used afterwards.
    IResultSet *cursor = nullptr;
    const std::vector<Column> *paramsOf = nullptr;
    const std::vector<Column> *colsOf = nullptr;
    // Bound values by position from 0. They stay after execute, so the same query can run again
    // with some of them changed.
    QVariantList values;
    // The current row in the layout of outMeta; read decodes from here whichever way the row
    // arrived.
    std::vector<unsigned char> outBuf;
    // Rows fetched ahead in one bounded server call (ServerCalls), one message each.
    std::vector<unsigned char> ahead;
    // Rows held in ahead; aheadAt is the next one to hand out, so equal numbers mean the batch is
    // used up. aheadEnded records that the cursor has no more.
    size_t aheadRows = 0;
    size_t aheadAt = 0;
    bool aheadEnded = false;
    bool hasCursor = false;
    // Set when a statement without a cursor returned columns (INSERT ... RETURNING, for example):
    // its single row already lies in outBuf and next hands it out once.
    bool singletonPending = false;
    bool haveRow = false;
    int affected = 0;

    explicit Impl(Transaction &t) : tr(t) {}

    const std::vector<Column> &params() const { return *paramsOf; }
    const std::vector<Column> &cols() const { return *colsOf; }

    // The cursor is closed before the statement is given back, so that the cache gets none with a
    // cursor still open. A failing close must not leave a destructor as an exception: the cursor
    // is released by hand and the statement is not kept.
    ~Impl()
    {
        Status s;
        if (cursor) {
            try {
                cursor->close(&s);
            } catch (const FbException &) {
                cursor->release();
                keep = false;
            }
        }
        if (prepared && keep)
            tr.database().statements().keep(sql, std::move(prepared), generation);
        else if (prepared && tr.database().isLost())
            prepared->abandoned = true; // freeing it would wait for the server's answer
    }
    using Status = Fb::Status;

    // The transaction first: starting it connects a lost server archive again.
    IAttachment *att() const
    {
        tr.handle();
        return tr.database().attachment();
    }

    // The input message for the bound values: text parameters get exactly the room
    // their bytes need, so the engine itself reports a text too long for a column.
    IMessageMetadata *inputMessage(ThrowStatusWrapper *st, std::vector<unsigned char> &buf,
                                   std::vector<QByteArray> &texts)
    {
        // Every exit by exception releases what was built so far.
        Fb::Ref<IMetadataBuilder> b(inMeta->getBuilder(st));
        // Texts are encoded in a first pass because their byte lengths decide the message layout;
        // the second pass copies these same bytes.
        texts.assign(params().size(), QByteArray());
        for (unsigned i = 0; i < params().size(); ++i) {
            const Column &p = params()[i];
            const QVariant &v = values.value(int(i));
            // SQL_NULL is the type the engine gives the parameter of "? IS NULL", where only the
            // presence of a value counts; it travels as text too.
            if (p.type == SQL_VARYING || p.type == SQL_TEXT || p.type == SQL_NULL) {
                if (!v.isNull())
                    texts[i] = textBytes(v, p.charSet);
                if (texts[i].size() > kLongestVarying)
                    textTooLong(p.length, texts[i].size());
                // Adding 1 sets the bit that describe strips: each parameter is declared as one
                // that may be null, whatever its column says.
                b->setType(st, i, SQL_VARYING + 1);
                // An empty or null text still gets room for one byte; its real length, 0, stands
                // in the two bytes before the text.
                b->setLength(st, i, unsigned(qMax<qsizetype>(1, texts[i].size())));
            } else {
                b->setType(st, i, p.type + 1);
            }
        }
        // Offsets must come from this new metadata and not from inMeta: the text lengths set above
        // move the fields that follow them.
        Fb::Ref<IMessageMetadata> m(b->getMetadata(st));
        buf.assign(m->getMessageLength(st), 0);
        for (unsigned i = 0; i < params().size(); ++i) {
            const Column &p = params()[i];
            const QVariant &v = values.value(int(i));
            unsigned char *at = buf.data() + m->getOffset(st, i);
            short *isNull = reinterpret_cast<short *>(buf.data() + m->getNullOffset(st, i));
            // A null needs only its flag; its data bytes stay zero from the assign above.
            if (v.isNull()) {
                *isNull = -1;
                continue;
            }
            *isNull = 0;
            switch (p.type) {
            case SQL_VARYING:
            case SQL_TEXT:
            case SQL_NULL: {
                const QByteArray &t = texts[i];
                const unsigned short len = static_cast<unsigned short>(t.size());
                // A VARCHAR in a message is a two-byte length followed by the bytes, without
                // padding or a closing zero. The cast to two bytes loses nothing because longer
                // texts were refused in the first pass.
                std::memcpy(at, &len, 2);
                std::memcpy(at + 2, t.constData(), size_t(t.size()));
                break;
            }
            case SQL_SHORT: {
                // The limits are those of the column's width, so the cast cannot change the
                // number: 40000 for a SMALLINT raises DbError instead of arriving as -25536.
                const short n = short(toInteger(v, p.scale, std::numeric_limits<short>::min(),
                                                std::numeric_limits<short>::max()));
                std::memcpy(at, &n, 2);
                break;
            }
            case SQL_LONG: {
                const int n = int(toInteger(v, p.scale, std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max()));
                std::memcpy(at, &n, 4);
                break;
            }
            case SQL_INT64: {
                const long long n = toInteger(v, p.scale, std::numeric_limits<long long>::min(),
                                              std::numeric_limits<long long>::max());
                std::memcpy(at, &n, 8);
                break;
            }
            case SQL_FLOAT: {
                const float f = float(toNumber(v));
                if (std::isinf(f)) // beyond single precision: it would be stored as infinity
                    outOfRange(v);
                std::memcpy(at, &f, 4);
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                const double x = toNumber(v);
                std::memcpy(at, &x, 8);
                break;
            }
            case SQL_TYPE_DATE: {
                const ISC_DATE d = encodeDate(toDate(v));
                std::memcpy(at, &d, sizeof d);
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME t = encodeTime(v.toTime());
                std::memcpy(at, &t, sizeof t);
                break;
            }
            case SQL_TIMESTAMP: {
                // Anything but a date-time passes through toDate and gets midnight: "05/03/2024"
                // is sent as that day at 00:00, while a text that also holds a time is refused.
                const QDateTime dt = v.typeId() == QMetaType::QDateTime
                                         ? v.toDateTime()
                                         : QDateTime(toDate(v), QTime(0, 0));
                ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
                std::memcpy(at, &ts, sizeof ts);
                break;
            }
            case SQL_BOOLEAN: {
                const unsigned char c = v.toBool() ? 1 : 0;
                *at = c;
                break;
            }
            case SQL_BLOB: {
                // A blob's content does not travel in the message: it is written to the engine
                // first, within the same transaction, and the message carries only its id. Subtype
                // 1 is text and is encoded; other subtypes go as raw bytes.
                const QByteArray bytes = p.subType == 1 ? textBytes(v, p.charSet) : v.toByteArray();
                ISC_QUAD id;
                IBlob *blob = att()->createBlob(st, tr.handle(), &id, 0, nullptr);
                try {
                    // Written in pieces: 70,000 bytes go as 32,768, 32,768 and 4,464. An empty
                    // value writes no piece and gives an empty blob, not a null.
                    for (qsizetype pos = 0; pos < bytes.size(); pos += 32768) {
                        const qsizetype n = qMin<qsizetype>(32768, bytes.size() - pos);
                        blob->putSegment(st, unsigned(n), bytes.constData() + pos);
                    }
                    blob->close(st); // releases the interface
                } catch (...) {
                    Fb::discardBlob(blob);
                    throw;
                }
                std::memcpy(at, &id, sizeof id);
                break;
            }
            default:
                throw DbError(QStringLiteral("Tipo di parametro non gestito: %1").arg(p.type));
            }
        }
        // Ownership passes to the caller: execute must release this message on success and on
        // failure alike.
        return m.take();
    }

    // Decodes one column of the row in outBuf. A nonzero null flag gives an invalid QVariant,
    // whatever the type.
    QVariant read(unsigned i) const
    {
        const Column &c = cols()[i];
        const unsigned char *at = outBuf.data() + c.offset;
        if (*reinterpret_cast<const short *>(outBuf.data() + c.nullOffset))
            return QVariant();
        switch (c.type) {
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, at, 2);
            const char *p = reinterpret_cast<const char *>(at + 2);
            if (c.charSet == kOctets)
                return QByteArray(p, len);
            return Win1252::decode(p, len);
        }
        // A CHAR has no length in front: the column's whole declared length is taken, padding
        // included.
        case SQL_TEXT: {
            const char *p = reinterpret_cast<const char *>(at);
            if (c.charSet == kOctets)
                return QByteArray(p, int(c.length));
            return Win1252::decode(p, int(c.length));
        }
        case SQL_SHORT: {
            short s;
            std::memcpy(&s, at, 2);
            // Scaled columns come back as double and unscaled ones as an integer: 1234 with scale
            // -2 reads as 12.34. The same holds for the two wider integer types below.
            return c.scale ? QVariant(s * std::pow(10.0, c.scale)) : QVariant(qlonglong(s));
        }
        case SQL_LONG: {
            int s;
            std::memcpy(&s, at, 4);
            return c.scale ? QVariant(s * std::pow(10.0, c.scale)) : QVariant(qlonglong(s));
        }
        case SQL_INT64: {
            long long s;
            std::memcpy(&s, at, 8);
            return c.scale ? QVariant(double(s) * std::pow(10.0, c.scale)) : QVariant(qlonglong(s));
        }
        case SQL_FLOAT: {
            float f;
            std::memcpy(&f, at, 4);
            return double(f);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, at, 8);
            return x;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, at, sizeof d);
            return decodeDate(d);
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, at, sizeof t);
            return decodeTime(t);
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, at, sizeof ts);
            return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
        }
        case SQL_BOOLEAN:
            return bool(*at);
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, at, sizeof id);
            // The row holds only the blob's id, so the content is fetched from the engine each
            // time the value is asked for; a caller that needs it twice should keep it.
            const QByteArray bytes = readBlob(id);
            if (c.subType == 1)
                return Win1252::decode(bytes);
            return bytes;
        }
        default:
            throw DbError(QStringLiteral("Tipo di colonna non gestito: %1").arg(c.type));
        }
    }

    QByteArray readBlob(ISC_QUAD id) const
    {
        att(); // a lost connection made again before the engine call, on this thread
        return Fb::call([&](ThrowStatusWrapper *st) {
            QByteArray out;
            IBlob *blob = att()->openBlob(st, tr.handle(), &id, 0, nullptr);
            try {
                char buf[32768];
                for (;;) {
                    unsigned got = 0;
                    // A segment longer than the buffer arrives over several calls, each adding the
                    // bytes it got; only RESULT_NO_DATA ends the loop.
                    const int rc = blob->getSegment(st, sizeof buf, buf, &got);
                    if (rc == IStatus::RESULT_NO_DATA)
                        break;
                    out.append(buf, got);
                }
                blob->close(st); // releases the interface
            } catch (...) {
                Fb::discardBlob(blob);
                throw;
            }
            return out;
        });
    }
};

// Leaves the query ready to bind, with the statement either taken from the cache or freshly
// prepared. Errors in the SQL text therefore show up here and not in execute.
Query::Query(Transaction &tr, const QString &sql) : d(std::make_unique<Impl>(tr))
{
    // Before the engine call: a lost connection is made again on the calling thread.
    IAttachment *const att = d->att();
    // Statements prepared earlier describe the tables as they were, so one that changes metadata
    // empties the cache before it is prepared itself.
    StatementCache &cache = tr.database().statements();
    if (StatementCache::changesMetadata(sql))
        cache.clear();
    // On a server, a call waits under a bound and may be given up while another
    // still holds the connection: a statement is freed there by the call that made
    // it, as before, and none is kept.
    d->keep = !tr.database().isOnServer() && StatementCache::keepable(sql);
    if (d->keep)
        d->prepared = cache.take(sql);
    // Read after the possible clear above, so that it belongs to the cache as this query leaves
    // it.
    d->generation = cache.generation();
    if (!d->prepared) {
        const QByteArray text = Win1252::encode(sql);
        // Filled as a local object and moved into the query only when complete; an exception in
        // between leaves no half-described statement there.
        auto p = std::make_unique<PreparedStatement>();
        Fb::call([&](ThrowStatusWrapper *st) {
            // Length 0 tells the engine to read up to the closing zero, which QByteArray provides;
            // 3 is the SQL dialect.
            p->stmt = att->prepare(st, tr.handle(), 0, text.constData(), 3,
                                   IStatement::PREPARE_PREFETCH_METADATA);
            p->inMeta = p->stmt->getInputMetadata(st);
            p->outMeta = p->stmt->getOutputMetadata(st);
            p->hasCursor = (p->stmt->getFlags(st) & IStatement::FLAG_HAS_CURSOR) != 0;
            p->outLength = p->outMeta->getMessageLength(st);
        });
        p->params = describe(p->inMeta);
        p->cols = describe(p->outMeta);
        d->prepared = std::move(p);
    }
    // The text is the key under which the destructor gives the statement back, so it is needed
    // only when keeping.
    if (d->keep)
        d->sql = sql;
    PreparedStatement &p = *d->prepared;
    d->stmt = p.stmt;
    d->inMeta = p.inMeta;
    d->outMeta = p.outMeta;
    d->hasCursor = p.hasCursor;
    // Room for exactly one row.
    d->outBuf.assign(p.outLength, 0);
    d->paramsOf = &p.params;
    d->colsOf = &p.cols;
}

// Defined here because the unique_ptr needs the full Impl type to destroy it.
Query::~Query() = default;

int Query::paramCount() const
{
    return int(d->params().size());
}

// Positions skipped on the way are filled with nulls: binding only index 2 gives null, null,
// value. execute then counts three values and sends the first two as nulls.
void Query::bind(int index, const QVariant &value)
{
    while (d->values.size() <= index)
        d->values.append(QVariant());
    d->values[index] = value;
}

// Replaces all values bound before. Values beyond the statement's parameters are ignored when the
// message is built.
void Query::bindAll(const QVariantList &values)
{
    d->values = values;
}

// Packs the values and starts the statement: one with a cursor is only opened here and gives its
// rows through next, any other runs to its end. It may be called again on the same query.
void Query::execute()
{
    if (d->values.size() < paramCount())
        throw DbError(QStringLiteral("Parametri mancanti nella richiesta all'archivio."));
    d->att(); // a lost connection made again before the engine call, on this thread
    // A statement whose run failed is not kept: the engine may no longer take it.
    const bool keep = std::exchange(d->keep, false);
    Fb::call([&](ThrowStatusWrapper *st) {
        // A second run first closes the cursor of the former one and forgets its rows fetched
        // ahead; otherwise next would hand out old rows.
        if (d->cursor) {
            d->cursor->close(st);
            d->cursor = nullptr;
        }
        d->aheadRows = d->aheadAt = 0;
        d->aheadEnded = false;
        std::vector<unsigned char> inBuf;
        std::vector<QByteArray> texts;
        IMessageMetadata *in = d->params().empty() ? nullptr : d->inputMessage(st, inBuf, texts);
        try {
            if (d->hasCursor) {
                // Passing outMeta makes the rows arrive at the very offsets that describe recorded
                // and read relies on.
                d->cursor = d->stmt->openCursor(st, d->tr.handle(), in, in ? inBuf.data() : nullptr,
                                                d->outMeta, 0);
            } else {
                d->stmt->execute(st, d->tr.handle(), in, in ? inBuf.data() : nullptr,
                                 d->cols().empty() ? nullptr : d->outMeta,
                                 d->cols().empty() ? nullptr : d->outBuf.data());
                d->singletonPending = !d->cols().empty();
                // Counted only for statements without a cursor; a SELECT leaves affectedRows at 0.
                d->affected = int(d->stmt->getAffectedRecords(st));
                d->tr.noteWrite();
            }
        } catch (...) {
            if (in)
                in->release();
            throw;
        }
        if (in)
            in->release();
    });
    d->keep = keep;
}

// Moves to the next row and says whether there is one. Before execute, and after the last row, it
// returns false.
bool Query::next()
{
    // The single row of a statement without a cursor: the first call returns true, the following
    // ones false.
    if (!d->hasCursor) {
        d->haveRow = d->singletonPending;
        d->singletonPending = false;
        return d->haveRow;
    }
    if (!d->cursor)
        return false;
    const bool keep = std::exchange(d->keep, false);
    // When calls run on this thread, each row is fetched straight into outBuf and nothing is read
    // ahead.
    if (!ServerCalls::handsOff()) {
        d->haveRow = Fb::call([&](ThrowStatusWrapper *st) {
            return d->cursor->fetchNext(st, d->outBuf.data()) == IStatus::RESULT_OK;
        });
        d->keep = keep;
        return d->haveRow;
    }
    // Each call handed to the bounded calls' thread costs a hand-over: the rows come a
    // batch at a time, as the server sends them anyway.
    constexpr size_t kAhead = 256;
    const size_t length = d->outBuf.size();
    // The server is asked again only when the batch is used up and the end was not seen. For 600
    // rows the calls bring 256, 256 and 88; the third meets the end, so no fourth is made. For
    // exactly 512 rows the third call brings none and only records the end.
    if (d->aheadAt == d->aheadRows && !d->aheadEnded) {
        d->ahead.resize(length * kAhead);
        d->aheadRows = d->aheadAt = 0;
        Fb::call([&](ThrowStatusWrapper *st) {
            while (d->aheadRows < kAhead) {
                if (d->cursor->fetchNext(st, d->ahead.data() + d->aheadRows * length) !=
                    IStatus::RESULT_OK) {
                    d->aheadEnded = true;
                    return;
                }
                ++d->aheadRows;
            }
        });
    }
    d->keep = keep;
    d->haveRow = d->aheadAt < d->aheadRows;
    if (d->haveRow) {
        // Copied into outBuf so that read works the same with and without batches.
        std::copy_n(d->ahead.data() + d->aheadAt * length, length, d->outBuf.data());
        ++d->aheadAt;
    }
    return d->haveRow;
}

int Query::affectedRows() const
{
    return d->affected;
}

int Query::columnCount() const
{
    return int(d->cols().size());
}

QString Query::columnName(int index) const
{
    return d->cols().at(size_t(index)).name;
}

// Compares with the column aliases, ignoring case. With duplicate names the first column wins; -1
// when there is none.
int Query::columnIndex(const QString &name) const
{
    for (size_t i = 0; i < d->cols().size(); ++i)
        if (d->cols()[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Needs a row: it raises DbError before the first successful next and after the last row, as well
// as for an index out of range.
QVariant Query::value(int index) const
{
    if (!d->haveRow || index < 0 || size_t(index) >= d->cols().size())
        throw DbError(QStringLiteral("Nessuna riga da leggere."));
    return d->read(unsigned(index));
}

// Searches the names at every call; in a long loop it is cheaper to get the index once from
// columnIndex.
QVariant Query::value(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Campo sconosciuto: %1").arg(name));
    return value(i);
}

// True for CHAR and VARCHAR holding text. Raw-byte columns and blobs, even text blobs, give false.
bool Query::isTextColumn(int index) const
{
    const Column &c = d->cols().at(size_t(index));
    return (c.type == SQL_VARYING || c.type == SQL_TEXT) && c.charSet != kOctets;
}

bool Query::isBlobColumn(int index) const
{
    return d->cols().at(size_t(index)).type == SQL_BLOB;
}

// For statements whose result does not matter: rows, if any, are not read, and errors come out as
// exceptions.
void Query::run(Transaction &tr, const QString &sql, const QVariantList &params)
{
    Query q(tr, sql);
    q.bindAll(params);
    q.execute();
}

// First column of the first row; further rows are not read. A null result means either no row or a
// null in that column, and the caller cannot tell which.
QVariant Query::scalar(Transaction &tr, const QString &sql, const QVariantList &params)
{
    Query q(tr, sql);
    q.bindAll(params);
    q.execute();
    if (!q.next())
        return QVariant();
    return q.value(0);
}
