#pragma once

#include "attachmentscore/attachment.h"

#include <QDialog>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextBrowser;

// "Documento", the window that shows an attached document: a PDF page by page with
// zoom, a picture scaled to the window, XML (an electronic invoice as its readable
// page) as text. A document that cannot be shown says so and can still be saved.
// Other files are not shown here: openDocument() hands them to the desktop.
class AttachmentViewer final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentViewer)
public:
    AttachmentViewer(const QString &name, const QByteArray &bytes, QWidget *parent = nullptr);
    ~AttachmentViewer() override;

    // What the window shows: "pdf", "picture", "text", or "message" for a document it
    // cannot show, with its text.
    QString shown() const { return m_shown; }
    QString messageText() const;
    // The text shown of an XML document, as the user reads it.
    QString shownText() const;
    int pageCount() const;
    int currentPage() const;
    double zoom() const;

    QPushButton *saveCopyButton() const { return m_saveCopy; }

    // Shows the document: in a viewer window beside `parent` (given back), or, for a
    // plain file, handed to the desktop's program once the user agrees (the question
    // names the file; nullptr).
    static AttachmentViewer *openDocument(const QString &name, const QByteArray &bytes,
                                          QWidget *parent);
    // Asks where to save a copy and writes it whole or not at all; tells a failure.
    static void saveCopy(const QString &name, const QByteArray &bytes);

public slots:
    void nextPage();
    void previousPage();
    void zoomIn();
    void zoomOut();

private:
    void showPdf();
    void showPicture();
    void showText(const QString &text, bool html);
    void showMessage(const QString &text);
    void updatePageLabel();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void fitPicture();

    QString m_name;
    QByteArray m_bytes;
    QString m_shown;
    QStackedWidget *m_stack;
    QLabel *m_message;
    QLabel *m_pageLabel;
    QPdfView *m_pdfView = nullptr;
    QPdfDocument *m_pdf = nullptr;
    QBuffer *m_pdfBuffer = nullptr;
    QScrollArea *m_pictureArea = nullptr;
    QLabel *m_picture = nullptr;
    QPixmap *m_pixmap = nullptr;
    QTextBrowser *m_text = nullptr;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_zoomIn;
    QPushButton *m_zoomOut;
    QPushButton *m_saveCopy;
};
