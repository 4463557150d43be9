/*
 * Writes a report in two passes: QPdfWriter draws the pages into a temporary file, then qpdf reads
 * that back, adds information, outline and encryption, and streams the result into a QSaveFile,
 * committed last. The write() overloads all end in writeSource, which sees the pages only through
 * a PageSource, whether they are ready or laid out on demand. Inner steps signal trouble by
 * throwing, and writeSource turns that into an ExportResult after dropping the unfinished target.
 */
#include "reports/pdfwriter.h"

#include "reports/reportpaginator.h"
#include "reports/reportrenderer.h"
#include "reports/reportunits.h"
#include "store/safewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryFile>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace PdfWriter {

namespace {

// The pages to write, one at a time, and what the file's outline points at.
struct PageSource
{
    // Borrowed, like `outline`: both must outlive the writing.
    const Report *report = nullptr;
    int count = 0;
    // Must be able to give a page more than once: drawing asks for page 0 twice, and the outline
    // asks again for the pages its entries point at.
    std::function<const LaidOutPage &(int)> page;
    const std::vector<OutlineEntry> *outline = nullptr;
};

// The stopping asked for through the progress.
struct Cancelled
{
};

QPageLayout pageLayoutOf(const QSizeF &sheetMm)
{
    // The exact size, upright: a landscape page is simply wider than high.
    const QPageSize size(sheetMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    // Zero margins put the painter's origin in the sheet's top-left corner.
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Never stored nor shown: with the user password anyone may open the file, the
// owner password only guards the permissions.
std::string randomOwnerPassword()
{
    // Left uninitialised because generate() fills all of it, as six 32-bit words. In hex that
    // makes 48 characters, none of them a zero byte that would end the c_str() given to qpdf
    // early.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + 24));
    return bytes.toHex().toStdString();
}

// Each page laid out, drawn and let go in turn; the drawn file goes to `device`.
void drawPages(const PageSource &source, QIODevice &device, const PdfOptions &options,
               const PdfProgress &progress)
{
    // Checked first, since page 0 is needed below to size the first sheet.
    if (source.count == 0)
        throw std::runtime_error("report without pages");
    QPdfWriter writer(&device);
    writer.setResolution(int(ReportUnits::kDpi));
    writer.setCreator(QStringLiteral("Taccuro"));
    if (source.report)
        writer.setTitle(source.report->title);
    const PageSetup *paper = options.paper ? &*options.paper : nullptr;
    SheetPlacement sheet = ReportRenderer::placeOnSheet(source.page(0), *source.report, paper);
    // A page layout counts from the next page started: begin() starts the first page and newPage()
    // the others, so each layout is set just before them.
    writer.setPageLayout(pageLayoutOf(sheet.sheetMm));
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("cannot start the PDF pages");
    try {
        for (int i = 0; i < source.count; ++i) {
            const LaidOutPage &page = source.page(i);
            if (i > 0) {
                sheet = ReportRenderer::placeOnSheet(page, *source.report, paper);
                writer.setPageLayout(pageLayoutOf(sheet.sheetMm));
                writer.newPage();
            }
            ReportRenderer::paintOnSheet(painter, sheet, page, i, source.count);
            // Asked after the page is drawn, with counts from 1 to the total; a false after the
            // last page still cancels the whole file.
            if (progress && !progress(i + 1, source.count))
                throw Cancelled();
        }
    } catch (...) {
        painter.end();
        throw;
    }
    // Ending the painter writes the closing part of the PDF, so it can fail even when every page
    // was drawn.
    if (!painter.end())
        throw std::runtime_error("cannot finish the PDF pages");
}

// qpdf's output straight into the file that takes the target's place.
class SaveFilePipeline final : public Pipeline
{
public:
    // No next pipeline: this is the end of qpdf's chain. The file is only referenced and must
    // outlive it.
    explicit SaveFilePipeline(QSaveFile &file) : Pipeline("save file", nullptr), m_file(file) {}
    void write(unsigned char const *data, size_t len) override
    {
        // A short write counts as a failure; the exception passes through qpdf up to writeSource.
        if (m_file.write(reinterpret_cast<const char *>(data), qint64(len)) != qint64(len))
            throw std::runtime_error(m_file.errorString().toStdString());
    }
    void finish() override
    {
        // Flushes but does not commit: replacing the target is left to writeSource, once qpdf has
        // returned without error.
        if (!m_file.flush())
            throw std::runtime_error(m_file.errorString().toStdString());
    }

private:
    QSaveFile &m_file;
};

// Turns the flat, levelled entries into the linked tree PDF wants. The stack holds the root and,
// above it, the chain of entries still open, so once deeper ones are popped its top is the new
// entry's parent. For A, B, C, D at levels 0, 1, 1, 0: B and C go under A (count 2); D closes A,
// which takes the root's count from 1 to 3, and D itself makes it 4.
void addOutline(QPDF &pdf, const PageSource &source)
{
    const std::vector<QPDFObjectHandle> &pages = pdf.getAllPages();
    QPDFObjectHandle root =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    struct Node
    {
        // A QPDFObjectHandle refers to a shared object, so changing it through a copied Node
        // changes the object in the document.
        QPDFObjectHandle handle;
        QPDFObjectHandle lastChild;
        QPDFObjectHandle firstChild;
        // Direct children at first; each child adds its own count when it is popped, so at closing
        // it covers all descendants.
        int count = 0;
    };
    std::vector<Node> stack{{root, {}, {}, 0}};
    std::vector<Node> closed;
    auto close = [&](Node &n) {
        // An entry without children gets none of these keys. A positive count makes the entry show
        // expanded.
        if (n.count > 0) {
            n.handle.replaceKey("/First", n.firstChild);
            n.handle.replaceKey("/Last", n.lastChild);
            n.handle.replaceKey("/Count", QPDFObjectHandle::newInteger(n.count));
        }
    };
    for (const OutlineEntry &entry : *source.outline) {
        const int level = qMax(0, entry.level);
        // Level 0 leaves only the root on the stack, level 1 one open entry above it. A level that
        // skips ahead pops nothing and hangs under the last open entry: level 2 right after level
        // 0 becomes its child.
        while (int(stack.size()) > level + 1) {
            close(stack.back());
            const int inner = stack.back().count;
            stack.pop_back();
            stack.back().count += inner;
        }
        Node &parent = stack.back();
        // A page out of range is clamped to the first or last one, so the index below is valid.
        const int pageIndex = qBound(0, entry.page, int(pages.size()) - 1);
        // PDF counts points up from the bottom, yMm counts down from the top. On a page 297 mm
        // high (841.89 pt), yMm 25.4 is 72 pt down, so topPt is 769.89.
        const double pageHeightPt = source.page(pageIndex).sizeMm.height() * 72 / 25.4;
        const double topPt = pageHeightPt - entry.yMm * 72 / 25.4;
        QPDFObjectHandle dest = QPDFObjectHandle::newArray();
        dest.appendItem(pages[size_t(pageIndex)]);
        dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
        // Null for left, and below for zoom, keeps the viewer's current value; only the height is
        // set.
        dest.appendItem(QPDFObjectHandle::newNull());
        dest.appendItem(QPDFObjectHandle::newReal(topPt, 2));
        dest.appendItem(QPDFObjectHandle::newNull());
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(entry.title)));
        item.replaceKey("/Parent", parent.handle);
        item.replaceKey("/Dest", dest);
        // The count is tested first, since before the first child lastChild is a handle with no
        // object behind it.
        if (parent.count == 0 || parent.lastChild.isNull()) {
            parent.firstChild = item;
        } else {
            parent.lastChild.replaceKey("/Next", item);
            item.replaceKey("/Prev", parent.lastChild);
        }
        parent.lastChild = item;
        parent.count += 1;
        // May move the stack's nodes, so `parent` must not be used after this.
        stack.push_back({item, {}, {}, 0});
    }
    // Entries still open are closed innermost first, so each count is complete before it is added
    // to its parent's, and the root's comes last.
    while (stack.size() > 1) {
        close(stack.back());
        const int inner = stack.back().count;
        stack.pop_back();
        stack.back().count += inner;
    }
    close(stack.front());
    QPDFObjectHandle catalog = pdf.getRoot();
    catalog.replaceKey("/Outlines", root);
    catalog.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

// The drawn file finished by qpdf (document information, outline, security) into
// `out`.
void finish(const QString &drawn, const PageSource &source, const PdfOptions &options,
            QSaveFile &out)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(drawn).constData());
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    // The trailer may have no information dictionary; one is then made as an indirect object and
    // hooked in.
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(utf8(options.author)));
    info.replaceKey("/Subject", QPDFObjectHandle::newUnicodeString(utf8(options.subject)));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(utf8(options.creator)));
    // The outline changes the document in memory, so it has to be in place before write().
    if (source.outline && !source.outline->empty())
        addOutline(pdf, source);
    // Declared before the writer, which keeps a pointer to it, so that it is destroyed after it.
    SaveFilePipeline pipeline(out);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&pipeline);
    if (!options.userPassword.isEmpty()) {
        const std::string owner = randomOwnerPassword();
        // Print, modify, copy and annotate, and nothing more: no assembly, no
        // form filling, no extraction for accessibility.
        writer.setR3EncryptionParametersInsecure(utf8(options.userPassword).c_str(), owner.c_str(),
                                                 false, // accessibility
                                                 true,  // copy (extract)
                                                 false, // assemble
                                                 true,  // annotate (and forms, bit 6)
                                                 false, // fill forms
                                                 true,  // modify the rest
                                                 qpdf_r3p_full);
    }
    writer.write();
}

ExportResult writeSource(const PageSource &source, const QString &path, const PdfOptions &options,
                         const PdfProgress &progress)
{
    // Written beside the target and renamed over it only once all is on the disk:
    // a failure leaves the old file (or none) and no part of the new one.
    QSaveFile file(path);
    // If opening fails there is nothing to cancel yet; every later failure before the commit calls
    // cancelWriting().
    if (const QString error = SafeWrite::open(file, options.ownerOnly ? SafeWrite::Access::OwnerOnly
                                                                      : SafeWrite::Access::Default);
        !error.isEmpty())
        return ExportResult::failure(path, error);
    // The drawn pages wait beside the target for their finishing pass.
    QTemporaryFile drawn(QFileInfo(path).absolutePath() + QStringLiteral("/.taccuro-XXXXXX.pdf"));
    if (!drawn.open()) {
        file.cancelWriting();
        return ExportResult::failure(path, drawn.errorString());
    }
    try {
        drawPages(source, drawn, options, progress);
        // Flushed apart from close(), which returns nothing, so that a full disk is noticed here.
        if (!drawn.flush())
            throw std::runtime_error(drawn.errorString().toStdString());
        // Closed so that qpdf can open it by name; the file itself stays until `drawn` is
        // destroyed.
        drawn.close();
        finish(drawn.fileName(), source, options, file);
    } catch (const Cancelled &) {
        // Cancelled is not a std::exception, so it needs this handler of its own and yields a
        // result without an error.
        file.cancelWriting();
        return ExportResult::cancel();
    } catch (const std::exception &e) {
        file.cancelWriting();
        return ExportResult::failure(path, QString::fromUtf8(e.what()));
    }
    // The last step that can fail; until it succeeds the target is untouched.
    if (const QString error = SafeWrite::commit(file); !error.isEmpty())
        return ExportResult::failure(path, error);
    return {};
}

} // namespace

ExportResult write(const LaidOutReport &report, const QString &path, const PdfOptions &options)
{
    PageSource source;
    source.report = report.report.get();
    source.count = report.pageCount();
    // Refers to the caller's report, which is enough as the source lives only for this call.
    source.page = [&report](int i) -> const LaidOutPage & { return report.pages[size_t(i)]; };
    source.outline = &report.outline;
    return writeSource(source, path, options, {});
}

ExportResult write(ReportPaginator &pages, const QString &path, const PdfOptions &options,
                   const PdfProgress &progress)
{
    try {
        // Comes before the source is filled, since the page count and outline read below must
        // cover the whole report. It runs outside writeSource's try, hence its own handler.
        pages.countAll();
    } catch (const std::exception &e) {
        return ExportResult::failure(path, QString::fromUtf8(e.what()));
    }
    PageSource source;
    source.report = pages.report().get();
    source.count = pages.pageCount();
    source.page = [&pages](int i) -> const LaidOutPage & { return pages.page(i); };
    source.outline = &pages.outline();
    return writeSource(source, path, options, progress);
}

ExportResult write(std::shared_ptr<const Report> report, const QString &path,
                   const PdfOptions &options)
{
    ReportPaginator pages(std::move(report));
    return write(pages, path, options);
}

} // namespace PdfWriter
