/*
 * Shows an attached document in a dialog, or hands it to the desktop when its bytes are of no kind
 * the dialog can draw. The constructor builds the stacked pages and the buttons, sniffs the bytes
 * and lets one show method fill the matching page; a document that fails to load ends on the
 * message page instead. Paging, zoom and the page label depend on m_pdfView, which is set once a
 * PDF has loaded, so they do nothing for the other kinds. openDocument() is the way in that
 * chooses between window and desktop, and saveCopy() works on a name and bytes without needing a
 * window.
 */
#include "attachments/attachmentviewer.h"

#include "attachmentscore/attachmentkind.h"
#include "einvoices/fatturapareader.h"
#include "einvoices/invoicehtml.h"
#include "store/safewrite.h"
#include "store/tdm.h"
#include "store/userdialogs.h"

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Zoom moves by a factor, not by an amount: from 1.0 the steps in are 1.25, 1.5625 and so on, and
// the tenth (about 9.3) is held at 8.0. Going out gives 0.8, 0.64 and so on, and the seventh step
// (about 0.21) is held at 0.25.
constexpr double kZoomStep = 1.25;
constexpr double kZoomMin = 0.25;
constexpr double kZoomMax = 8.0;

// A document's name as a file name of this machine: a name written by another
// program may carry folders, which must not lead the copy anywhere else.
QString plainName(const QString &name)
{
    // Backslashes become slashes first because QFileInfo splits on them on Windows alone:
    // "C:\docs\fattura.xml" gives "fattura.xml" and "../../a.pdf" gives "a.pdf" on every platform.
    QString n = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // A name ending in a slash leaves nothing, and ".." survives fileName() as it is; neither can
    // name a file, so a fixed name takes their place.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        n = QStringLiteral("documento");
    return n;
}

QString cannotShow(const QString &name, const QString &why)
{
    // Both values go into one arg() call, which replaces them in a single pass: a "%2" inside the
    // document's name stays as text and does not swallow the reason.
    return QStringLiteral("Il documento \"%1\" non può essere mostrato: %2.\nCon \"Salva "
                          "copia…\" lo si può salvare e aprire con un altro programma.")
        .arg(name, why);
}

} // namespace

// The order matters: the stack, the message label and the page buttons must exist before the
// switch, because the show methods and updatePageLabel() use them without a check.
AttachmentViewer::AttachmentViewer(const QString &name, const QByteArray &bytes, QWidget *parent)
    : QDialog(parent), m_name(name), m_bytes(bytes)
{
    setObjectName(QStringLiteral("AttachmentViewer"));
    setWindowTitle(QStringLiteral("Documento - %1").arg(name));
    m_stack = new QStackedWidget(this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("LMessaggio"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMargin(24);
    // Added first, so the message page is there for whichever show method fails, and showMessage()
    // has just to switch to it.
    m_stack->addWidget(m_message);

    m_previous = new QPushButton(QStringLiteral("Pagina &precedente"), this);
    m_next = new QPushButton(QStringLiteral("Pagina s&uccessiva"), this);
    m_pageLabel = new QLabel(this);
    m_zoomOut = new QPushButton(QStringLiteral("Riduci (&-)"), this);
    m_zoomIn = new QPushButton(QStringLiteral("Ingrandisci (&+)"), this);
    m_saveCopy = new QPushButton(QStringLiteral("Sal&va copia…"), this);
    auto *close = new QPushButton(QStringLiteral("&Chiudi"), this);
    auto *buttons = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(m_previous), static_cast<QWidget *>(m_next),
                       static_cast<QWidget *>(m_pageLabel), static_cast<QWidget *>(m_zoomOut),
                       static_cast<QWidget *>(m_zoomIn)})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(m_saveCopy);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stack, 1);
    layout->addLayout(buttons);

    connect(m_previous, &QPushButton::clicked, this, &AttachmentViewer::previousPage);
    connect(m_next, &QPushButton::clicked, this, &AttachmentViewer::nextPage);
    connect(m_zoomIn, &QPushButton::clicked, this, &AttachmentViewer::zoomIn);
    connect(m_zoomOut, &QPushButton::clicked, this, &AttachmentViewer::zoomOut);
    // Saves the bytes as they were received, not what is drawn, so a damaged document can be saved
    // as well.
    connect(m_saveCopy, &QPushButton::clicked, this, [this] { saveCopy(m_name, m_bytes); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The bytes decide, not the extension: a picture named "scan.pdf" goes to showPicture().
    switch (AttachmentKinds::sniff(bytes)) {
    case AttachmentKind::Pdf:
        showPdf();
        break;
    case AttachmentKind::Png:
    case AttachmentKind::Jpeg:
    case AttachmentKind::Tiff:
        showPicture();
        break;
    case AttachmentKind::Xml: {
        // Three attempts, from the most readable to the least: an invoice as its HTML page, other
        // well-formed XML as indented text, then the message. Of a file with several invoices the
        // first one is shown.
        const FatturaPaReader::Result invoice = FatturaPaReader::read(bytes);
        if (invoice.ok() && !invoice.invoices.isEmpty())
            showText(InvoiceHtml::page(invoice.invoices.first(), name, 0), true);
        else if (const std::optional<QString> text = AttachmentKinds::readableXml(bytes))
            showText(*text, false);
        else
            showMessage(cannotShow(name, QStringLiteral("non è un XML leggibile")));
        break;
    }
    case AttachmentKind::File:
        showMessage(cannotShow(name, QStringLiteral("non è un PDF, un'immagine o un XML")));
        break;
    }
    // Runs after the switch because it reads m_pdfView: this is what hides the page and zoom
    // buttons when no PDF is shown.
    updatePageLabel();
    resize(900, 700);
}

AttachmentViewer::~AttachmentViewer()
{
    // QPixmap is not a QObject, so it has no parent to delete it as the widgets have. The pointer
    // is null when no picture was decoded, and deleting null does nothing.
    delete m_pixmap;
}

void AttachmentViewer::showPdf()
{
    // The buffer reads m_bytes in place and is kept as a child, not a local: QPdfDocument goes on
    // reading from its device when it renders later pages. m_bytes must therefore not change while
    // the PDF is shown.
    m_pdfBuffer = new QBuffer(&m_bytes, this);
    m_pdfBuffer->open(QIODevice::ReadOnly);
    m_pdf = new QPdfDocument(this);
    m_pdf->load(m_pdfBuffer);
    // Leaves before m_pdfView is created. m_pdf exists by then, which is why the page methods test
    // the view and not the document.
    if (m_pdf->status() != QPdfDocument::Status::Ready || m_pdf->pageCount() < 1) {
        showMessage(cannotShow(m_name, QStringLiteral("il PDF è danneggiato o protetto da una "
                                                      "password")));
        return;
    }
    m_pdfView = new QPdfView(this);
    m_pdfView->setObjectName(QStringLiteral("PdfView"));
    m_pdfView->setPageMode(QPdfView::PageMode::SinglePage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_pdfView->setDocument(m_pdf);
    m_stack->addWidget(m_pdfView);
    m_stack->setCurrentWidget(m_pdfView);
    m_shown = QStringLiteral("pdf");
    // The navigator reports each page change, whether it came from the buttons or from the view
    // itself, so the label and buttons are refreshed here and not in nextPage() or previousPage().
    connect(m_pdfView->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &AttachmentViewer::updatePageLabel);
}

void AttachmentViewer::showPicture()
{
    // A local buffer is enough here, unlike for the PDF: read() decodes the whole picture before
    // the function returns.
    QBuffer buffer(&m_bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so that a photograph taken with the camera
    // turned is shown upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        showMessage(cannotShow(m_name, QStringLiteral("l'immagine è danneggiata o di un formato "
                                                      "che il programma non legge")));
        return;
    }
    // Kept at full size next to the label's scaled copy, so that each resize scales from the
    // original and quality is not lost step by step.
    m_pixmap = new QPixmap(QPixmap::fromImage(image));
    // Made without a parent because setWidget() below gives the scroll area its ownership.
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("LImmagine"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_pictureArea = new QScrollArea(this);
    m_pictureArea->setWidget(m_picture);
    m_pictureArea->setWidgetResizable(true);
    m_pictureArea->setAlignment(Qt::AlignCenter);
    // The picture follows the room its area has once laid out, not the window's.
    m_pictureArea->viewport()->installEventFilter(this);
    m_stack->addWidget(m_pictureArea);
    m_stack->setCurrentWidget(m_pictureArea);
    m_shown = QStringLiteral("picture");
    fitPicture();
}

// Called once when the picture is loaded and again at each resize of the viewport.
void AttachmentViewer::fitPicture()
{
    if (!m_pixmap || !m_pictureArea)
        return;
    // Scaled down to the window, never up past its own size: a receipt stays sharp.
    const QSize room = m_pictureArea->viewport()->size() - QSize(4, 4);
    // For a room of 896 x 596, a 3000 x 2000 picture becomes 894 x 596. One of 400 x 300 would
    // grow to 794 x 596, and boundedTo() brings it back to 400 x 300.
    const QSize size =
        m_pixmap->size().scaled(room, Qt::KeepAspectRatio).boundedTo(m_pixmap->size());
    m_picture->setPixmap(m_pixmap->scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool AttachmentViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pictureArea && watched == m_pictureArea->viewport() && event->type() == QEvent::Resize)
        fitPicture();
    // The resize is passed on after fitting, not consumed, so the scroll area still handles it.
    return QDialog::eventFilter(watched, event);
}

void AttachmentViewer::showText(const QString &text, bool html)
{
    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("TestoDocumento"));
    // A click on a link would otherwise make the browser load the target in place of the document.
    m_text->setOpenLinks(false);
    if (html) {
        m_text->setHtml(text);
    } else {
        // Without wrapping and with a fixed-width font, the indentation made by readableXml()
        // stays visible on long lines.
        m_text->setLineWrapMode(QTextEdit::NoWrap);
        m_text->setFont(QFont(QStringLiteral("Monospace")));
        m_text->setPlainText(text);
    }
    m_stack->addWidget(m_text);
    m_stack->setCurrentWidget(m_text);
    m_shown = QStringLiteral("text");
}

void AttachmentViewer::showMessage(const QString &text)
{
    m_message->setText(text);
    m_stack->setCurrentWidget(m_message);
    m_shown = QStringLiteral("message");
}

QString AttachmentViewer::messageText() const
{
    // The label keeps its place in the stack whatever is shown, so m_shown decides whether its
    // text counts.
    return m_shown == QLatin1String("message") ? m_message->text() : QString();
}

QString AttachmentViewer::shownText() const
{
    return m_text ? m_text->toPlainText() : QString();
}

int AttachmentViewer::pageCount() const
{
    // Tests the view, not m_pdf: after a failed load the document object exists but the count must
    // read 0.
    return m_pdfView ? m_pdf->pageCount() : 0;
}

int AttachmentViewer::currentPage() const
{
    return m_pdfView ? m_pdfView->pageNavigator()->currentPage() : 0;
}

double AttachmentViewer::zoom() const
{
    return m_pdfView ? m_pdfView->zoomFactor() : 1.0;
}

void AttachmentViewer::updatePageLabel()
{
    const bool pdf = m_pdfView != nullptr;
    for (QWidget *w : {static_cast<QWidget *>(m_previous), static_cast<QWidget *>(m_next),
                       static_cast<QWidget *>(m_pageLabel), static_cast<QWidget *>(m_zoomIn),
                       static_cast<QWidget *>(m_zoomOut)})
        w->setVisible(pdf);
    if (!pdf)
        return;
    const int page = currentPage();
    // Pages count from 0 inside and from 1 for the user: page 0 of 3 reads "Pagina 1 di 3" with
    // the previous button off, and at page 2 the test 3 < 3 turns the next button off.
    m_pageLabel->setText(QStringLiteral("Pagina %1 di %2").arg(page + 1).arg(pageCount()));
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < pageCount());
}

void AttachmentViewer::nextPage()
{
    // The bounds are tested again here because this is a public slot, which can be called without
    // the button's enabled state. The current zoom is passed on so that the jump keeps it.
    if (m_pdfView && currentPage() + 1 < pageCount())
        m_pdfView->pageNavigator()->jump(currentPage() + 1, {}, m_pdfView->zoomFactor());
}

void AttachmentViewer::previousPage()
{
    if (m_pdfView && currentPage() > 0)
        m_pdfView->pageNavigator()->jump(currentPage() - 1, {}, m_pdfView->zoomFactor());
}

void AttachmentViewer::zoomIn()
{
    if (!m_pdfView)
        return;
    // The view starts in fit-to-width, where the factor has no effect; it must be in Custom mode
    // for the new factor to count.
    m_pdfView->setZoomMode(QPdfView::ZoomMode::Custom);
    m_pdfView->setZoomFactor(std::min(kZoomMax, m_pdfView->zoomFactor() * kZoomStep));
}

void AttachmentViewer::zoomOut()
{
    if (!m_pdfView)
        return;
    m_pdfView->setZoomMode(QPdfView::ZoomMode::Custom);
    m_pdfView->setZoomFactor(std::max(kZoomMin, m_pdfView->zoomFactor() / kZoomStep));
}

void AttachmentViewer::saveCopy(const QString &name, const QByteArray &bytes)
{
    // plainName() cleans the proposed name; the path the user picks is used as it is. An empty
    // path means that nothing was chosen, and no message follows.
    const QString path = DM->dialogs().saveFileName(QStringLiteral("Salva copia del documento"),
                                                    plainName(name), QString());
    if (path.isEmpty())
        return;
    // writeFile() gives back the reason of a failure, and an empty text on success.
    if (const QString error = SafeWrite::writeFile(path, bytes); !error.isEmpty())
        DM->Notifica(QStringLiteral("La copia di \"%1\" non è stata salvata: %2").arg(name, error));
}

AttachmentViewer *AttachmentViewer::openDocument(const QString &name, const QByteArray &bytes,
                                                 QWidget *parent)
{
    // Sniffed before a window is made, so the constructor's own plain-file case is met just by
    // callers that build a viewer directly.
    if (AttachmentKinds::sniff(bytes) != AttachmentKind::File) {
        // Beside its editor, not over it: the user may look at the document and type.
        auto *viewer = new AttachmentViewer(name, bytes, parent);
        // The window deletes itself when closed, so the returned pointer is good until then and
        // the caller must not delete it.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
        return viewer;
    }
    if (!DM->Conferma(QStringLiteral("Il documento \"%1\" non è un PDF, un'immagine o un XML: "
                                     "aprirlo con il programma del sistema?")
                          .arg(name)))
        return nullptr;
    // A folder of its own under the program's Temp, so that two documents of one name
    // never meet.
    const QString folder =
        QDir(DM->tempFolder()).filePath(QStringLiteral("Allegati/%1").arg(qHash(bytes), 0, 16));
    // The folder name is the hash of the content in hex, so opening the same document again reuses
    // its folder.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(plainName(name));
    // Written readable by its owner alone, since this copy is made by the program in a temporary
    // folder and not where the user chose.
    if (const QString error = SafeWrite::writeFile(path, bytes, SafeWrite::Access::OwnerOnly);
        !error.isEmpty()) {
        DM->Notifica(
            QStringLiteral("Il documento \"%1\" non può essere aperto: %2").arg(name, error));
        return nullptr;
    }
    if (!DM->dialogs().openUrl(QUrl::fromLocalFile(path)))
        DM->Notifica(QStringLiteral("Il sistema non ha un programma che apra \"%1\".").arg(name));
    // Null here too, although the file was handed over: no viewer window exists for the caller to
    // hold.
    return nullptr;
}
