#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

// What a document's bytes are, found from the bytes themselves (never from the
// name): a ".pdf" that is no PDF is a plain file.
enum class AttachmentKind { File, Pdf, Png, Jpeg, Tiff, Xml };

// Whose document it is: a journal entry (TPNOTA) or a due date (TSCADENZE).
enum class AttachmentOwner { Entry, DueDate };

// One document as TALLEGATI lists it, without its content (read on its own with
// AttachmentStore::content()).
struct Attachment
{
    int id = 0; // TALLEGATI.ID; 0 = not stored yet
    AttachmentOwner owner = AttachmentOwner::Entry;
    int ownerId = 0;                            // IDTABELLA
    QString name;                               // NOME, the file's name without its folder
    AttachmentKind kind = AttachmentKind::File; // TIPO
    qint64 size = 0;                            // DIMENSIONE, in bytes
    QString sha256;                             // IMPRONTA, hex
    QDateTime added;                            // DATA
};

// A document read from a file and checked, not yet stored: what an editor holds
// until its save writes it.
struct AttachmentFile
{
    QString name;
    QByteArray bytes;
    AttachmentKind kind = AttachmentKind::File;
    QString sha256;
};

Q_DECLARE_METATYPE(Attachment)
