/*
 * Reads a CAMT.053 bank statement as a stream and turns it into movements and balances.
 * CamtReader::read drives the parser and keeps a Walk, whose path of open elements tells equal tag
 * names apart; startElement, the two text functions and endElement fill it. An entry becomes a
 * movement when its element closes, and the balances are settled as each statement closes. A
 * problem in one entry stays with its movement, whereas malformed XML discards the movements read.
 * The walk relies on document order: the account before the entries, and an entry's credit or
 * debit mark before its details.
 */
#include "camtreader.h"

#include "statements/statementtext.h"

#include <QFile>
#include <QXmlStreamReader>

// Searches the raw bytes without parsing them; either the element name or the namespace's message
// name is enough.
bool CamtReader::recognises(const QByteArray &head) const
{
    return head.contains("BkToCstmrStmt") || head.contains("camt.053");
}

namespace {

// What one <Ntry> holds, as far as a journal entry needs it.
struct Entry
{
    QString amount;
    QString currency; // Ccy of the entry's amount
    QString creditDebit;
    QString status;
    QString bookingDate;
    QString valueDate;
    QString entryReference;  // AcctSvcrRef of the entry
    QString detailReference; // AcctSvcrRef of its first transaction
    QString additionalInfo;
    QString partyName;
    QStringList remittance;
    int line = 0;
};

// Banks often repeat the same words in several elements. Blanks are collapsed and letter case
// ignored in the comparison, so "FATTURA 12" followed by "Fattura  12" is kept once, in the first
// spelling. Only whole parts are compared, not pieces of them.
void appendUnique(QStringList &parts, const QString &text)
{
    const QString t = text.simplified();
    if (!t.isEmpty() && !parts.contains(t, Qt::CaseInsensitive))
        parts << t;
}

// The account of one <Stmt>: its IBAN (or other identifier) and currency.
struct Account
{
    QString id;
    QString currency;
};

// Gives a movement even for a faulty entry: m.problem then holds the first fault the chain below
// meets, and the other fields hold whatever could be read.
StatementMovement toMovement(const Entry &e, const Account &account)
{
    StatementMovement m;
    m.line = e.line;
    m.account = account.id;
    QStringList parts;
    appendUnique(parts, e.partyName);
    for (const QString &r : e.remittance)
        appendUnique(parts, r);
    appendUnique(parts, e.additionalInfo);
    m.text = parts.join(QStringLiteral(" - "));
    // The entry's own reference goes first, since the other one names a single transaction and an
    // entry may group several.
    m.reference = !e.entryReference.isEmpty() ? e.entryReference : e.detailReference;
    // The date part of a date-time ("2024-03-01T10:00:00+01:00").
    m.booking = QDate::fromString(e.bookingDate.left(10), Qt::ISODate);
    bool ok = false;
    bool tooLarge = false;
    const qint64 cents = StatementText::parseCents(e.amount, QLatin1Char('.'), &ok, &tooLarge);
    const QString cd = e.creditDebit.trimmed().toUpper();
    // The sign comes from CdtDbtInd and the decimal mark is a point, so "-5.00" and "5,00" are
    // both refused here. Testing the parse first also keeps an unreadable amount from being
    // reported as a zero one further down.
    if (!ok || e.amount.contains(QLatin1Char('-')) || e.amount.contains(QLatin1Char(',')))
        m.problem = StatementText::amountProblem(e.amount, tooLarge);
    else if (cd != QLatin1String("CRDT") && cd != QLatin1String("DBIT"))
        m.problem = QStringLiteral("manca l'indicazione di entrata o uscita (CdtDbtInd)");
    else if (e.bookingDate.isEmpty())
        m.problem = QStringLiteral("manca la data di contabilizzazione");
    else if (!m.booking.isValid())
        m.problem = QStringLiteral("data non valida: \"%1\"")
                        .arg(StatementText::shortened(e.bookingDate, 60));
    else if (!e.status.isEmpty() && e.status.toUpper() != QLatin1String("BOOK"))
        m.problem = QStringLiteral("movimento non ancora contabilizzato (stato %1)")
                        .arg(StatementText::shortened(e.status, 20));
    else if (cents == 0)
        m.problem = QStringLiteral("importo pari a zero");
    else if (!StatementText::currencyProblem(e.currency).isEmpty())
        m.problem = StatementText::currencyProblem(e.currency);
    else if (!StatementText::currencyProblem(account.currency).isEmpty())
        m.problem = StatementText::currencyProblem(account.currency);
    // "12.50" gives -1250 with DBIT and 1250 with CRDT.
    m.cents = cd == QLatin1String("DBIT") ? -cents : cents;
    return m;
}

// One <Bal> of a statement: its type code (OPBD, CLBD, PRCD...), amount and day.
struct Balance
{
    QString code;
    QString amount;
    QString creditDebit;
    QString date;
};

// Gives nothing unless amount, day and credit or debit mark are all usable, so a balance is never
// half filled. Unlike a movement's amount, zero is accepted.
std::optional<StatementBalance> toBalance(const Balance &b)
{
    bool ok = false;
    bool tooLarge = false;
    const qint64 cents = StatementText::parseCents(b.amount, QLatin1Char('.'), &ok, &tooLarge);
    const QString cd = b.creditDebit.trimmed().toUpper();
    const QDate day = QDate::fromString(b.date.left(10), Qt::ISODate);
    if (!ok || b.amount.contains(QLatin1Char('-')) || !day.isValid() ||
        (cd != QLatin1String("CRDT") && cd != QLatin1String("DBIT")))
        return std::nullopt;
    return StatementBalance{day, cd == QLatin1String("DBIT") ? -cents : cents};
}

// The balances of the statements read so far, and whether they are of one account.
struct Balances
{
    std::optional<StatementBalance> opening; // of the first statement
    std::optional<StatementBalance> closing; // of the last one
    QString account;
    int statements = 0;
    bool severalAccounts = false;
    // Of the statement being read.
    std::optional<StatementBalance> opened;
    std::optional<StatementBalance> previous; // PRCD: the closing before, where no OPBD
    std::optional<StatementBalance> closed;

    // Without this, a statement lacking a balance would inherit the one of the statement before.
    void startStatement()
    {
        opened.reset();
        previous.reset();
        closed.reset();
    }
    // Other codes are ignored. If a code comes twice in a statement the later one counts, even
    // when it cannot be read and so leaves the balance empty.
    void add(const Balance &b)
    {
        const QString code = b.code.trimmed().toUpper();
        if (code == QLatin1String("OPBD"))
            opened = toBalance(b);
        else if (code == QLatin1String("PRCD"))
            previous = toBalance(b);
        else if (code == QLatin1String("CLBD"))
            closed = toBalance(b);
    }
    // Called once the statement is closed, when its account and its balances have all been read.
    void endStatement(const QString &statementAccount)
    {
        // Only the first statement sets the account and the opening balance; the later ones are
        // compared with that account, and one mismatch marks the whole file.
        if (statements++ == 0) {
            account = statementAccount;
            opening = opened ? opened : previous;
        } else if (statementAccount != account) {
            severalAccounts = true;
        }
        // Overwritten at each statement, even with nothing: when the last one has no usable CLBD,
        // the closing stays empty instead of showing an earlier day's balance. Two statements
        // running 100.00 to 150.00 and 150.00 to 180.00 give opening 100.00 and closing 180.00.
        closing = closed;
    }
};

// Where the reading stands in the document.
struct Walk
{
    QStringList path; // the names of the open elements, the document's root first
    Entry entry;
    Account account;
    Balance balance;
    Balances balances;
    bool inBalance = false;
    bool inEntry = false;
    bool sawStatement = false;
    int transactions = 0; // <TxDtls> seen in the entry

    // The path already includes the current element, so its parent is the last but one; the root
    // has none and gives an empty string.
    QString parent() const { return path.size() >= 2 ? path[path.size() - 2] : QString(); }
};

// Pushes the element on the path, then handles it by where it stands: balance, entry or account.
// Each readElementText() call moves the reader past the closing tag, so read() never passes that
// tag to endElement, and the name has to be taken off the path here.
void startElement(Walk &w, QXmlStreamReader &xml)
{
    const QString name = xml.name().toString();
    w.path << name;
    if (name == QLatin1String("Stmt")) {
        w.sawStatement = true;
        w.account = Account();
        w.balances.startStatement();
    }
    if (name == QLatin1String("Bal") && w.parent() == QLatin1String("Stmt")) {
        w.balance = Balance();
        w.inBalance = true;
        return;
    }
    // Inside a balance nothing may reach the account and entry branches below. The parent test
    // passes over amounts nested deeper in the balance, such as that of a credit line.
    if (w.inBalance) {
        if (name == QLatin1String("Amt") && w.parent() == QLatin1String("Bal")) {
            w.balance.amount = xml.readElementText();
            w.path.removeLast();
        }
        return;
    }
    if (name == QLatin1String("Ntry") && w.parent() == QLatin1String("Stmt")) {
        w.entry = Entry();
        // Taken at the opening tag, because the reader will have moved on by the time the movement
        // is built.
        w.entry.line = int(xml.lineNumber());
        w.inEntry = true;
        w.transactions = 0;
        return;
    }
    if (!w.inEntry) {
        // The statement's own account: <Stmt><Acct><Id><IBAN> (or <Othr><Id>), <Ccy>.
        const int depth = int(w.path.size());
        const bool inAccount = depth >= 3 && w.path[depth - 2] == QLatin1String("Acct") &&
                               w.path[depth - 3] == QLatin1String("Stmt");
        // For the path Document, BkToCstmrStmt, Stmt, Acct, Id, IBAN the depth is 6, and the three
        // names from index 2 are Stmt, Acct, Id. An IBAN of the other party, inside an entry, does
        // not get this far.
        const bool inAccountId =
            depth >= 4 &&
            w.path.mid(depth - 4, 3) ==
                QStringList{QStringLiteral("Stmt"), QStringLiteral("Acct"), QStringLiteral("Id")};
        if (inAccount && name == QLatin1String("Ccy")) {
            w.account.currency = xml.readElementText().trimmed();
            w.path.removeLast();
        } else if (inAccountId && name == QLatin1String("IBAN")) {
            // An IBAN printed in groups loses its blanks, so that the same account written both
            // ways compares equal in endStatement().
            w.account.id = xml.readElementText().simplified().remove(QLatin1Char(' '));
            w.path.removeLast();
        }
        // <Othr><Id>: read from its text by CamtReader::read.
        return;
    }
    if (name == QLatin1String("TxDtls"))
        ++w.transactions;
    // Only the amount directly under the entry counts; those of its single transactions have
    // another parent and would otherwise replace the total.
    if (name == QLatin1String("Amt") && w.parent() == QLatin1String("Ntry")) {
        // The attribute is read before the text, because readElementText() moves the reader off
        // the opening tag.
        w.entry.currency = xml.attributes().value(QLatin1String("Ccy")).toString();
        w.entry.amount = xml.readElementText();
        w.path.removeLast();
    }
}

// Text inside a balance.
void addBalanceText(Walk &w, const QString &text)
{
    const QString &name = w.path.last();
    const QString parent = w.parent();
    if (name == QLatin1String("Cd") && parent == QLatin1String("CdOrPrtry"))
        w.balance.code += text;
    else if (name == QLatin1String("CdtDbtInd") && parent == QLatin1String("Bal"))
        w.balance.creditDebit += text;
    else if ((name == QLatin1String("Dt") || name == QLatin1String("DtTm")) &&
             parent == QLatin1String("Dt"))
        w.balance.date += text.trimmed();
}

// Text inside an entry, kept by the element it stands in.
void addText(Walk &w, const QString &text)
{
    Entry &entry = w.entry;
    const QString &name = w.path.last();
    const QString parent = w.parent();
    const bool inDetails = w.path.contains(QLatin1String("NtryDtls"));
    if (name == QLatin1String("CdtDbtInd") && parent == QLatin1String("Ntry"))
        entry.creditDebit += text;
    else if (parent == QLatin1String("Sts") || (name == QLatin1String("Sts")))
        entry.status += text.trimmed();
    else if (parent == QLatin1String("BookgDt"))
        entry.bookingDate += text.trimmed();
    else if (parent == QLatin1String("ValDt"))
        entry.valueDate += text.trimmed();
    else if (name == QLatin1String("AcctSvcrRef") && parent == QLatin1String("Ntry"))
        entry.entryReference += text.trimmed();
    else if (name == QLatin1String("AcctSvcrRef") && inDetails && w.transactions == 1)
        entry.detailReference += text.trimmed();
    else if (name == QLatin1String("AddtlNtryInf"))
        entry.additionalInfo += text;
    else if (name == QLatin1String("Ustrd") && w.transactions <= 1)
        entry.remittance << text;
    else if (name == QLatin1String("Nm") && w.transactions <= 1 && entry.partyName.isEmpty()) {
        // The other side: the creditor of a payment, the debtor of a receipt.
        const bool creditor = w.path.contains(QLatin1String("Cdtr"));
        const bool debtor = w.path.contains(QLatin1String("Dbtr"));
        // Relies on the entry's CdtDbtInd having been read already; as long as it is missing, the
        // entry counts as a receipt and the debtor's name is taken.
        const bool out = entry.creditDebit.trimmed().toUpper() == QLatin1String("DBIT");
        if ((out && creditor) || (!out && debtor))
            entry.partyName = text;
    }
}

// True when the element closed is an entry of the statement.
bool endElement(Walk &w, const QXmlStreamReader &xml)
{
    if (!w.path.isEmpty())
        w.path.removeLast();
    const bool inStatement = !w.path.isEmpty() && w.path.last() == QLatin1String("Stmt");
    if (w.inBalance && xml.name() == QLatin1String("Bal") && inStatement) {
        w.inBalance = false;
        w.balances.add(w.balance);
    }
    if (xml.name() == QLatin1String("Stmt"))
        w.balances.endStatement(w.account.id);
    if (w.inEntry && xml.name() == QLatin1String("Ntry") && !w.path.isEmpty() &&
        w.path.last() == QLatin1String("Stmt")) {
        w.inEntry = false;
        return true;
    }
    return false;
}

} // namespace

StatementRead CamtReader::read(const QString &path) const
{
    StatementRead r;
    r.format = format();
    QFile file(path);
    if (!openForReading(file, r))
        return r;
    QXmlStreamReader xml(&file);
    Walk walk;
    // Text goes to the entry, the balance or the account's other identifier, in that order. The
    // identifier is taken only while the account has none, so an IBAN already read is kept. When
    // endElement reports a closed entry, its movement is built at once, before the next Ntry
    // clears walk.entry.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            startElement(walk, xml);
        else if (token == QXmlStreamReader::Characters && walk.inEntry && !xml.isWhitespace())
            addText(walk, xml.text().toString());
        else if (token == QXmlStreamReader::Characters && walk.inBalance && !xml.isWhitespace())
            addBalanceText(walk, xml.text().toString());
        else if (token == QXmlStreamReader::Characters && !walk.inEntry &&
                 walk.account.id.isEmpty() && walk.path.size() >= 5 &&
                 walk.path.mid(walk.path.size() - 5) ==
                     QStringList{QStringLiteral("Stmt"), QStringLiteral("Acct"),
                                 QStringLiteral("Id"), QStringLiteral("Othr"),
                                 QStringLiteral("Id")})
            walk.account.id = xml.text().toString().simplified();
        else if (token == QXmlStreamReader::EndElement && endElement(walk, xml))
            r.movements << toMovement(walk.entry, walk.account);
    }
    // A file cut short also ends here, as the parser reports a premature end. Part of a statement
    // could pass for a whole one, so the movements already read are dropped.
    if (xml.hasError()) {
        r.movements.clear();
        r.error = QStringLiteral("Il file CAMT.053 è incompleto o danneggiato (riga %1: %2). "
                                 "Nessun movimento è stato letto.")
                      .arg(xml.lineNumber())
                      .arg(xml.errorString());
        return r;
    }
    if (!walk.sawStatement)
        r.error = QStringLiteral("Il file XML non contiene un estratto conto CAMT.053 (nessun "
                                 "elemento Stmt).");
    else if (r.movements.isEmpty())
        r.error = QStringLiteral("L'estratto conto non contiene movimenti.");
    // With several accounts the opening would belong to one and the closing to another, so neither
    // is given.
    if (r.ok() && !walk.balances.severalAccounts) {
        r.opening = walk.balances.opening;
        r.closing = walk.balances.closing;
    }
    return r;
}
