#pragma once

#include "attachmentscore/attachment.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace AttachmentKinds {

// The kind of a document from its first bytes.
AttachmentKind sniff(const QByteArray &bytes);
// The word TALLEGATI.TIPO keeps ("PDF", "PNG", "JPEG", "TIFF", "XML", "FILE") and back
// (an unknown word reads as a plain file).
QString word(AttachmentKind kind);
AttachmentKind fromWord(const QString &word);
// What the lists show ("PDF", "Immagine PNG", …, "File").
QString label(AttachmentKind kind);

// An XML document laid out one element a line, indented, for reading; nullopt when
// the bytes are not well-formed XML or bring a DTD (which could expand without end).
std::optional<QString> readableXml(const QByteArray &bytes);

// "12 byte", "3,4 KB", "1,2 MB": a size as the lists show it.
QString sizeText(qint64 bytes);

} // namespace AttachmentKinds
