#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// The small text rules every statement reader shares: amounts as banks write them,
// bytes to text, and texts made to fit the archive's Windows-1252.
namespace StatementText {

// Signed cents of an amount written with `decimal` (',' or '.') as its decimal mark
// and the other mark, a blank or an apostrophe as thousands separator. A sign may
// lead or trail ("-12,50", "12,50-", "+3"), and parentheses mean a negative amount
// ("(12,00)"), as accounting prints write them. More than two decimals, a misplaced
// separator or any other character gives ok false; an empty text is 0. An amount
// beyond Formats::kMaxCents gives ok false and `tooLarge` true.
qint64 parseCents(QString text, QChar decimal, bool *ok, bool *tooLarge = nullptr);
// The problem of an amount parseCents refused, quoting (the beginning of) its text.
QString amountProblem(const QString &text, bool tooLarge);
// The problem of an amount in cents beyond Formats::kMaxCents; empty for one within.
QString amountLimitProblem(qint64 cents);

// The problem of a movement in `currency` (an ISO 4217 code as the file gives it):
// empty for euros or for no code at all, since the archive keeps euros only.
QString currencyProblem(const QString &currency);

// The bytes as text: UTF-8 when they are valid UTF-8 (a byte-order mark dropped),
// Windows-1252 otherwise.
QString decodeGuessing(const QByteArray &bytes);
bool isValidUtf8(const QByteArray &bytes);

// The text with every character that Windows-1252 cannot hold replaced by its
// letter without accents where there is one (ő → o), dropped otherwise; each
// replacement is added to `replaced` once as "ő → o" (or "😀 → (tolto)").
QString fitWin1252(const QString &text, QStringList *replaced);

// At most `max` characters of the text, with "…" in place of the rest: what a cell,
// a label or a message shows of a text that may be megabytes long.
QString shortened(const QString &text, int max);

// The form in which two bank texts are compared: upper case, digits and punctuation
// dropped, blanks run together, so "BONIFICO 123 DEL 01/02" and "Bonifico 987 del
// 03/04" compare equal.
QString matchForm(const QString &text);

} // namespace StatementText
