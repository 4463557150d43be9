/*
 * Shows the documents attached to one record and holds the user's changes in memory until the
 * record is saved. A row is either stored, with a nonzero id, or new, with id 0 and its bytes kept
 * in the row. Adding puts a file both in the rows and in m_added; removing a stored row moves it
 * to m_removed, while removing a new one just forgets it. The caller writes both lists with
 * apply() inside its own record write, then calls saved() to empty them and read the rows again.
 */
#include "attachments/attachmentlist.h"

#include "attachments/attachmentviewer.h"
#include "attachmentscore/attachmentkind.h"
#include "attachmentscore/attachmentstore.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/userdialogs.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Keeps the local files of a drop and leaves out other URLs, such as web links. Null data or data
// without URLs gives an empty list, which the event filter takes as "not for us".
QStringList localFiles(const QMimeData *data)
{
    QStringList out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            out << url.toLocalFile();
    return out;
}

QToolButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

AttachmentList::AttachmentList(AttachmentOwner owner, int ownerId, QWidget *parent)
    : QWidget(parent), m_owner(owner), m_ownerId(ownerId)
{
    setObjectName(QStringLiteral("Allegati"));
    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("LVAllegati"));
    m_view->setHeaderLabels(
        {QStringLiteral("Nome"), QStringLiteral("Dimensione"), QStringLiteral("Aggiunto il")});
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_view->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_view->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_view->setMinimumHeight(m_view->fontMetrics().lineSpacing() * 5);
    m_view->installEventFilter(this);
    m_caption = new QLabel(QStringLiteral("Alle&gati"), this);
    m_caption->setBuddy(m_view);

    m_add = button(QStringLiteral("Aggiungi…"), QStringLiteral("BAggiungiAllegato"), this);
    m_open = button(QStringLiteral("Apri"), QStringLiteral("BApriAllegato"), this);
    m_saveCopy = button(QStringLiteral("Salva copia…"), QStringLiteral("BSalvaAllegato"), this);
    m_remove = button(QStringLiteral("Rimuovi"), QStringLiteral("BRimuoviAllegato"), this);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_caption);
    buttons->addStretch();
    for (QToolButton *b : {m_add, m_open, m_saveCopy, m_remove})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_view);

    connect(m_add, &QToolButton::clicked, this, &AttachmentList::addClicked);
    connect(m_open, &QToolButton::clicked, this, &AttachmentList::openCurrent);
    connect(m_saveCopy, &QToolButton::clicked, this, &AttachmentList::saveCopyOfCurrent);
    connect(m_remove, &QToolButton::clicked, this, &AttachmentList::removeCurrent);
    connect(m_view, &QTreeWidget::itemActivated, this, &AttachmentList::openCurrent);
    connect(m_view, &QTreeWidget::currentItemChanged, this, &AttachmentList::updateButtons);
    // For a record without an id yet (0) this reads nothing from the store, but it still sets the
    // buttons to match the empty list.
    reload();
}

// The event filter then handles files dropped on that window as if they were dropped on the list.
void AttachmentList::acceptDropsOn(QWidget *window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

// Builds the rows from the store alone. Files waiting in m_added are not put back, so saved()
// empties the pending lists before calling this.
void AttachmentList::reload()
{
    m_rows.clear();
    if (m_ownerId != 0)
        for (const Attachment &a : AttachmentStore(*DM).list(m_owner, m_ownerId))
            m_rows.push_back({a, {}});
    show();
}

// Rebuilds the view from m_rows, item for row in the same order, which lets the other methods use
// a view row as an index into m_rows. It hides QWidget::show(), so calls inside this class refresh
// the list and do not change the widget's visibility.
void AttachmentList::show()
{
    // Read before clear(), which loses the current row.
    const int at = m_view->currentIndex().row();
    m_view->clear();
    for (const Row &r : m_rows) {
        const bool isNew = r.stored.id == 0;
        auto *item = new QTreeWidgetItem(m_view);
        item->setText(0, isNew ? r.added.name : r.stored.name);
        item->setText(1, AttachmentKinds::sizeText(isNew ? r.added.bytes.size() : r.stored.size));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // One not saved yet says so in place of its date.
        item->setText(2, isNew ? QStringLiteral("da salvare")
                               : r.stored.added.toString(QStringLiteral("dd/MM/yyyy")));
        item->setToolTip(0, AttachmentKinds::label(isNew ? r.added.kind : r.stored.kind));
    }
    // Keeps the selection near where it was: with three rows and the last one (2) removed, 2 is
    // clamped to 1. With no current row, -1 becomes 0. The empty case must be kept out, since
    // std::clamp is undefined when the upper bound, here -1, is below the lower.
    if (!m_rows.isEmpty())
        m_view->setCurrentItem(m_view->topLevelItem(std::clamp(at, 0, int(m_rows.size()) - 1)));
    updateButtons();
}

void AttachmentList::updateButtons()
{
    const bool any = current() != nullptr;
    m_open->setEnabled(any);
    m_saveCopy->setEnabled(any);
    m_remove->setEnabled(any);
}

// The pointer leads into m_rows and holds only until the rows change; null means that no row is
// current.
const AttachmentList::Row *AttachmentList::current() const
{
    const int row = m_view->currentIndex().row();
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

QStringList AttachmentList::names() const
{
    QStringList out;
    for (const Row &r : m_rows)
        out << (r.stored.id == 0 ? r.added.name : r.stored.name);
    return out;
}

// Takes the files that pass and gathers the refusals of the others into one message at the end.
// Returns true only if at least one new row stayed in the list.
bool AttachmentList::addFiles(const QStringList &paths)
{
    const qint64 limit = DM->settings().attachmentLimitBytes();
    QStringList refusals;
    bool added = false;
    int newOnes = 0;
    for (const QString &path : paths) {
        // The try is inside the loop so that one refused file does not stop those after it.
        try {
            const AttachmentFile file = AttachmentStore::readFile(path, limit);
            bool twice = false;
            // Compares content, not names: a renamed copy is refused, while another document of
            // the same name is accepted. Rows added earlier in this loop count too, so the same
            // file given twice yields one row and one refusal.
            for (const Row &r : m_rows)
                if ((r.stored.id == 0 ? r.added.sha256 : r.stored.sha256) == file.sha256) {
                    refusals << QStringLiteral("Il documento \"%1\" è già allegato: ha lo stesso "
                                               "contenuto di \"%2\".")
                                    .arg(file.name,
                                         r.stored.id == 0 ? r.added.name : r.stored.name);
                    twice = true;
                    break;
                }
            if (twice)
                continue;
            m_added << file;
            m_rows.push_back({Attachment(), file});
            added = true;
            ++newOnes;
        } catch (const AttachmentRefusal &e) {
            refusals << e.message();
        }
    }
    // Asked once for the whole batch, and after the loop, because archiveMayGrow() sums m_added.
    // The new files are the last newOnes entries of both lists, so cutting both tails undoes
    // exactly this batch.
    if (added && !archiveMayGrow()) {
        // Taken back: the user would rather not let the archive grow so far.
        m_added.resize(m_added.size() - newOnes);
        m_rows.resize(m_rows.size() - newOnes);
        added = false;
    }
    if (added) {
        show();
        m_view->setCurrentItem(m_view->topLevelItem(int(m_rows.size()) - 1));
        emit changed();
    }
    if (!refusals.isEmpty())
        DM->Notifica(refusals.join(QLatin1Char('\n')));
    return added;
}

// Adds the size of all files waiting to be saved to the archive's total. A total equal to the
// warning level passes without a question; beyond it the user decides.
bool AttachmentList::archiveMayGrow() const
{
    const qint64 warning = DM->settings().attachmentArchiveWarningBytes();
    qint64 pending = 0;
    for (const AttachmentFile &f : m_added)
        pending += f.bytes.size();
    const qint64 total = AttachmentStore(*DM).archiveTotal() + pending;
    if (total <= warning)
        return true;
    return DM->Conferma(
        QStringLiteral("I documenti dell'archivio arriveranno a %1, oltre i %2 "
                       "indicati nelle impostazioni: l'archivio, le sue copie e "
                       "i salvataggi cresceranno di conseguenza. Allegare "
                       "comunque?")
            .arg(AttachmentKinds::sizeText(total), AttachmentKinds::sizeText(warning)));
}

void AttachmentList::addClicked()
{
    const QStringList paths = DM->dialogs().openFileNames(
        QStringLiteral("Allega documenti"), QString(),
        QStringLiteral("Documenti (*.pdf *.png *.jpg *.jpeg *.tif *.tiff *.xml *.p7m);;"
                       "Tutti i file (*)"));
    if (!paths.isEmpty())
        addFiles(paths);
}

// A new row has its bytes in memory; a stored one is read from the database on demand, which is
// why the callers catch DbError.
QByteArray AttachmentList::bytesOf(const Row &row) const
{
    return row.stored.id == 0 ? row.added.bytes : AttachmentStore(*DM).content(row.stored.id);
}

void AttachmentList::openCurrent()
{
    const Row *r = current();
    if (!r)
        return;
    const QString name = r->stored.id == 0 ? r->added.name : r->stored.name;
    QByteArray bytes;
    try {
        bytes = bytesOf(*r);
    } catch (const DbError &e) {
        DM->Notifica(e.message());
        return;
    }
    AttachmentViewer::openDocument(name, bytes, window());
}

void AttachmentList::saveCopyOfCurrent()
{
    const Row *r = current();
    if (!r)
        return;
    QByteArray bytes;
    try {
        bytes = bytesOf(*r);
    } catch (const DbError &e) {
        DM->Notifica(e.message());
        return;
    }
    AttachmentViewer::saveCopy(r->stored.id == 0 ? r->added.name : r->stored.name, bytes);
}

void AttachmentList::removeCurrent()
{
    const int row = m_view->currentIndex().row();
    if (row < 0 || row >= m_rows.size())
        return;
    // A copy, because the row is still needed after the question and its entry in m_rows is
    // removed below.
    const Row r = m_rows[row];
    const QString name = r.stored.id == 0 ? r.added.name : r.stored.name;
    if (!DM->Conferma(QStringLiteral("Rimuovere il documento \"%1\"?").arg(name)))
        return;
    if (r.stored.id == 0) {
        // The hash identifies the entry, since addFiles() lets no two rows have the same content.
        for (int i = 0; i < m_added.size(); ++i)
            if (m_added[i].sha256 == r.added.sha256) {
                m_added.remove(i);
                break;
            }
    } else {
        m_removed << r.stored;
    }
    m_rows.remove(row);
    show();
    emit changed();
}

// Takes the owner's id as a parameter because a new record had none when the list was built. The
// pending lists are left as they are, so they survive a write that fails; saved() clears them.
void AttachmentList::apply(RecordWrite &write, int ownerId)
{
    AttachmentStore store(*DM, &write);
    // Removals go first: a document removed and then attached again is in both lists, and its old
    // copy goes before the new one is added.
    for (const Attachment &a : m_removed)
        store.remove(a);
    for (const AttachmentFile &f : m_added)
        store.add(m_owner, ownerId, f);
}

void AttachmentList::saved(int ownerId)
{
    m_ownerId = ownerId;
    m_added.clear();
    m_removed.clear();
    reload();
}

// Serves both the list and any window given to acceptDropsOn(). Returning true keeps the event
// from the watched widget.
bool AttachmentList::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *e = static_cast<QDragEnterEvent *>(event);
        // The drag must be accepted here, or Qt sends no Drop event for it.
        if (!localFiles(e->mimeData()).isEmpty()) {
            e->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        const QStringList files = localFiles(e->mimeData());
        if (!files.isEmpty()) {
            e->acceptProposedAction();
            addFiles(files);
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        // Only in the list: in the rest of a watched window, Delete keeps its usual meaning, such
        // as erasing text.
        if (watched == m_view && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            removeCurrent();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
