#include "ofxreader.h"

#include "formats/formats.h"
#include "statements/statementtext.h"

#include <QDateTime>
#include <QFile>

#include <libofx/libofx.h>

#include <cmath>

bool OfxReader::recognises(const QByteArray &head) const
{
    const QByteArray upper = head.toUpper();
    return upper.contains("OFXHEADER") || upper.contains("<OFX>");
}

namespace {

QString fromOfx(const char *text)
{
    return StatementText::decodeGuessing(QByteArray(text)).simplified();
}

int onTransaction(const struct OfxTransactionData data, void *target)
{
    auto &movements = *static_cast<QVector<StatementMovement> *>(target);
    StatementMovement m;
    QStringList parts;
    if (data.name_valid)
        parts << fromOfx(data.name);
    if (data.memo_valid) {
        const QString memo = fromOfx(data.memo);
        if (!memo.isEmpty() && !parts.contains(memo, Qt::CaseInsensitive))
            parts << memo;
    }
    parts.removeAll(QString());
    m.text = parts.join(QStringLiteral(" - "));
    if (data.fi_id_valid)
        m.reference = fromOfx(data.fi_id);
    // The account's currency (CURDEF), or the movement's own where it says its
    // amount is in another one.
    QString currency;
    if (data.account_ptr) {
        if (data.account_ptr->account_id_valid)
            m.account = fromOfx(data.account_ptr->account_id);
        if (data.account_ptr->currency_valid)
            currency = fromOfx(data.account_ptr->currency);
    } else if (data.account_id_valid) {
        m.account = fromOfx(data.account_id);
    }
    if (data.currency_valid && data.amounts_are_foreign_currency_valid &&
        data.amounts_are_foreign_currency)
        currency = fromOfx(data.currency);
    // libofx gives the posting day as a moment, which read() replaces with the day
    // the file writes; the moment's day serves where the file's cannot be read.
    if (data.date_posted_valid)
        m.booking = QDateTime::fromSecsSinceEpoch(data.date_posted, Qt::UTC).date();
    const bool holdable = data.amount_valid && std::isfinite(data.amount) &&
                          std::fabs(data.amount) <= Formats::kMaxAmount;
    if (holdable)
        m.cents = std::llround(data.amount * 100.0);
    if (!data.amount_valid)
        m.problem = QStringLiteral("importo mancante o non leggibile");
    else if (!holdable)
        m.problem = StatementText::amountLimitProblem(Formats::kMaxCents + 1);
    else if (!data.date_posted_valid)
        m.problem = QStringLiteral("data di contabilizzazione mancante o non valida");
    else if (m.cents == 0)
        m.problem = QStringLiteral("importo pari a zero");
    else if (!StatementText::currencyProblem(currency).isEmpty())
        m.problem = StatementText::currencyProblem(currency);
    movements << m;
    return 0;
}

// The statements' ledger balances (LEDGERBAL) as libofx gives them, one a statement.
struct Ledger
{
    int statements = 0;
    bool valid = false;
    qint64 cents = 0;
    QDate day; // the moment's day, where the file's own cannot be read
};

int onStatement(const struct OfxStatementData data, void *target)
{
    auto &ledger = *static_cast<Ledger *>(target);
    ++ledger.statements;
    ledger.valid = data.ledger_balance_valid && std::isfinite(data.ledger_balance) &&
                   std::fabs(data.ledger_balance) <= Formats::kMaxAmount &&
                   data.ledger_balance_date_valid;
    if (ledger.valid) {
        ledger.cents = std::llround(data.ledger_balance * 100.0);
        ledger.day = QDateTime::fromSecsSinceEpoch(data.ledger_balance_date, Qt::UTC).date();
    }
    return 0;
}

// The day of the file's <LEDGERBAL> as the bank wrote it (see postedDays).
QDate ledgerDay(const QByteArray &upper)
{
    const qsizetype at = upper.indexOf("<LEDGERBAL>");
    if (at < 0)
        return {};
    const qsizetype tag = upper.indexOf("<DTASOF>", at);
    const qsizetype end = upper.indexOf("</LEDGERBAL>", at);
    if (tag < 0 || (end >= 0 && tag > end))
        return {};
    return QDate::fromString(QString::fromLatin1(upper.mid(tag + 8, 8)),
                             QStringLiteral("yyyyMMdd"));
}

// The day each <STMTTRN> of the file is posted on, in file order, as the bank wrote
// it: "20240306230000[-5:EST]" is the 6th whatever the time zone (an invalid date
// where the file has none that reads).
QVector<QDate> postedDays(const QByteArray &upper)
{
    QVector<QDate> days;
    qsizetype at = 0;
    while ((at = upper.indexOf("<STMTTRN>", at)) >= 0) {
        at += 9;
        const qsizetype end = upper.indexOf("</STMTTRN>", at);
        const qsizetype next = upper.indexOf("<STMTTRN>", at);
        const qsizetype stop =
            end < 0 ? (next < 0 ? upper.size() : next) : (next < 0 ? end : qMin(end, next));
        const qsizetype tag = upper.indexOf("<DTPOSTED>", at);
        QDate day;
        if (tag >= 0 && tag < stop) {
            const QByteArray text = upper.mid(tag + 10, 8);
            day = QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
        }
        days << day;
    }
    return days;
}

} // namespace

StatementRead OfxReader::read(const QString &path) const
{
    StatementRead r;
    r.format = format();
    QFile file(path);
    if (!openForReading(file, r))
        return r;
    const QByteArray bytes = file.readAll();
    file.close();
    // libofx reads whatever it finds and says nothing of a file cut short: a statement
    // without its closing tags would lose its last movements unseen.
    const QByteArray upper = bytes.toUpper();
    if (!upper.contains("</OFX>") || upper.lastIndexOf("<STMTTRN>") > upper.lastIndexOf("</OFX>")) {
        r.error = QStringLiteral("Il file OFX è incompleto (manca la chiusura </OFX>). Nessun "
                                 "movimento è stato letto.");
        return r;
    }
    // The library prints its progress and its complaints to the terminal.
    ofx_PARSER_msg = 0;
    ofx_DEBUG_msg = 0;
    ofx_STATUS_msg = 0;
    ofx_INFO_msg = 0;
    ofx_WARNING_msg = 0;
    ofx_ERROR_msg = 0;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, onTransaction, &r.movements);
    Ledger ledger;
    ofx_set_statement_cb(context, onStatement, &ledger);
    const QByteArray name = QFile::encodeName(path);
    libofx_proc_file(context, name.constData(), OFX);
    libofx_free_context(context);
    const QVector<QDate> days = postedDays(upper);
    const int expected = int(days.size());
    const int read = int(r.movements.size());
    if (read == expected)
        for (int i = 0; i < read; ++i)
            if (days[i].isValid() && r.movements[i].booking.isValid())
                r.movements[i].booking = days[i];
    if (read != expected) {
        r.movements.clear();
        r.error = QStringLiteral("Il file OFX non è leggibile: vi sono %1 movimenti ma ne sono "
                                 "stati letti %2. Nessun movimento è stato importato.")
                      .arg(expected)
                      .arg(read);
    } else if (r.movements.isEmpty()) {
        r.error = QStringLiteral("Il file OFX non contiene movimenti.");
    }
    // OFX states the balance at the end of the statement only; a file of several
    // statements has no one balance.
    if (r.ok() && ledger.statements == 1 && ledger.valid) {
        const QDate day = ledgerDay(upper);
        r.closing = StatementBalance{day.isValid() ? day : ledger.day, ledger.cents};
    }
    return r;
}
