#include "journal/tfelencopnota.h"

#include "attachmentscore/attachmentstore.h"
#include "formats/formats.h"
#include "forms/navigator.h"
#include "journal/closedperiodbar.h"
#include "journal/entrydetails.h"
#include "journal/journalreport.h"
#include "journal/registerfilterbar.h"
#include "journal/registergridmodel.h"
#include "journal/registerstrips.h"
#include "journal/tfimportaestratto.h"
#include "journal/tfmail.h"
#include "journal/tfpnota.h"
#include "journalcore/closedperiod.h"
#include "journalcore/journalstore.h"
#include "paymentscore/duedatepayments.h"
#include "paymentscore/paymentstore.h"
#include "reports/reportpreview.h"
#include "reports/spreadsheetwriter.h"
#include "store/dberror.h"
#include "store/namelists.h"
#include "store/recordchanges.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "store/userdialogs.h"
#include "widgets/archivechanges.h"
#include "widgets/buttonrow.h"
#include "widgets/columnstrip.h"
#include "widgets/datebox.h"
#include "widgets/gridfind.h"
#include "widgets/gridkeys.h"
#include "widgets/screenfit.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>

TFElencoPNota::TFElencoPNota(QWidget *parent)
    : QDialog(parent), m_register(new JournalRegister(*DM, this)),
      m_model(new RegisterGridModel(*m_register, this))
{
    setWindowTitle(QStringLiteral("Elenco Movimenti"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(830, 480);
    // An entry that paid a due date gives it back as open, in the deletion's write.
    m_register->addDeleteStep([](RecordWrite &write, const JournalEntry &removed) {
        DueDatePayments(*DM, write).entryRemoved(removed.id);
    });
    fitToScreen(this, {1000, 620});

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(6);
    m_filterBar = new RegisterFilterBar(this);
    outer->addWidget(m_filterBar);
    outer->addSpacing(4);
    buildGrid(); // before the strips, which follow its columns
    m_strips = new RegisterStrips(m_grid, this);
    outer->addWidget(m_strips->above());
    outer->addWidget(m_grid, 1);
    outer->addWidget(m_strips->below());
    // Eight captions whole do not fit the narrowest window on one line: the right
    // group then takes a second one.
    auto *buttons = new ButtonRow(this);
    buttons->setObjectName(QStringLiteral("buttonRow"));
    buildButtons(buttons);
    // The closing date and the history of entries, with their windows.
    outer->addWidget(new ClosedPeriodBar(
        m_grid,
        {[this] { return currentRow() < 0 ? -1 : m_register->rowSet().id(currentRow()); },
         [this] {
             return std::pair(m_register->filter().periodStart, m_register->filter().periodEnd);
         },
         [this] { refresh(); }, [this](const std::function<void()> &work) { runOver(work); }},
        this));
    outer->addWidget(buttons);

    m_details = new EntryDetails(this);
    followDocuments();
    connectFilterBar();
    m_filterBar->reloadLists();
    m_strips->show(*m_register);
    fitColumns();
    // A window opened from here works on the journal view: the others' changes wait.
    m_follower = followArchiveChanges(
        this, DM->Events, {QStringLiteral("TPNOTA"), QStringLiteral("TALLEGATI")},
        [this] { followOthers(); }, [this] { return m_shown && !m_register->isHeld(); });
}

TFElencoPNota::Place TFElencoPNota::place() const
{
    const VTTotali &rows = m_register->rowSet();
    const int row = currentRow();
    const int top = m_grid->rowAt(0);
    return {row, row >= 0 ? rows.row(row).Id : -1,
            top >= 0 && top < rows.size() ? rows.row(top).Id : -1};
}

void TFElencoPNota::restore(const Place &place)
{
    // By entry, not by row number: rows added or deleted above move neither the
    // current entry nor the one at the top of the grid.
    const int at = m_register->rowOf(place.currentId);
    setCurrentRow(at >= 0 ? at : qMin(place.row, m_register->rowSet().size() - 1));
    const int top = m_register->rowOf(place.topId);
    if (top >= 0)
        m_grid->scrollTo(m_model->index(top, VTTotali::ColData), QAbstractItemView::PositionAtTop);
    const int current = currentRow();
    if (current >= 0)
        m_grid->scrollTo(m_model->index(current, VTTotali::ColData));
}

void TFElencoPNota::followOthers()
{
    const Place before = place();
    readDocumentMarks(); // another program's documents come with its entries
    refresh();
    restore(before);
    // The rows replaced under a busy office's load would otherwise stay with the
    // process, each refresh's in new places: hundreds of megabytes over a whole journal.
    malloc_trim(0);
}

TFElencoPNota::~TFElencoPNota()
{
    // The filter's boxes lose the focus while the window's children are destroyed,
    // after the window's own members: what they signal then must not reach it.
    m_filterBar->disconnect(this);
}

void TFElencoPNota::buildGrid()
{
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("registerGrid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    letTabLeave(m_grid);
    m_grid->setWordWrap(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_grid->horizontalHeader()->hide();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView *h = m_grid->horizontalHeader();
    h->setMinimumSectionSize(20);
    for (int c = 0; c < VTTotali::ColumnCount; ++c)
        h->setSectionResizeMode(c, c == VTTotali::ColOperazioneControparte ? QHeaderView::Stretch
                                                                           : QHeaderView::Fixed);
    connect(m_grid, &QTableView::doubleClicked, this, &TFElencoPNota::BModificaClick);
    m_grid->installEventFilter(this);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showDetails(current.row()); });

    // The grid's find; Ctrl+F opens it from anywhere in the window.
    m_find = new GridFind(*m_grid);
    connect(m_find, &GridFind::rowFound, this, &TFElencoPNota::showDetails);
    auto *findAction = new QAction(QStringLiteral("Trova"), this);
    findAction->setShortcuts({QKeySequence::Find});
    connect(findAction, &QAction::triggered, m_find, &GridFind::open);
    addAction(findAction);
}

QPushButton *TFElencoPNota::addButton(const QString &caption, const QString &name,
                                      void (TFElencoPNota::*click)())
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Enter belongs to the grid ("&Modifica"), never to a default button.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, click);
    return b;
}

void TFElencoPNota::buildButtons(ButtonRow *row)
{
    m_BNuovo = addButton(QStringLiteral("&Nuovo Movimento"), QStringLiteral("BNuovo"),
                         &TFElencoPNota::BNuovoClick);
    m_BModifica = addButton(QStringLiteral("&Modifica"), QStringLiteral("BModifica"),
                            &TFElencoPNota::BModificaClick);
    m_BElimina = addButton(QStringLiteral("&Elimina"), QStringLiteral("BElimina"),
                           &TFElencoPNota::BEliminaClick);
    // I, C and T are taken ("&Invia al Consulente", "&Chiusura periodo", "S&torico").
    m_BImportaEstratto =
        addButton(QStringLiteral("Im&porta Estratto Conto"), QStringLiteral("BImportaEstratto"),
                  &TFElencoPNota::BImportaEstrattoClick);
    for (QPushButton *b : {m_BNuovo, m_BModifica, m_BElimina, m_BImportaEstratto})
        row->addLeft(b);
    m_BRiepilogo = addButton(QStringLiteral("&Riepilogo"), QStringLiteral("BRiepilogo"),
                             &TFElencoPNota::BRiepilogoClick);
    m_BStampa = addButton(QStringLiteral("&Stampa"), QStringLiteral("BStampa"),
                          &TFElencoPNota::BStampaClick);
    m_BInvia = addButton(QStringLiteral("&Invia al Consulente"), QStringLiteral("BInvia"),
                         &TFElencoPNota::BInviaClick);
    m_BEsporta = addButton(QStringLiteral("&Esporta in XLS"), QStringLiteral("BEsporta"),
                           &TFElencoPNota::BEsportaClick);
    for (QPushButton *b : {m_BRiepilogo, m_BStampa, m_BInvia, m_BEsporta})
        row->addRight(b);
}

void TFElencoPNota::connectFilterBar()
{
    connect(m_filterBar, &RegisterFilterBar::changed, this, &TFElencoPNota::onPeriodChanged);
    connect(m_filterBar, &RegisterFilterBar::textsLeft, this, &TFElencoPNota::applyTextsIfChanged);
    connect(m_filterBar, &RegisterFilterBar::dateLeft, this, &TFElencoPNota::onDateLeft);
    connect(m_filterBar->detailsButton(), &QPushButton::clicked, this,
            &TFElencoPNota::BDettagliClick);
}

void TFElencoPNota::fitColumns()
{
    m_minimumGridWidth = m_strips->fitColumns(m_register->rowSet());
    fitWindowWidth();
}

void TFElencoPNota::fitWindowWidth()
{
    if (!isVisible())
        return;           // before the first showing the grid has no width to measure by
    layout()->activate(); // the grid's width as it stands now, not before a resize
    // Where the operation column would be narrower than its texts, the window grows
    // (as far as the screen allows; beyond that the strips elide with a tool tip).
    const int around = width() - m_grid->viewport()->width();
    const int room = roomOnScreen(this).width();
    const int least = std::min(830, room); // a screen narrower than the design
    const int wanted = std::clamp(around + m_minimumGridWidth, least, std::max(least, room));
    if (minimumWidth() != wanted)
        setMinimumWidth(wanted);
    if (width() < wanted && !isMaximized())
        resize(wanted, height());
}

void TFElencoPNota::refresh()
{
    if (!m_shown || m_register->isHeld())
        return;
    const RegisterFilter f = m_filterBar->takeFilter();
    if (!f.periodStart.isValid() || !f.periodEnd.isValid()) {
        DM->Notifica(QStringLiteral("Attenzione, non è stato specificato il periodo: indicare "
                                    "le date \"Dal :\" e \"Al :\"."));
        m_filterBar->missingDateBox(f)->setFocus();
        return;
    }
    try {
        m_register->refresh(f);
    } catch (...) {
        // The boxes go back to what the list shows, without a refresh of their own.
        if (m_register->hasShown())
            m_filterBar->showFilter(m_register->filter(), m_shownMonth, m_shownYear);
        throw;
    }
    m_shownMonth = m_filterBar->month();
    m_shownYear = m_filterBar->year();
    showRegister();
    setCurrentRow(m_register->rowSet().size() - 1);
}

void TFElencoPNota::showRegister()
{
    m_strips->show(*m_register);
    fitColumns();
}

void TFElencoPNota::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A whole journal read into the view and the row set is hundreds of megabytes:
    // given back when the window closes, read again should it be shown again.
    if (!event->spontaneous() && m_shown)
        m_register->release();
}

void TFElencoPNota::setCurrentRow(int row)
{
    if (row < 0 || row >= m_register->rowSet().size()) {
        showDetails(-1);
        return;
    }
    const QModelIndex index = m_model->index(row, VTTotali::ColData);
    m_grid->setCurrentIndex(index);
    m_grid->scrollTo(index);
    showDetails(row);
}

int TFElencoPNota::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() && i.row() < m_register->rowSet().size() ? i.row() : -1;
}

void TFElencoPNota::followDocuments()
{
    readDocumentMarks();
    connect(DM->Changes, &RecordChanges::changed, this, [this](const RecordChange &c) {
        if (c.table == QLatin1String("TALLEGATI"))
            readDocumentMarks();
    });
}

void TFElencoPNota::readDocumentMarks()
{
    // Which entries have documents, all of them in one grouped read of the documents'
    // small rows (never their content), kept until a document changes: changing the
    // period then reads nothing more.
    m_model->setDocumentCounts(AttachmentStore(*DM).counts(AttachmentOwner::Entry));
    showDetails(currentRow());
}

void TFElencoPNota::showDetails(int row)
{
    const VTTotali &rows = m_register->rowSet();
    m_details->showEntry(row >= 0 && row < rows.size() ? std::optional(rows.row(row))
                                                       : std::nullopt);
    const int id = row >= 0 && row < rows.size() ? rows.id(row) : 0;
    QStringList documents;
    if (m_model->documentCount(id) > 0)
        for (const Attachment &a : AttachmentStore(*DM).list(AttachmentOwner::Entry, id))
            documents << a.name;
    m_details->showDocuments(documents);
    if (m_details->isVisible())
        placeDetails();
}

void TFElencoPNota::placeDetails()
{
    m_details->placeOver(m_grid->geometry(), m_grid->verticalScrollBar()->width());
}

void TFElencoPNota::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_details->isVisible())
        placeDetails();
}

void TFElencoPNota::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown) {
        if (m_register->isReleased())
            refresh();
        return;
    }
    m_filterBar->startOnToday();
    m_shown = true;
    refresh();
    fitWindowWidth();
    m_grid->setFocus();
}

void TFElencoPNota::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The name lists follow this program's own changes, and on a server archive the
    // others' changes of contacts; banks and categories others changed are read
    // again when the register is active again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, [this] {
            DM->Names->forgetUnannounced();
            m_filterBar->reloadLists();
        });
}

bool TFElencoPNota::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            BModificaClick();
            return true;
        }
        // "&Elimina" shares its Alt letter with "&Esporta in XLS": Delete asks too.
        if (key->key() == Qt::Key_Delete &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            BEliminaClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFElencoPNota::applyTextsIfChanged()
{
    // A filter box also loses the focus to a window opened from here (the editor, the
    // deletion question, a report) when a short-cut opened it; the register is held
    // then, and the texts apply once the step is over.
    if (m_shown && !m_register->isHeld() &&
        !m_filterBar->filter().sameMembers(m_register->filter()))
        refresh();
}

void TFElencoPNota::onPeriodChanged(bool periodEnd)
{
    if (!periodEnd) {
        refresh();
        return;
    }
    try {
        refresh();
    } catch (const DbError &) {
        // After a change of the period's end a failed refresh leaves the list as it was.
    }
}

void TFElencoPNota::onDateLeft(DateBox *box)
{
    if (m_register->isHeld())
        return; // the focus went to a window opened from here, not to another box
    // A complete but impossible date (31/02) would otherwise be silently ignored.
    if (!box->hasDate() && !box->text().remove(QLatin1Char('/')).trimmed().isEmpty()) {
        DM->Notifica(QStringLiteral("Attenzione, la data \"%1\" non è valida!").arg(box->text()));
        box->setFocus();
    }
}

void TFElencoPNota::BDettagliClick()
{
    QPushButton *b = m_filterBar->detailsButton();
    if (m_details->isHidden()) {
        placeDetails();
        m_details->show();
        m_details->raise();
        b->setText(QStringLiteral("Nascondi Dettagli"));
    } else {
        m_details->hide();
        b->setText(QStringLiteral("Visualizza Dettagli"));
    }
    m_grid->setFocus();
}

qint64 TFElencoPNota::openEditor(const JournalEntry &entry)
{
    if (m_details->isVisible())
        BDettagliClick();
    qint64 saved = 0;
    {
        const JournalRegister::Hold hold = m_register->hold();
        TFPNota editor(entry, this);
        for (const EntryStep &step : m_register->saveSteps())
            editor.addSaveStep(step);
        // A changed entry that pays a due date pays what it now says.
        if (entry.id != 0)
            editor.addSaveStep([](RecordWrite &write, const JournalEntry &stored) {
                DueDatePayments(*DM, write).entryChanged(stored);
            });
        editor.exec();
        saved = editor.saved().id;
    }
    if (saved != 0)
        m_register->placeEntry(saved);
    return saved;
}

void TFElencoPNota::runOver(const std::function<void()> &work)
{
    {
        const JournalRegister::Hold hold = m_register->hold();
        work();
    }
    applyTextsIfChanged(); // a text typed before the window opened
}

void TFElencoPNota::BNuovoClick()
{
    openEditor(JournalEntry());
    refresh();
    m_grid->setFocus();
}

void TFElencoPNota::BModificaClick()
{
    const int row = currentRow();
    if (row < 0 || ClosedPeriod(*DM).refuses(m_register->rowSet().date(row)))
        return;
    const Place before = place();
    // The entry as the archive holds it, by its ID; one another user has deleted
    // meanwhile opens no editor, and the register shows the journal as it is.
    const std::optional<JournalEntry> entry =
        JournalStore(*DM).load(m_register->rowSet().row(row).Id);
    if (!entry) {
        m_register->journalBalances().dropCache(); // another program wrote the journal
        refresh();
        restore(before);
        return;
    }
    openEditor(*entry);
    refresh();
    restore(before);
    m_grid->setFocus();
}

void TFElencoPNota::BEliminaClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const VTTotali::Row entry = m_register->rowSet().row(row);
    if (ClosedPeriod(*DM).refuses(entry.Data) || m_register->rowOf(entry.Id) < 0)
        return;
    if (m_details->isVisible())
        BDettagliClick();
    bool confirmed = false;
    {
        const JournalRegister::Hold hold = m_register->hold();
        confirmed = DM->Conferma(QStringLiteral("Eliminare \"") + entry.Operazione +
                                 QStringLiteral("\" ?"));
        // An entry that paid a due date gives it back as open: said before it goes.
        if (confirmed && PaymentStore(*DM).ofEntry(entry.Id))
            confirmed = DM->Conferma(QStringLiteral("Il movimento paga una scadenza, che tornerà "
                                                    "da pagare. Eliminare il movimento?"));
    }
    // The row that takes the deleted one's place (the last row when it was the last)
    // becomes current, so that the next "&Elimina" has a row to act on.
    const auto showAfterDelete = [this, row] {
        showRegister();
        setCurrentRow(qMin(row, m_register->rowSet().size() - 1));
    };
    try {
        if (confirmed && m_register->removeEntry(entry.Id)) {
            showAfterDelete();
            return;
        }
    } catch (const RowConflictError &e) {
        showAfterDelete(); // deleted or changed by another user: as the journal is now
        DM->Notifica(e.message());
        return;
    }
    applyTextsIfChanged(); // a text typed before the question
}

JournalReport TFElencoPNota::report() const
{
    const RegisterFilterBar::Texts t = m_filterBar->texts();
    return JournalReport(m_register->snapshot(), {t.month, t.year, t.from, t.to});
}

void TFElencoPNota::BRiepilogoClick()
{
    // The statistics open on the current year, whatever year the register shows.
    runOver([this] { openScreen(Screen::Statistics, this); });
}

void TFElencoPNota::BStampaClick()
{
    runOver([this] {
        const JournalReport r = report();
        if (r.state().rows.isEmpty())
            return; // nothing to print
        ReportPreview preview(r.journal(), DM->dialogs(), this);
        preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
        preview.exec();
    });
}

void TFElencoPNota::BInviaClick()
{
    runOver([this] {
        // The report of the register as it stood when the window opened: the register
        // cannot refresh while the mail window is open over it.
        const JournalReport r = report();
        TFMail window(r.pdfWriter(), r.pdfFileName(), this);
        window.setDocuments(r.documentsSent()); // offered as one zip
        window.exec();
    });
}

void TFElencoPNota::BEsportaClick()
{
    runOver([this] {
        const JournalReport r = report();
        // A bare name: the picker proposes it in the last folder used, or the documents.
        const QString chosen = DM->dialogs().saveFileName(
            QStringLiteral("Esporta in XLS"), r.fileBaseName(), QStringLiteral("XLS (*.XLS)"));
        if (chosen.isEmpty())
            return;
        // Always appended: a name typed with ".xls" gets it twice, as the user typed it.
        const QString path = chosen + QStringLiteral(".xls");
        const ExportResult result = SpreadsheetWriter::write(*r.spreadsheet(), path, this);
        if (result.ok)
            DM->dialogs().tellFileSaved(QStringLiteral("Esporta in XLS"), path);
        else if (!result.cancelled)
            DM->dialogs().error(QStringLiteral("Errore"), result.message);
    });
}

void TFElencoPNota::BImportaEstrattoClick()
{
    runOver([this] {
        TFImportaEstratto window(this);
        window.exec();
    });
    refresh();
    m_filterBar->reloadLists();
}

QString TFElencoPNota::openingCashText() const
{
    return m_strips->openingCashText();
}

QString TFElencoPNota::openingBankText() const
{
    return m_strips->openingBankText();
}

QString TFElencoPNota::openingOffCashText() const
{
    return m_strips->openingOffCashText();
}

QString TFElencoPNota::totalBalanceText() const
{
    return m_strips->totalBalanceText();
}

QString TFElencoPNota::monthText() const
{
    return m_filterBar->texts().month;
}

QString TFElencoPNota::yearText() const
{
    return m_filterBar->texts().year;
}

QString TFElencoPNota::fromText() const
{
    return m_filterBar->texts().from;
}

QString TFElencoPNota::toText() const
{
    return m_filterBar->texts().to;
}
