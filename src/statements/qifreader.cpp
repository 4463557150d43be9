#include "qifreader.h"

#include "statements/statementtext.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

bool QifReader::recognises(const QByteArray &head) const
{
    QByteArray t = head;
    if (t.startsWith("\xEF\xBB\xBF"))
        t.remove(0, 3);
    t = t.trimmed().left(16).toLower();
    return t.startsWith("!type:") || t.startsWith("!account") || t.startsWith("!option:");
}

StatementRead QifReader::read(const QString &path) const
{
    QFile file(path);
    StatementRead r;
    r.format = format();
    if (!openForReading(file, r))
        return r;
    return readBytes(file.readAll());
}

namespace {

// One record as the file gives it.
struct Record
{
    int line = 0;
    QString date;
    QString amount; // "T", or "U" where there is no "T"
    QString amountU;
    QString payee;
    QString memo;
    QString number;
    QString account; // of the "!Account" before it
};

// A date as banks write it in QIF: "06/03/2024", "6/ 3/24", "6/3'24" (the apostrophe
// marks a year from 2000), "06.03.2024", "06-03-2024" or "2024-03-06". `dayFirst`
// says which of two leading numbers is the day.
QDate readDate(const QString &text, bool dayFirst)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression local(
        QStringLiteral("^(\\d{1,2})\\s*[/.\\-]\\s*(\\d{1,2})\\s*([/.\\-']?)\\s*(\\d{2}|\\d{4})$"));
    const QString t = text.trimmed();
    if (const auto m = iso.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const auto m = local.match(t);
    if (!m.hasMatch() || m.captured(3).isEmpty())
        return {};
    const int a = m.captured(1).toInt();
    const int b = m.captured(2).toInt();
    int year = m.captured(4).toInt();
    if (m.captured(4).size() == 2)
        year += m.captured(3) == QLatin1String("'") || year < 50 ? 2000 : 1900;
    return dayFirst ? QDate(year, b, a) : QDate(year, a, b);
}

// Whether the file writes the day before the month: a first number above 12 says
// so, a second above 12 says the contrary; an Italian file, when nothing tells.
bool dayComesFirst(const QVector<Record> &records)
{
    static const QRegularExpression pair(
        QStringLiteral("^\\s*(\\d{1,2})\\s*[/.\\-]\\s*(\\d{1,2})"));
    for (const Record &rec : records) {
        const auto m = pair.match(rec.date);
        if (!m.hasMatch())
            continue;
        if (m.captured(1).toInt() > 12)
            return true;
        if (m.captured(2).toInt() > 12)
            return false;
    }
    return true;
}

// The mark of the cents in one amount: a comma followed by one or two digits at the
// end ("1.234,56", "-5,5"), otherwise the point.
QChar decimalMark(const QString &amount)
{
    static const QRegularExpression commaCents(QStringLiteral(",\\d{1,2}$"));
    return commaCents.match(amount.trimmed()).hasMatch() ? QLatin1Char(',') : QLatin1Char('.');
}

// "N" holds a cheque number or a bank's reference, or a word of the kind of payment.
bool isReference(const QString &number)
{
    static const QStringList kinds = {QStringLiteral("ATM"),  QStringLiteral("DEP"),
                                      QStringLiteral("XFER"), QStringLiteral("EFT"),
                                      QStringLiteral("TXFR"), QStringLiteral("POS"),
                                      QStringLiteral("SEND"), QStringLiteral("PRINT")};
    return !number.isEmpty() && !kinds.contains(number.toUpper());
}

StatementMovement toMovement(const Record &rec, bool dayFirst)
{
    StatementMovement m;
    m.line = rec.line;
    m.account = rec.account.left(255);
    QStringList parts;
    for (const QString &p : {rec.payee, rec.memo}) {
        const QString t = p.simplified();
        if (!t.isEmpty() && !parts.contains(t, Qt::CaseInsensitive))
            parts << t;
    }
    m.text = parts.join(QStringLiteral(" - "));
    if (isReference(rec.number))
        m.reference = rec.number.left(255);
    m.booking = readDate(rec.date, dayFirst);
    const QString amount = rec.amount.isEmpty() ? rec.amountU : rec.amount;
    bool ok = false;
    bool tooLarge = false;
    m.cents = StatementText::parseCents(amount, decimalMark(amount), &ok, &tooLarge);
    if (rec.date.isEmpty())
        m.problem = QStringLiteral("data mancante");
    else if (!m.booking.isValid())
        m.problem = QStringLiteral("data non valida: \"%1\"")
                        .arg(StatementText::shortened(rec.date.trimmed(), 60));
    else if (amount.trimmed().isEmpty())
        m.problem = QStringLiteral("importo mancante");
    else if (!ok)
        m.problem = StatementText::amountProblem(amount, tooLarge);
    else if (m.cents == 0)
        m.problem = QStringLiteral("importo pari a zero");
    return m;
}

} // namespace

StatementRead QifReader::readBytes(const QByteArray &bytes) const
{
    StatementRead r;
    r.format = format();
    const QString text = StatementText::decodeGuessing(bytes);
    QVector<Record> records;
    Record rec;
    bool any = false;       // the record has a field
    bool inBank = false;    // in a section of bank or card movements
    bool sawBank = false;   // such a section was in the file
    bool sawType = false;   // any "!Type:" at all
    bool inAccount = false; // in the fields of an "!Account"
    QString account;        // the name of the last "!Account"
    int lineNo = 0;
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView raw : lines) {
        ++lineNo;
        const QStringView line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QChar code = line.front();
        const QString value = line.mid(1).toString();
        if (code == QLatin1Char('!')) {
            const QString header = value.trimmed().toLower();
            if (header.startsWith(QLatin1String("type:"))) {
                sawType = true;
                const QString type = header.mid(5).trimmed();
                inBank = type == QLatin1String("bank") || type == QLatin1String("ccard") ||
                         type == QLatin1String("cash");
                sawBank = sawBank || inBank;
            } else if (header.startsWith(QLatin1String("account"))) {
                inBank = false; // an account's own fields follow, up to its "^"
                inAccount = true;
                account.clear();
            }
            rec = Record();
            any = false;
            continue;
        }
        if (code == QLatin1Char('^')) {
            inAccount = false;
            if (inBank && any)
                records << rec;
            rec = Record();
            any = false;
            continue;
        }
        if (inAccount && code.toUpper() == QLatin1Char('N'))
            account = value.trimmed();
        if (!inBank)
            continue;
        if (!any) {
            rec.line = lineNo;
            rec.account = account;
        }
        any = true;
        switch (code.toUpper().unicode()) {
        case 'D':
            rec.date = value;
            break;
        case 'T':
            rec.amount = value.trimmed();
            break;
        case 'U':
            rec.amountU = value.trimmed();
            break;
        case 'P':
            rec.payee = value;
            break;
        case 'M':
            rec.memo = value;
            break;
        case 'N':
            rec.number = value.trimmed();
            break;
        default: // cleared, category, address, splits: nothing an entry holds
            break;
        }
    }
    // A last record without its "^" is a file cut short: kept, with its problem.
    const bool cut = inBank && any;
    if (cut)
        records << rec;
    const bool dayFirst = dayComesFirst(records);
    for (const Record &one : records)
        r.movements << toMovement(one, dayFirst);
    if (cut)
        r.movements.last().problem =
            QStringLiteral("movimento incompleto: il file finisce prima del suo \"^\"");
    if (!sawType)
        r.error = QStringLiteral("Il file QIF non ha l'intestazione \"!Type:\" dei movimenti.");
    else if (!sawBank)
        r.error = QStringLiteral("Il file QIF non contiene movimenti di conto corrente o carta "
                                 "(\"!Type:Bank\").");
    else if (r.movements.isEmpty())
        r.error = QStringLiteral("Il file QIF non contiene movimenti.");
    if (!r.ok())
        r.movements.clear();
    return r;
}
