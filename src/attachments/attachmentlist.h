#pragma once

#include "attachmentscore/attachment.h"

#include <QVector>
#include <QWidget>

class QLabel;
class QToolButton;
class QTreeWidget;
class RecordWrite;

// "Alle&gati", the documents of the entry or due date an editor shows: name, size and
// date added, with add (several files at once, or dropped onto the editor), open, save
// a copy and remove. What the user adds or removes is held until the editor saves:
// apply() writes it in the editor's own write, so that the owner and its documents are
// saved together or not at all, and a cancelled editor leaves them as they were.
class AttachmentList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentList)
public:
    // `ownerId` 0: an owner not stored yet, with no documents.
    AttachmentList(AttachmentOwner owner, int ownerId, QWidget *parent = nullptr);

    // Lets files dropped anywhere on `window` (the editor) be added.
    void acceptDropsOn(QWidget *window);

    // Adds the files, each read and checked now; a refused one is told with its reason
    // and the others are added. True when any was added.
    bool addFiles(const QStringList &paths);
    // The documents as the list shows them: stored ones not removed, then those added.
    QStringList names() const;
    bool hasChanges() const { return !m_added.isEmpty() || !m_removed.isEmpty(); }
    // Writes the additions and removals for the owner stored with `ownerId`, inside
    // `write`; throws (AttachmentRefusal, DbError) with nothing written of its own.
    void apply(RecordWrite &write, int ownerId);
    // After the owner's save committed: the list shows what the archive holds.
    void saved(int ownerId);

    QTreeWidget *view() const { return m_view; }
    QToolButton *addButton() const { return m_add; }
    QToolButton *openButton() const { return m_open; }
    QToolButton *saveCopyButton() const { return m_saveCopy; }
    QToolButton *removeButton() const { return m_remove; }

public slots:
    void addClicked();
    void openCurrent();
    void saveCopyOfCurrent();
    void removeCurrent();

signals:
    // The user added or removed a document: the editor has something to save.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row
    {
        Attachment stored; // id 0 for one added and not saved yet
        AttachmentFile added;
    };
    void reload();
    void show();
    const Row *current() const;
    QByteArray bytesOf(const Row &row) const;
    void updateButtons();
    // Past the settings' total of documents in the archive, the user is asked first.
    bool archiveMayGrow() const;

    AttachmentOwner m_owner;
    int m_ownerId;
    QVector<Row> m_rows;
    QVector<AttachmentFile> m_added;
    QVector<Attachment> m_removed;
    QLabel *m_caption;
    QTreeWidget *m_view;
    QToolButton *m_add;
    QToolButton *m_open;
    QToolButton *m_saveCopy;
    QToolButton *m_remove;
};
