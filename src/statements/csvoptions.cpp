#include "csvoptions.h"

#include "statements/csvrecords.h"
#include "statements/statementtext.h"

#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QVector>

namespace {

const QStringList kDateFormats = {QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd/MM/yy"),
                                  QStringLiteral("dd.MM.yyyy"), QStringLiteral("dd-MM-yyyy"),
                                  QStringLiteral("yyyy-MM-dd"), QStringLiteral("MM/dd/yyyy")};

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

QString CsvOptions::toText() const
{
    const QString sep = separator == QLatin1Char('\t') ? QStringLiteral("tab") : QString(separator);
    return QStringLiteral("separatore=%1;decimali=%2;data=%3;codifica=%4;salta=%5;"
                          "coldata=%6;coltesto=%7;colimporto=%8;coldare=%9;colavere=%10")
        .arg(sep == QLatin1String(";") ? QStringLiteral("pv") : sep, QString(decimal), dateFormat,
             encoding == Encoding::Utf8 ? QStringLiteral("utf8") : QStringLiteral("cp1252"))
        .arg(skipRows)
        .arg(dateColumn)
        .arg(textColumn)
        .arg(amountColumn)
        .arg(dareColumn)
        .arg(avereColumn);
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
    }
    return o;
}

CsvOptions CsvOptions::guess(const QByteArray &bytes)
{
    CsvOptions o;
    // The first lines are enough to tell, and a large file is not split twice.
    QByteArray head = bytes.left(64 * 1024);
    o.encoding = StatementText::isValidUtf8(head.left(head.lastIndexOf('\n') + 1))
                     ? Encoding::Utf8
                     : Encoding::Windows1252;
    const QString text = StatementText::decodeGuessing(head.left(head.lastIndexOf('\n') + 1));

    // The separator that splits most lines into the same number of fields.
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
            o.separator = sep;
        }
    }
    const auto records = CsvRecords::split(text, o.separator);

    // The first movement is the first line with a date and an amount in it; the lines
    // before it are the heading, the last of them naming the columns.
    int first = -1;
    for (int i = 0; i < records.size() && first < 0; ++i) {
        bool date = false;
        bool amount = false;
        for (const QString &f : records[i].fields) {
            date = date || looksLikeDate(f, nullptr);
            amount = amount || looksLikeAmount(f, nullptr);
        }
        if (date && amount)
            first = i;
    }
    if (first < 0)
        return o;
    o.skipRows = records[first].line - 1;
    const QStringList names = first > 0 ? records[first - 1].fields : QStringList();

    const int width = int(records[first].fields.size());
    QVector<int> dates(width), amounts(width), blanks(width);
    QVector<qint64> textLength(width);
    QMap<QString, int> formats;
    int commas = 0;
    int points = 0;
    const int last = qMin(int(records.size()), first + 200);
    for (int i = first; i < last; ++i) {
        const QStringList &f = records[i].fields;
        for (int c = 0; c < width && c < f.size(); ++c) {
            QString format;
            QChar mark;
            if (f[c].trimmed().isEmpty()) {
                ++blanks[c];
            } else if (looksLikeDate(f[c], &format)) {
                ++dates[c];
                ++formats[format];
            } else if (looksLikeAmount(f[c], &mark)) {
                ++amounts[c];
                (mark == QLatin1Char(',') ? commas : points) += 1;
            } else {
                textLength[c] += f[c].size();
            }
        }
    }
    o.decimal = commas >= points ? QLatin1Char(',') : QLatin1Char('.');
    int bestFormat = 0;
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        if (it.value() > bestFormat) {
            bestFormat = it.value();
            o.dateFormat = it.key();
        }
    auto named = [&](const QStringList &words) {
        for (int c = 0; c < names.size(); ++c)
            for (const QString &w : words)
                if (names[c].trimmed().compare(w, Qt::CaseInsensitive) == 0 ||
                    names[c].contains(w, Qt::CaseInsensitive))
                    return c + 1;
        return 0;
    };
    // The booking date comes first where a file has two ("Data contabile", "Valuta").
    o.dateColumn = 0;
    for (int c = 0; c < width && !o.dateColumn; ++c)
        if (dates[c] > 0)
            o.dateColumn = c + 1;
    const int contabile = named({QStringLiteral("contabile"), QStringLiteral("data operazione")});
    if (contabile && dates[contabile - 1] > 0)
        o.dateColumn = contabile;
    o.textColumn = 0;
    qint64 longest = -1;
    for (int c = 0; c < width; ++c)
        if (textLength[c] > longest && c + 1 != o.dateColumn) {
            longest = textLength[c];
            o.textColumn = c + 1;
        }
    const int descr = named(
        {QStringLiteral("descrizione"), QStringLiteral("causale"), QStringLiteral("operazione")});
    if (descr)
        o.textColumn = descr;
    const int dare =
        named({QStringLiteral("dare"), QStringLiteral("addebit"), QStringLiteral("uscite")});
    const int avere =
        named({QStringLiteral("avere"), QStringLiteral("accredit"), QStringLiteral("entrate")});
    if (dare && avere && dare != avere) {
        o.amountColumn = 0;
        o.dareColumn = dare;
        o.avereColumn = avere;
        return o;
    }
    o.amountColumn = named({QStringLiteral("importo"), QStringLiteral("amount")});
    if (!o.amountColumn) {
        int most = 0;
        for (int c = 0; c < width; ++c)
            if (amounts[c] > most) {
                most = amounts[c];
                o.amountColumn = c + 1;
            }
    }
    // Two amount columns each blank where the other is filled are "Dare" and "Avere"
    // even without names, in the order Italian banks print them.
    for (int c = 0; c + 1 < width; ++c)
        if (amounts[c] > 0 && amounts[c + 1] > 0 && blanks[c] > 0 && blanks[c + 1] > 0 &&
            amounts[c] + amounts[c + 1] >= last - first) {
            o.amountColumn = 0;
            o.dareColumn = c + 1;
            o.avereColumn = c + 2;
            break;
        }
    return o;
}
