/*
 * Turns the bytes of a delimited text statement into movements, following the columns and formats
 * held in m_options. read() opens the file and hands its bytes to readBytes(), which decodes them,
 * checks that the needed columns are set, splits the text into records and passes those past the
 * heading to toMovement(). Trouble with the whole file goes into the result's error and yields no
 * movements. Trouble with one line goes into that movement's problem, and the movement is still
 * returned. recognises() looks only at the first bytes and never at the options.
 */
#include "csvreader.h"

#include "statements/csvrecords.h"
#include "statements/statementtext.h"
#include "store/win1252.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

bool CsvReader::recognises(const QByteArray &head) const
{
    // Text lines, not markup and not a binary file.
    const QByteArray t = head.trimmed();
    if (t.isEmpty() || t.startsWith('<') || t.startsWith("OFXHEADER"))
        return false;
    // Tab, line feed and carriage return are the control bytes text may hold; a single other one
    // rules the file out. A zero byte does so at once, which also turns away UTF-16 text with
    // Latin letters.
    int controls = 0;
    for (const char c : head) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return false;
        if (u < 32 && u != '\t' && u != '\n' && u != '\r')
            ++controls;
    }
    return controls == 0 &&
           (head.contains(';') || head.contains(',') || head.contains('\t') || head.contains('|'));
}

StatementRead CsvReader::read(const QString &path) const
{
    QFile file(path);
    StatementRead r;
    r.format = format();
    if (!openForReading(file, r))
        return r;
    return readBytes(file.readAll());
}

namespace {

// A column set to 0 and a column past the end of a short record both give an empty string, so
// callers treat them like a blank field.
QString field(const QStringList &f, int column)
{
    return column > 0 && column <= f.size() ? f[column - 1].trimmed() : QString();
}

// The text of the file in the chosen encoding; false when it is not valid UTF-8.
bool decode(const QByteArray &bytes, CsvOptions::Encoding encoding, QString &text)
{
    if (encoding != CsvOptions::Encoding::Utf8) {
        text = Win1252::decode(bytes);
        return true;
    }
    if (!StatementText::isValidUtf8(bytes))
        return false;
    text = QString::fromUtf8(bytes);
    // Left in place, the byte order mark would become part of the first field of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return true;
}

// The exact format is tried first, then one with single-letter day and month, so "5/3/2024" is
// read under dd/MM/yyyy. Qt puts a two-digit year in the 1900s: 24 gives 1924 and is moved to
// 2024, while 75 stays 1975. The result is invalid when both tries fail.
QDate readDate(const QString &dateText, const QString &format)
{
    QDate date = QDate::fromString(dateText, format);
    if (!date.isValid()) {
        QString loose = format;
        loose.replace(QStringLiteral("dd"), QStringLiteral("d"))
            .replace(QStringLiteral("MM"), QStringLiteral("M"));
        date = QDate::fromString(dateText, loose);
    }
    // Two-digit years are of this century.
    if (date.isValid() && date.year() < 1950 && !format.contains("yyyy"))
        date = date.addYears(100);
    return date;
}

// Declared ahead because readAmount() calls it before its definition.
void readSign(const QString &indicator, StatementMovement &m);

// The amount of the movement, from one column or from "Dare" and "Avere", with the
// problem of an amount that is missing or cannot be read.
void readAmount(const QStringList &fields, const CsvOptions &o, StatementMovement &m)
{
    // One of the two columns is enough to choose this branch, and the amount and sign columns are
    // then ignored.
    if (o.dareColumn > 0 || o.avereColumn > 0) {
        bool okDare = true;
        bool okAvere = true;
        bool bigDare = false;
        bool bigAvere = false;
        const QString dare = field(fields, o.dareColumn);
        const QString avere = field(fields, o.avereColumn);
        const qint64 out = StatementText::parseCents(dare, o.decimal, &okDare, &bigDare);
        const qint64 in = StatementText::parseCents(avere, o.decimal, &okAvere, &bigAvere);
        // Some banks print the "Dare" column with its minus sign, some without.
        m.cents = in - (out < 0 ? -out : out);
        // When both fields are unreadable, the "Dare" one is reported.
        if (!okDare || !okAvere)
            m.problem =
                StatementText::amountProblem(okDare ? avere : dare, okDare ? bigAvere : bigDare);
        else if (!StatementText::amountLimitProblem(m.cents).isEmpty())
            m.problem = StatementText::amountLimitProblem(m.cents);
        else if (dare.isEmpty() && avere.isEmpty())
            m.problem = QStringLiteral("importo mancante");
    } else {
        bool ok = true;
        bool tooLarge = false;
        const QString amount = field(fields, o.amountColumn);
        m.cents = StatementText::parseCents(amount, o.decimal, &ok, &tooLarge);
        if (!ok)
            m.problem = StatementText::amountProblem(amount, tooLarge);
        else if (amount.isEmpty())
            m.problem = QStringLiteral("importo mancante");
        else if (o.signColumn > 0)
            readSign(field(fields, o.signColumn), m);
    }
}

// The sign of an amount given by the indicator column beside it.
void readSign(const QString &indicator, StatementMovement &m)
{
    const int sign = CsvOptions::signOf(indicator);
    const qint64 size = m.cents < 0 ? -m.cents : m.cents;
    // The indicator overrides any sign printed with the amount: "-12,50" beside "C" becomes 1250
    // cents, beside "D" -1250. An unknown indicator leaves the amount positive, with a problem set
    // below.
    m.cents = sign < 0 ? -size : size;
    if (indicator.isEmpty())
        m.problem = QStringLiteral("manca l'indicazione di entrata o uscita (colonna del segno)");
    else if (sign == 0)
        m.problem = QStringLiteral("indicazione di entrata o uscita non leggibile: \"%1\"")
                        .arg(StatementText::shortened(indicator, 30));
}

// A line that sums the statement up ("Saldo finale", "Totale uscite"), which
// banks print among the movements with a date of its own.
bool isBalanceLine(const QString &text)
{
    // A word from the list must follow the first one, or nothing but a colon, so "Saldo al
    // 31/12/2024" and "Totale:" match while "Saldo fattura 12" remains a movement.
    static const QRegularExpression balance(
        QStringLiteral("^(saldo|saldi|totale|totali)(\\s+(iniziale|finale|contabile|disponibile|"
                       "liquido|precedente|attuale|movimenti|dare|avere|entrate|uscite|"
                       "addebiti|accrediti|periodo|generale|al|a|del|dal)\\b.*)?\\s*:?$"),
        QRegularExpression::CaseInsensitiveOption);
    return balance.match(text.trimmed()).hasMatch();
}

StatementMovement toMovement(const CsvRecords::Record &rec, const CsvOptions &o)
{
    StatementMovement m;
    m.line = rec.line;
    m.text = field(rec.fields, o.textColumn).simplified();
    const QString dateText = field(rec.fields, o.dateColumn);
    m.booking = readDate(dateText, o.dateFormat);
    readAmount(rec.fields, o, m);
    // The order decides which problem is shown. A malformed record, a balance line and a bad date
    // replace whatever readAmount() reported; the zero and currency checks run only when it
    // reported nothing.
    if (!rec.problem.isEmpty())
        m.problem = rec.problem;
    else if (isBalanceLine(m.text))
        m.problem = QStringLiteral("riga di saldo o di totale, non un movimento");
    else if (!m.booking.isValid())
        m.problem = dateText.isEmpty()
                        ? QStringLiteral("data mancante")
                        : QStringLiteral("data non valida: \"%1\" (formato %2)")
                              .arg(StatementText::shortened(dateText, 60), o.dateFormat);
    else if (m.problem.isEmpty() && m.cents == 0)
        m.problem = QStringLiteral("importo pari a zero");
    else if (m.problem.isEmpty() && o.currencyColumn > 0)
        m.problem = StatementText::currencyProblem(field(rec.fields, o.currencyColumn));
    return m;
}

} // namespace

StatementRead CsvReader::readBytes(const QByteArray &bytes) const
{
    StatementRead r;
    r.format = format();
    const CsvOptions &o = m_options;
    QString text;
    if (!decode(bytes, o.encoding, text)) {
        r.error = QStringLiteral("Il file non è in UTF-8: scegliere la codifica "
                                 "Windows-1252.");
        return r;
    }
    const bool twoColumns = o.dareColumn > 0 || o.avereColumn > 0;
    if (o.dateColumn <= 0 || o.textColumn <= 0 || (!twoColumns && o.amountColumn <= 0)) {
        r.error = QStringLiteral("Indicare le colonne della data, del testo e dell'importo (o "
                                 "di Dare e Avere).");
        return r;
    }
    const auto records = CsvRecords::split(text, o.separator);
    for (const CsvRecords::Record &rec : records)
        if (rec.line > o.skipRows)
            r.movements << toMovement(rec, o);
    if (r.movements.isEmpty())
        r.error = QStringLiteral("Il file non contiene movimenti dopo le %1 righe di "
                                 "intestazione.")
                      .arg(o.skipRows);
    return r;
}
