/*
 * Shows one journal row in a framed panel laid over the lower right corner of a grid. The
 * constructor builds the labels and leaves the panel hidden; showing it is up to its owner.
 * showEntry() fills the labels from a row and looks up in the archive the due date that the entry
 * pays, while showDocuments() fills the attachments on its own. placeOver() measures the texts as
 * they are, so it has to run after both and again whenever the texts or the grid change.
 */
#include "journal/entrydetails.h"

#include "duedatescore/duedatestore.h"
#include "formats/formats.h"
#include "paymentscore/duedatepayments.h"
#include "paymentscore/paymentstore.h"
#include "store/tdm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

// One flat list of the captions and values, row by row.
EntryDetails::EntryDetails(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("details"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("QFrame#details { background: #fbfbf4; border: 1px solid #8d97a8; }"));
    auto *g = new QGridLayout(this);
    g->setContentsMargins(10, 8, 10, 8);
    g->setVerticalSpacing(3);

    auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The text's advance, which can pass its drawn outline by a pixel.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(text) + 2);
        return l;
    };
    auto value = [this](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    m_detData = value(QStringLiteral("detData"));
    QFont bold = m_detData->font();
    bold.setBold(true);
    m_detData->setFont(bold);
    m_detControparte = value(QStringLiteral("detControparte"));
    m_detGruppo = value(QStringLiteral("detGruppo"));
    QFont boldItalic = bold;
    boldItalic.setItalic(true);
    m_detGruppo->setFont(boldItalic);
    m_detOperazione = new QPlainTextEdit(this);
    m_detOperazione->setObjectName(QStringLiteral("detOperazione"));
    m_detOperazione->setReadOnly(true);
    // Keeps a click or Tab from taking the keyboard focus into the panel.
    m_detOperazione->setFocusPolicy(Qt::NoFocus);
    const int line = m_detOperazione->fontMetrics().lineSpacing();
    // Starting limits only: placeOver() sets a fixed height, which replaces both.
    m_detOperazione->setMinimumHeight(line * 2 + 10);
    m_detOperazione->setMaximumHeight(line * 4 + 10);
    m_detDareC = value(QStringLiteral("detDareC"));
    m_detAvereC = value(QStringLiteral("detAvereC"));
    m_detFuoriCassa = value(QStringLiteral("detFuoriCassa"));
    m_detDareB = value(QStringLiteral("detDareB"));
    m_detAvereB = value(QStringLiteral("detAvereB"));
    m_detBanca = value(QStringLiteral("detBanca"));
    m_detAllegati = value(QStringLiteral("detAllegati"));
    m_detAllegati->hide();
    // An amount stays on one line: the panel is made wide enough for it.
    for (QLabel *l : {m_detDareC, m_detAvereC, m_detFuoriCassa, m_detDareB, m_detAvereB}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setWordWrap(false);
    }

    // Cash and bank side by side keep the panel low enough for the smallest window.
    g->addWidget(caption(QStringLiteral("DATA :")), 0, 0);
    g->addWidget(m_detData, 0, 1, 1, 3);
    g->addWidget(m_detControparte, 1, 0, 1, 4);
    g->addWidget(m_detGruppo, 2, 0, 1, 4);
    g->addWidget(m_detOperazione, 3, 0, 1, 4);
    g->addWidget(caption(QStringLiteral("CASSA USCITE :")), 4, 0);
    g->addWidget(m_detDareC, 4, 1);
    g->addWidget(caption(QStringLiteral("BANCA USCITE :")), 4, 2);
    g->addWidget(m_detDareB, 4, 3);
    g->addWidget(caption(QStringLiteral("CASSA  ENTRATE :")), 5, 0);
    g->addWidget(m_detAvereC, 5, 1);
    g->addWidget(caption(QStringLiteral("BANCA  ENTRATE :")), 5, 2);
    g->addWidget(m_detAvereB, 5, 3);
    g->addWidget(caption(QStringLiteral("FUORI CASSA :")), 6, 0);
    g->addWidget(m_detFuoriCassa, 6, 1);
    g->addWidget(m_detBanca, 7, 0, 1, 4);
    m_scadenzaCaption = caption(QStringLiteral("PAGA LA SCADENZA :"));
    m_detScadenza = value(QStringLiteral("detScadenza"));
    g->addWidget(m_scadenzaCaption, 8, 0);
    g->addWidget(m_detScadenza, 8, 1, 1, 3);
    g->addWidget(m_detAllegati, 9, 0, 1, 4);
    // A layout gives hidden widgets no room, so this row takes up space only while
    // showDueDatePaid() has something to show.
    m_scadenzaCaption->hide();
    m_detScadenza->hide();
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    hide();
}

void EntryDetails::placeOver(const QRect &grid, int scrollBarWidth)
{
    // For the width below, a layout minimum of 380 in a grid 1000 wide gives 430. In a grid 400
    // wide the limit of 360 wins, even if the captions need more.
    QLayout *l = layout();
    // Wide enough for its captions and amounts whole, as far as the grid allows.
    const int width = qMin(qMax(430, l->minimumSize().width()), grid.width() - 40);
    // The operation box as tall as its text, up to a few lines; beyond that it scrolls.
    const QFontMetrics fm = m_detOperazione->fontMetrics();
    // Room for the scroll bar is always taken off, so the text is measured at its narrowest. With
    // a width of 430 and a bar of 16: 430 - 10 - 10 - 16 - 14 = 380.
    const int textWidth = width - l->contentsMargins().left() - l->contentsMargins().right() -
                          m_detOperazione->verticalScrollBar()->sizeHint().width() - 14;
    // The floor of 50 keeps the wrapping width positive when the grid is very narrow.
    const int textHeight = fm.boundingRect(QRect(0, 0, qMax(textWidth, 50), 10000),
                                           Qt::TextWordWrap, m_detOperazione->toPlainText())
                               .height();
    // Must be set before the panel's height is asked for, since the layout adds it in. With a line
    // spacing of 16 the text gets from 32 to 128 pixels: one line makes a box of 42, three lines
    // (48) one of 58, twelve lines one of 138 that scrolls.
    m_detOperazione->setFixedHeight(qBound(fm.lineSpacing() * 2, textHeight, fm.lineSpacing() * 8) +
                                    10);
    // As tall as its texts need, but never past the grid: the operation box gives way.
    const int height =
        qMin(l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height(),
             grid.height() - 8);
    // The rectangle must be in the coordinates of the panel's parent, as setGeometry() takes them.
    // For a grid at 0,0 of 1000 x 600, a bar of 16 and a panel of 430 x 200, the corner is at 999
    // - 16 - 430 - 4 = 549 and 599 - 200 - 4 = 395. qMax keeps the panel from starting left of the
    // grid or above it.
    setGeometry(qMax(grid.left(), grid.right() - scrollBarWidth - width - 4),
                qMax(grid.top(), grid.bottom() - height - 4), width, height);
    raise();
}

// showEntry() leaves the attachments alone, so a change of row needs a call here too, with an
// empty list when there are none; otherwise the names of the previous row stay.
void EntryDetails::showDocuments(const QStringList &names)
{
    m_detAllegati->setText(names.isEmpty()
                               ? QString()
                               : QStringLiteral("ALLEGATI : ") + names.join(QStringLiteral(", ")));
    m_detAllegati->setVisible(!names.isEmpty());
}

void EntryDetails::showEntry(const std::optional<VTTotali::Row> &row)
{
    if (!row) {
        for (QLabel *l : {m_detData, m_detControparte, m_detGruppo, m_detDareC, m_detAvereC,
                          m_detFuoriCassa, m_detDareB, m_detAvereB, m_detBanca})
            l->clear();
        m_detOperazione->clear();
        // 0 stands for no entry and hides the due date's row without reading the archive.
        showDueDatePaid(0);
        return;
    }
    const VTTotali::Row &r = *row;
    m_detData->setText(Formats::date(r.Data));
    m_detControparte->setText(r.Controparte);
    m_detGruppo->setText(r.Gruppo);
    m_detOperazione->setPlainText(r.Operazione);
    m_detDareC->setText(Formats::money(r.DareC));
    m_detAvereC->setText(Formats::money(r.AvereC));
    m_detFuoriCassa->setText(Formats::money(r.FuoriCassa));
    m_detDareB->setText(Formats::money(r.DareB));
    m_detAvereB->setText(Formats::money(r.AvereB));
    m_detBanca->setText(r.Banca);
    showDueDatePaid(r.Id);
}

void EntryDetails::showDueDatePaid(int entry)
{
    QString paid;
    if (entry > 0 && DM)
        if (const std::optional<Payment> p = PaymentStore(*DM).ofEntry(entry)) {
            // A payment can outlive its due date. The name is then gone, so the text falls back on
            // the amount kept in the payment, as "eliminata (...)".
            const std::optional<DueDate> d = DueDateStore(*DM).load(p->dueDate);
            paid = d ? DueDatePayments::nameOf(*d)
                     : QStringLiteral("eliminata (%1)").arg(Formats::money(p->amount));
        }
    // Set in every case, so an entry that pays nothing clears the text left by the row before it.
    m_detScadenza->setText(paid);
    m_scadenzaCaption->setVisible(!paid.isEmpty());
    m_detScadenza->setVisible(!paid.isEmpty());
}
