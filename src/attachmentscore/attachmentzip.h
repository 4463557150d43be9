#pragma once

#include "attachmentscore/attachment.h"

#include <QString>
#include <QVector>

class TDM;

// One zip file of documents, for the mail to the accountant: each document under
// "Movimento <ID> - <name>" (a number added when two would meet), its content read
// from the archive as the zip is written, one document at a time.
namespace AttachmentZip {

// The bytes the documents hold, what the zip will be near (documents are mostly
// compressed already).
qint64 contentBytes(const QVector<Attachment> &documents);
// Writes the zip to `path`; returns the error text, empty on success (then the file
// is whole; on failure none is left).
QString write(TDM &dm, const QVector<Attachment> &documents, const QString &path);
// The names the documents take in the zip, in their order.
QStringList memberNames(const QVector<Attachment> &documents);

} // namespace AttachmentZip
