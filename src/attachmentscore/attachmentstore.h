#pragma once

#include "attachmentscore/attachment.h"
#include "store/dberror.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVector>

class RecordWrite;
class TDM;
class Transaction;

// A document refused (too large, already attached, unreadable, a name the archive
// cannot keep, an entry in the closed period): the message says which and why.
class AttachmentRefusal : public DbError
{
public:
    using DbError::DbError;
};

// The one writer of TALLEGATI, the documents of journal entries and due dates. A
// document is added whole or not at all, at most the size the settings allow, once
// per owner (the same SHA-256 twice is refused); neither added to nor removed from an
// entry in the closed period. Listing reads no content: a document's bytes are read
// only by content(), one document at a time.
//
// Given a RecordWrite (the owner's own save), the store writes inside it, so that the
// owner and its documents are saved together; without, each call commits on its own
// in the owner's transaction.
class AttachmentStore final
{
public:
    explicit AttachmentStore(TDM &dm, RecordWrite *write = nullptr);

    // The owner's documents in the order added, without their content.
    QVector<Attachment> list(AttachmentOwner owner, int ownerId) const;
    // A document's bytes; throws DbError when the document is gone.
    QByteArray content(int id) const;

    // Stores the document for the owner; gives it back as stored, with its ID.
    Attachment add(AttachmentOwner owner, int ownerId, const AttachmentFile &file);
    void remove(const Attachment &attachment);

    // How many documents each owner dated from `from` to `to` has, for the marks of a
    // list: one grouped query, only owners with documents. For a long period (or an
    // invalid date: no bound) it may give owners outside the period too.
    QHash<int, int> counts(AttachmentOwner owner, const QDate &from = {},
                           const QDate &to = {}) const;
    // The names of the documents of each owner dated from `from` to `to`, in the order
    // added, for the reports and exports that name them; no content is read.
    QHash<int, QStringList> names(AttachmentOwner owner, const QDate &from = {},
                                  const QDate &to = {}) const;
    // The documents, without content, of the owners dated from `from` to `to` (an
    // invalid date: no bound), in the order added.
    QVector<Attachment> listIn(AttachmentOwner owner, const QDate &from, const QDate &to) const;
    // The bytes of all documents in the archive.
    qint64 archiveTotal() const;

    // Reads a file the user picked and checks it for the archive: present and
    // readable, within `limit` bytes, a name the archive can hold. Throws
    // AttachmentRefusal with the reason.
    static AttachmentFile readFile(const QString &path, qint64 limit);
    // The refusal for a document of `bytes` bytes over `limit`, empty within it.
    static QString sizeRefusal(const QString &name, qint64 bytes, qint64 limit);

    static QString tableOf(AttachmentOwner owner);

private:
    Transaction &readTransaction() const;
    Transaction &ownTransaction(AttachmentOwner owner) const;
    void refuseClosed(Transaction &tr, AttachmentOwner owner, int ownerId) const;

    TDM &m_dm;
    RecordWrite *m_write;
};
