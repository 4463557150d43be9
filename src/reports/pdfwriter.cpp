#include "reports/pdfwriter.h"

#include "reports/reportlayouter.h"
#include "reports/reportrenderer.h"
#include "reports/reportunits.h"
#include "store/safewrite.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace PdfWriter {

namespace {

QPageLayout pageLayoutOf(const LaidOutPage &page)
{
    // The exact size, upright: a landscape page is simply wider than high.
    const QPageSize size(page.sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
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
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + 24));
    return bytes.toHex().toStdString();
}

QByteArray drawPages(const LaidOutReport &report)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(int(ReportUnits::kDpi));
        writer.setCreator(QStringLiteral("Taccuro"));
        if (report.report)
            writer.setTitle(report.report->title);
        if (report.pages.empty())
            throw std::runtime_error("report without pages");
        writer.setPageLayout(pageLayoutOf(report.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("cannot start the PDF pages");
        try {
            for (int i = 0; i < report.pageCount(); ++i) {
                if (i > 0) {
                    writer.setPageLayout(pageLayoutOf(report.pages[size_t(i)]));
                    writer.newPage();
                }
                ReportRenderer::paintPage(painter, report, i);
            }
        } catch (...) {
            painter.end();
            throw;
        }
        painter.end();
    }
    return buffer.data();
}

void addOutline(QPDF &pdf, const LaidOutReport &report)
{
    const std::vector<QPDFObjectHandle> &pages = pdf.getAllPages();
    QPDFObjectHandle root =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    struct Node
    {
        QPDFObjectHandle handle;
        QPDFObjectHandle lastChild;
        QPDFObjectHandle firstChild;
        int count = 0;
    };
    std::vector<Node> stack{{root, {}, {}, 0}};
    std::vector<Node> closed;
    auto close = [&](Node &n) {
        if (n.count > 0) {
            n.handle.replaceKey("/First", n.firstChild);
            n.handle.replaceKey("/Last", n.lastChild);
            n.handle.replaceKey("/Count", QPDFObjectHandle::newInteger(n.count));
        }
    };
    for (const OutlineEntry &entry : report.outline) {
        const int level = qMax(0, entry.level);
        while (int(stack.size()) > level + 1) {
            close(stack.back());
            const int inner = stack.back().count;
            stack.pop_back();
            stack.back().count += inner;
        }
        Node &parent = stack.back();
        const int pageIndex = qBound(0, entry.page, int(pages.size()) - 1);
        const double pageHeightPt = report.pages[size_t(pageIndex)].sizeMm.height() * 72 / 25.4;
        const double topPt = pageHeightPt - entry.yMm * 72 / 25.4;
        QPDFObjectHandle dest = QPDFObjectHandle::newArray();
        dest.appendItem(pages[size_t(pageIndex)]);
        dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
        dest.appendItem(QPDFObjectHandle::newNull());
        dest.appendItem(QPDFObjectHandle::newReal(topPt, 2));
        dest.appendItem(QPDFObjectHandle::newNull());
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(entry.title)));
        item.replaceKey("/Parent", parent.handle);
        item.replaceKey("/Dest", dest);
        if (parent.count == 0 || parent.lastChild.isNull()) {
            parent.firstChild = item;
        } else {
            parent.lastChild.replaceKey("/Next", item);
            item.replaceKey("/Prev", parent.lastChild);
        }
        parent.lastChild = item;
        parent.count += 1;
        stack.push_back({item, {}, {}, 0});
    }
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

QByteArray finish(const QByteArray &drawn, const LaidOutReport &report, const PdfOptions &options)
{
    QPDF pdf;
    pdf.processMemoryFile("report.pdf", drawn.constData(), size_t(drawn.size()));
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(utf8(options.author)));
    info.replaceKey("/Subject", QPDFObjectHandle::newUnicodeString(utf8(options.subject)));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(utf8(options.creator)));
    if (!report.outline.empty())
        addOutline(pdf, report);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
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
    std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(out->getBuffer()), qsizetype(out->getSize()));
}

} // namespace

ExportResult write(const LaidOutReport &report, const QString &path, const PdfOptions &options)
{
    QByteArray bytes;
    try {
        bytes = finish(drawPages(report), report, options);
    } catch (const std::exception &e) {
        return ExportResult::failure(path, QString::fromUtf8(e.what()));
    }
    // Written beside the target and renamed over it only once all is on the disk:
    // a failure leaves the old file (or none) and no part of the new one.
    const QString error = SafeWrite::writeFile(
        path, bytes, options.ownerOnly ? SafeWrite::Access::OwnerOnly : SafeWrite::Access::Default);
    if (!error.isEmpty())
        return ExportResult::failure(path, error);
    return {};
}

ExportResult write(std::shared_ptr<const Report> report, const QString &path,
                   const PdfOptions &options)
{
    try {
        return write(ReportLayouter::layout(std::move(report)), path, options);
    } catch (const std::exception &e) {
        return ExportResult::failure(path, QString::fromUtf8(e.what()));
    }
}

} // namespace PdfWriter
