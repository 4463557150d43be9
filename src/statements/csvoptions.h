#pragma once

#include <QChar>
#include <QString>

// How a bank writes its CSV statement. Columns are counted from 1; 0 is a column
// the file does not have. The amount is either one signed column or two columns,
// "Dare" (money out of the account) and "Avere" (money in), or an amount with a
// column of its own for the sign.
struct CsvOptions
{
    enum class Encoding { Utf8, Windows1252 };

    QChar separator = QLatin1Char(';');
    QChar decimal = QLatin1Char(',');
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    Encoding encoding = Encoding::Utf8;
    int skipRows = 0; // lines of heading before the first movement
    int dateColumn = 1;
    int textColumn = 2;
    int amountColumn = 3;
    int dareColumn = 0;
    int avereColumn = 0;
    // A column that tells money out from money in ("D"/"C", "Dare"/"Avere",
    // "Addebito"/"Accredito") beside an amount column without its sign.
    int signColumn = 0;
    // A column naming each movement's currency ("EUR", "USD").
    int currencyColumn = 0;

    bool operator==(const CsvOptions &o) const = default;

    // The sign a debit/credit indicator gives: -1 for money out ("D", "Dare",
    // "Addebito", "Debit", "DBIT", "-"), +1 for money in ("C", "A", "Avere",
    // "Accredito", "Credit", "CRDT", "+"), 0 for anything else.
    static int signOf(const QString &indicator);

    // One line of "key=value" pairs, as the archive keeps them per bank.
    QString toText() const;
    // The options a text of toText() gives; fields it lacks keep the defaults.
    static CsvOptions fromText(const QString &text);
    // The options that fit a file best: encoding, separator, decimal mark, date
    // format, heading lines and columns, found from its first lines.
    static CsvOptions guess(const QByteArray &bytes);
};
