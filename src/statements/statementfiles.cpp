/*
 * Chooses the reader for a statement file by its first bytes and hands it the whole file. Both
 * public functions build the list of readers and let pick() ask them in turn; detect() stops at
 * the format's name, while read() goes on to parse the file and fit its texts to Windows-1252. A
 * refusal travels back as Italian text through the `error` pointer, which is written without a
 * null check. The chosen reader is owned by the list, so the list has to live as long as the
 * reader is used.
 */
#include "statementfiles.h"

#include "statements/camtreader.h"
#include "statements/csvreader.h"
#include "statements/ofxreader.h"
#include "statements/qifreader.h"
#include "statements/statementtext.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {

// In the order they are asked; the CSV reader, which takes any text, comes last.
std::vector<std::unique_ptr<StatementReader>> readers(const CsvOptions &csv)
{
    // Filled by push_back because a unique_ptr cannot be copied out of an initializer list.
    std::vector<std::unique_ptr<StatementReader>> list;
    list.push_back(std::make_unique<CamtReader>());
    list.push_back(std::make_unique<OfxReader>());
    list.push_back(std::make_unique<QifReader>());
    list.push_back(std::make_unique<CsvReader>(csv));
    return list;
}

QByteArray headOf(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("Il file \"%1\" non esiste.").arg(info.fileName());
        return {};
    }
    if (info.size() == 0) {
        *error = QStringLiteral("Il file \"%1\" è vuoto.").arg(info.fileName());
        return {};
    }
    // A file of exactly kMaxBytes still passes. The sizes shown are whole MB by integer division:
    // 157,286,400 bytes appear as 150.
    if (info.size() > StatementFiles::kMaxBytes) {
        *error = QStringLiteral("Il file \"%1\" è troppo grande (%2 MB): un estratto conto "
                                "può essere al massimo di %3 MB.")
                     .arg(info.fileName())
                     .arg(info.size() / (1024 * 1024))
                     .arg(StatementFiles::kMaxBytes / (1024 * 1024));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Impossibile leggere il file \"%1\": %2")
                     .arg(info.fileName(), file.errorString());
        return {};
    }
    // A shorter file gives just what it has. The readers judge by this piece alone, which may end
    // in the middle of a line or of a multi-byte character.
    return file.read(4096);
}

// What a file of no statement format looks like, for the user to find the right one.
QString whatItIs(const QByteArray &head)
{
    const QString download = QStringLiteral(": scaricare dalla banca l'estratto conto in uno di "
                                            "questi formati");
    if (head.startsWith("%PDF"))
        return QStringLiteral(": è un documento PDF") + download;
    // An .xlsx is itself a ZIP archive, so the first bytes cannot tell the two apart and the text
    // names both.
    if (head.startsWith("PK\x03\x04"))
        return QStringLiteral(": è un archivio compresso o un foglio di calcolo (.xlsx); un "
                              "foglio di calcolo va salvato come CSV");
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        return QStringLiteral(": è un foglio di calcolo (.xls), da salvare come CSV");
    if (head.trimmed().startsWith('<'))
        return QStringLiteral(": è un file XML o HTML di altro tipo") + download;
    // With nothing to add, the caller's sentence closes right after its list of formats.
    return QString();
}

const StatementReader *pick(const std::vector<std::unique_ptr<StatementReader>> &list,
                            const QString &path, QString *error)
{
    const QByteArray head = headOf(path, error);
    if (head.isEmpty())
        return nullptr;
    // The first reader to accept wins, so a reader that accepts widely must stand after the
    // stricter ones.
    for (const auto &reader : list)
        if (reader->recognises(head))
            return reader.get();
    *error = QStringLiteral("Il file \"%1\" non è un estratto conto in un formato "
                            "riconosciuto (CAMT.053, OFX, QIF o CSV)%2.")
                 .arg(QFileInfo(path).fileName(), whatItIs(head));
    return nullptr;
}

} // namespace

namespace StatementFiles {

QString detect(const QString &path, QString *error)
{
    // Default CSV options are enough here, since no movement is read.
    const auto list = readers(CsvOptions());
    const StatementReader *reader = pick(list, path, error);
    return reader ? reader->format() : QString();
}

StatementRead read(const QString &path, const CsvOptions &csv)
{
    const auto list = readers(csv);
    StatementRead r;
    const StatementReader *reader = pick(list, path, &r.error);
    if (!reader)
        return r;
    // Replaces the whole result, so from here `error` is the reader's own.
    r = reader->read(path);
    for (StatementMovement &m : r.movements)
        m.text = StatementText::fitWin1252(m.text, &m.replaced);
    return r;
}

} // namespace StatementFiles
