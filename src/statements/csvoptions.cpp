#include "csvoptions.h"

#include "statements/csvrecords.h"
#include "statements/statementtext.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>
#include <functional>

namespace {

// The order settles doubtful dates: 03/04/2024 fits the first and the last format and is taken as
// day first, while 12/31/2024 fits only the last.
const QStringList kDateFormats = {QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd/MM/yy"),
                                  QStringLiteral("dd.MM.yyyy"), QStringLiteral("dd-MM-yyyy"),
                                  QStringLiteral("yyyy-MM-dd"), QStringLiteral("MM/dd/yyyy")};

// The format handed back is the two-digit one even when the one-digit form read the field:
// 3/4/2024 gives dd/MM/yyyy, which readDate() loosens again in the same way.
bool looksLikeDate(const QString &field, QString *format)
{
    const QString t = field.trimmed();
    for (const QString &f : kDateFormats) {
        // A one-digit day or month is read by the two-digit format too.
        QString g = f;
        g.replace(QStringLiteral("dd"), QStringLiteral("d"))
            .replace(QStringLiteral("MM"), QStringLiteral("M"));
        if (QDate::fromString(t, f).isValid() || QDate::fromString(t, g).isValid()) {
            if (format)
                *format = f;
            return true;
        }
    }
    return false;
}

// An amount has a digit, parses and is not a date. A comma with one or two digits after it at the
// end is the decimal mark, as in 1.234,56; otherwise the point is assumed, so the comma of
// 1,234.56 is not taken for it.
bool looksLikeAmount(const QString &field, QChar *decimal)
{
    const QString t = field.trimmed();
    if (t.isEmpty() || !t.contains(QRegularExpression(QStringLiteral("\\d"))))
        return false;
    bool ok = false;
    const QRegularExpression commaCents(QStringLiteral("\\d,\\d{1,2}\\D*$"));
    const QChar mark = commaCents.match(t).hasMatch() ? QLatin1Char(',') : QLatin1Char('.');
    StatementText::parseCents(t, mark, &ok);
    if (ok && decimal)
        *decimal = mark;
    return ok && !looksLikeDate(t, nullptr);
}

} // namespace

int CsvOptions::signOf(const QString &indicator)
{
    static const QStringList out = {QStringLiteral("d"),        QStringLiteral("dare"),
                                    QStringLiteral("addebito"), QStringLiteral("debit"),
                                    QStringLiteral("dbit"),     QStringLiteral("-"),
                                    QStringLiteral("db"),       QStringLiteral("uscita")};
    static const QStringList in = {
        QStringLiteral("c"),         QStringLiteral("a"),      QStringLiteral("avere"),
        QStringLiteral("accredito"), QStringLiteral("credit"), QStringLiteral("crdt"),
        QStringLiteral("+"),         QStringLiteral("cr"),     QStringLiteral("entrata")};
    const QString t = indicator.trimmed().toLower();
    if (out.contains(t))
        return -1;
    if (in.contains(t))
        return 1;
    return 0;
}

QString CsvOptions::toText() const
{
    const QString sep = separator == QLatin1Char('\t') ? QStringLiteral("tab") : QString(separator);
    return QStringLiteral("separatore=%1;decimali=%2;data=%3;codifica=%4;salta=%5;"
                          "coldata=%6;coltesto=%7;colimporto=%8;coldare=%9;colavere=%10;"
                          "colsegno=%11;coldivisa=%12")
        .arg(sep == QLatin1String(";") ? QStringLiteral("pv") : sep, QString(decimal), dateFormat,
             encoding == Encoding::Utf8 ? QStringLiteral("utf8") : QStringLiteral("cp1252"))
        .arg(skipRows)
        .arg(dateColumn)
        .arg(textColumn)
        .arg(amountColumn)
        .arg(dareColumn)
        .arg(avereColumn)
        .arg(signColumn)
        .arg(currencyColumn);
}

CsvOptions CsvOptions::fromText(const QString &text)
{
    CsvOptions o;
    for (const QString &pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        const QString value = pair.section(QLatin1Char('='), 1);
        if (key == QLatin1String("separatore") && !value.isEmpty())
            o.separator = value == QLatin1String("tab")  ? QLatin1Char('\t')
                          : value == QLatin1String("pv") ? QLatin1Char(';')
                                                         : value[0];
        else if (key == QLatin1String("decimali") && !value.isEmpty())
            o.decimal = value[0];
        else if (key == QLatin1String("data") && !value.isEmpty())
            o.dateFormat = value;
        else if (key == QLatin1String("codifica"))
            o.encoding = value == QLatin1String("cp1252") ? Encoding::Windows1252 : Encoding::Utf8;
        else if (key == QLatin1String("salta"))
            o.skipRows = qMax(0, value.toInt());
        else if (key == QLatin1String("coldata"))
            o.dateColumn = qMax(0, value.toInt());
        else if (key == QLatin1String("coltesto"))
            o.textColumn = qMax(0, value.toInt());
        else if (key == QLatin1String("colimporto"))
            o.amountColumn = qMax(0, value.toInt());
        else if (key == QLatin1String("coldare"))
            o.dareColumn = qMax(0, value.toInt());
        else if (key == QLatin1String("colavere"))
            o.avereColumn = qMax(0, value.toInt());
        else if (key == QLatin1String("colsegno"))
            o.signColumn = qMax(0, value.toInt());
        else if (key == QLatin1String("coldivisa"))
            o.currencyColumn = qMax(0, value.toInt());
    }
    return o;
}

namespace {

// The separator that splits most lines into the same number of fields.
QChar guessSeparator(const QString &text)
{
    // A width scores 100 for each line that has it, plus the width itself. Forty lines like
    // 01/02/2024;Bonifico;12,50 give 4003 with the semicolon and 4002 with the comma, so the wider
    // split wins. A tie keeps the earlier candidate, and if nothing splits the semicolon stays.
    QChar best = QLatin1Char(';');
    int bestScore = -1;
    for (const QChar sep :
         {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t'), QLatin1Char('|')}) {
        const auto records = CsvRecords::split(text, sep);
        QMap<int, int> widths;
        for (int i = 0; i < records.size() && i < 60; ++i)
            if (records[i].fields.size() > 1)
                ++widths[records[i].fields.size()];
        int score = 0;
        for (auto it = widths.cbegin(); it != widths.cend(); ++it)
            score = qMax(score, it.value() * 100 + it.key());
        if (score > bestScore) {
            bestScore = score;
            best = sep;
        }
    }
    return best;
}

// A field shaped like a date or an amount, whether or not it reads as one
// ("31/02/2024", "1.2.3,4"): what a heading never holds.
bool shapedLikeData(const QString &field)
{
    static const QRegularExpression date(
        QStringLiteral("^\\s*\\d{1,4}[/.\\-]\\d{1,2}[/.\\-]\\d{1,4}\\s*$"));
    static const QRegularExpression amount(
        QStringLiteral("^\\s*[+\\-(]?[\\d.,' ]*\\d[.,]\\d{1,3}\\)?[+\\-]?\\s*$"));
    return date.match(field).hasMatch() || amount.match(field).hasMatch();
}

// The first movement is the first line with a date and an amount in it, or a line
// of its width just before it that holds fields shaped like them: a first
// movement with a bad date is a movement to show with its problem, never the
// heading. -1 if none.
int firstMovement(const QVector<CsvRecords::Record> &records)
{
    for (int i = 0; i < records.size(); ++i) {
        bool date = false;
        bool amount = false;
        for (const QString &f : records[i].fields) {
            date = date || looksLikeDate(f, nullptr);
            amount = amount || looksLikeAmount(f, nullptr);
        }
        if (!date || !amount)
            continue;
        while (i > 0 && records[i - 1].fields.size() == records[i].fields.size() &&
               std::any_of(records[i - 1].fields.cbegin(), records[i - 1].fields.cend(),
                           shapedLikeData))
            --i;
        return i;
    }
    return -1;
}

// What the fields of each column of the movements look like.
struct ColumnCounts
{
    explicit ColumnCounts(int width)
        : dates(width), amounts(width), blanks(width), textLength(width)
    {
    }
    QVector<int> dates, amounts, blanks;
    QVector<qint64> textLength;
    QMap<QString, int> formats;
    int commas = 0;
    int points = 0;
};

// Counts from first up to, but not including, last. A field falls in one class, tested in the
// order blank, date, amount, text. Fields that a short line lacks are not counted as blank.
ColumnCounts countColumns(const QVector<CsvRecords::Record> &records, int first, int last,
                          int width)
{
    ColumnCounts n(width);
    for (int i = first; i < last; ++i) {
        const QStringList &f = records[i].fields;
        for (int c = 0; c < width && c < f.size(); ++c) {
            QString format;
            QChar mark;
            if (f[c].trimmed().isEmpty()) {
                ++n.blanks[c];
            } else if (looksLikeDate(f[c], &format)) {
                ++n.dates[c];
                ++n.formats[format];
            } else if (looksLikeAmount(f[c], &mark)) {
                ++n.amounts[c];
                (mark == QLatin1Char(',') ? n.commas : n.points) += 1;
            } else {
                n.textLength[c] += f[c].size();
            }
        }
    }
    return n;
}

// The 1-based column whose heading holds one of the words, 0 if none does; a
// column for which `skip` is true is never taken.
int namedColumn(const QStringList &names, const QStringList &words,
                const std::function<bool(int)> &skip = {})
{
    for (int c = 0; c < names.size(); ++c)
        for (const QString &w : words)
            if ((!skip || !skip(c)) && names[c].contains(w, Qt::CaseInsensitive))
                return c + 1;
    return 0;
}

void guessNumberFormats(CsvOptions &o, const ColumnCounts &n)
{
    o.decimal = n.commas >= n.points ? QLatin1Char(',') : QLatin1Char('.');
    // Each date voted for the first format it fits, and the most votes win.
    int bestFormat = 0;
    for (auto it = n.formats.cbegin(); it != n.formats.cend(); ++it)
        if (it.value() > bestFormat) {
            bestFormat = it.value();
            o.dateFormat = it.key();
        }
}

void guessDateAndTextColumns(CsvOptions &o, const ColumnCounts &n, const QStringList &names,
                             int width)
{
    // The booking date comes first where a file has two ("Data contabile", "Valuta").
    o.dateColumn = 0;
    for (int c = 0; c < width && !o.dateColumn; ++c)
        if (n.dates[c] > 0)
            o.dateColumn = c + 1;
    const int contabile =
        namedColumn(names, {QStringLiteral("contabile"), QStringLiteral("data operazione")});
    if (contabile && n.dates[contabile - 1] > 0)
        o.dateColumn = contabile;
    o.textColumn = 0;
    qint64 longest = -1;
    for (int c = 0; c < width; ++c)
        if (n.textLength[c] > longest && c + 1 != o.dateColumn) {
            longest = n.textLength[c];
            o.textColumn = c + 1;
        }
    // A heading naming the text, never a column of dates or amounts: "Data
    // operazione" holds the day of the operation.
    const int descr = namedColumn(
        names,
        {QStringLiteral("descrizione"), QStringLiteral("causale"), QStringLiteral("operazione")},
        [&n](int c) { return c >= n.dates.size() || n.dates[c] > 0 || n.amounts[c] > 0; });
    if (descr)
        o.textColumn = descr;
}

// rows is the number of movements counted.
void guessAmountColumns(CsvOptions &o, const ColumnCounts &n, const QStringList &names, int width,
                        int rows)
{
    // Headings decide at once only if they are two columns: a single one headed "Dare/Avere" gives
    // the same number twice, and the search for one amount column goes on.
    const int dare = namedColumn(
        names, {QStringLiteral("dare"), QStringLiteral("addebit"), QStringLiteral("uscite")});
    const int avere = namedColumn(
        names, {QStringLiteral("avere"), QStringLiteral("accredit"), QStringLiteral("entrate")});
    if (dare && avere && dare != avere) {
        o.amountColumn = 0;
        o.dareColumn = dare;
        o.avereColumn = avere;
        return;
    }
    o.amountColumn = namedColumn(names, {QStringLiteral("importo"), QStringLiteral("amount")});
    if (!o.amountColumn) {
        // With equal counts the leftmost column stays, so amounts in column 4 win over a running
        // balance in column 5 filled on the same lines.
        int most = 0;
        for (int c = 0; c < width; ++c)
            if (n.amounts[c] > most) {
                most = n.amounts[c];
                o.amountColumn = c + 1;
            }
    }
    // Two amount columns each blank where the other is filled are "Dare" and "Avere"
    // even without names, in the order Italian banks print them.
    for (int c = 0; c + 1 < width; ++c)
        if (n.amounts[c] > 0 && n.amounts[c + 1] > 0 && n.blanks[c] > 0 && n.blanks[c + 1] > 0 &&
            n.amounts[c] + n.amounts[c + 1] >= rows) {
            // Of 10 movements, 7 amounts beside 3 blanks on the left and 3 beside 7 on the right
            // add up to 10 and pass. A balance filled on every line has no blanks and fails. The
            // single amount column found above is dropped.
            o.amountColumn = 0;
            o.dareColumn = c + 1;
            o.avereColumn = c + 2;
            break;
        }
}

// A column of debit/credit indicators beside one amount column: short words without
// digits, indicators in most of the movements (a stray one is the reader's to
// report).
void guessSignColumn(CsvOptions &o, const QVector<CsvRecords::Record> &records, int first, int last,
                     int width)
{
    if (o.amountColumn <= 0)
        return;
    for (int c = 0; c < width; ++c) {
        if (c + 1 == o.amountColumn || c + 1 == o.textColumn || c + 1 == o.dateColumn)
            continue;
        int indicators = 0;
        bool other = false;
        for (int i = first; i < last && !other; ++i) {
            const QStringList &f = records[i].fields;
            if (c >= f.size() || f[c].trimmed().isEmpty())
                continue;
            static const QRegularExpression digit(QStringLiteral("\\d"));
            if (CsvOptions::signOf(f[c]) != 0)
                ++indicators;
            else if (f[c].trimmed().size() > 12 || f[c].contains(digit))
                other = true;
        }
        if (!other && indicators * 2 > last - first) {
            o.signColumn = c + 1;
            return;
        }
    }
}

// A column of currency codes: named so ("Divisa", "Currency"), or holding three
// capital letters in every movement, one of them a code banks use.
void guessCurrencyColumn(CsvOptions &o, const QVector<CsvRecords::Record> &records,
                         const QStringList &names, int first, int last, int width)
{
    const auto taken = [&o](int c) {
        return c + 1 == o.dateColumn || c + 1 == o.textColumn || c + 1 == o.amountColumn ||
               c + 1 == o.dareColumn || c + 1 == o.avereColumn || c + 1 == o.signColumn;
    };
    o.currencyColumn = namedColumn(
        names, {QStringLiteral("divisa"), QStringLiteral("currency"), QStringLiteral("ccy")},
        taken);
    if (o.currencyColumn)
        return;
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
    static const QStringList known = {QStringLiteral("EUR"), QStringLiteral("USD"),
                                      QStringLiteral("GBP"), QStringLiteral("CHF")};
    for (int c = 0; c < width; ++c) {
        if (taken(c))
            continue;
        bool all = last > first;
        bool anyKnown = false;
        for (int i = first; i < last && all; ++i) {
            const QStringList &f = records[i].fields;
            const QString t = c < f.size() ? f[c].trimmed() : QString();
            all = code.match(t).hasMatch();
            anyKnown = anyKnown || known.contains(t);
        }
        if (all && anyKnown) {
            o.currencyColumn = c + 1;
            return;
        }
    }
}

} // namespace

CsvOptions CsvOptions::guess(const QByteArray &bytes)
{
    CsvOptions o;
    // The first lines are enough to tell, and a large file is not split twice; a few
    // whole lines all the same, however long they are.
    qsizetype end = qMin(bytes.size(), qsizetype(64 * 1024));
    for (int lines = int(bytes.left(end).count('\n')); lines < 20 && end < bytes.size(); ++lines) {
        const qsizetype next = bytes.indexOf('\n', end);
        end = next < 0 ? bytes.size() : next + 1;
    }
    QByteArray head = bytes.left(end);
    if (end == bytes.size() && !head.endsWith('\n'))
        head += '\n';
    o.encoding = StatementText::isValidUtf8(head.left(head.lastIndexOf('\n') + 1))
                     ? Encoding::Utf8
                     : Encoding::Windows1252;
    const QString text = StatementText::decodeGuessing(head.left(head.lastIndexOf('\n') + 1));
    o.separator = guessSeparator(text);
    const auto records = CsvRecords::split(text, o.separator);

    // The lines before the first movement are the heading, the last of them naming the
    // columns.
    const int first = firstMovement(records);
    if (first < 0)
        return o;
    o.skipRows = records[first].line - 1;
    const QStringList names = first > 0 ? records[first - 1].fields : QStringList();

    const int width = int(records[first].fields.size());
    const int last = qMin(int(records.size()), first + 200);
    const ColumnCounts counts = countColumns(records, first, last, width);
    guessNumberFormats(o, counts);
    guessDateAndTextColumns(o, counts, names, width);
    guessAmountColumns(o, counts, names, width, last - first);
    guessSignColumn(o, records, first, last, width);
    guessCurrencyColumn(o, records, names, first, last, width);
    return o;
}
