/*
 * Shows part of a PageSetup in a form and reads it back. The constructor builds the widgets, then
 * lets setPageSetup fill them and keep a copy of the whole set-up. pageSetup() lays the form's
 * values over that copy, so a field the form does not show, `endless`, comes back unchanged. OK
 * and Cancel only close the dialog; nothing is applied here.
 */
#include "reports/pagesetupdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Also the order shown; the first entry, A4, is what setPageSetup falls back to.
const QPageSize::PageSizeId kPapers[] = {QPageSize::A4, QPageSize::A3, QPageSize::A5,
                                         QPageSize::Letter, QPageSize::Legal};

} // namespace

PageSetupDialog::PageSetupDialog(const PageSetup &setup, QWidget *parent)
    : QDialog(parent), m_setup(setup)
{
    setWindowTitle(QStringLiteral("Imposta pagina"));
    auto *form = new QFormLayout;
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paper"));
    // The enum value travels as item data, so findData and currentData work whatever the order of
    // the list.
    for (QPageSize::PageSizeId id : kPapers)
        m_paper->addItem(QPageSize::name(id), int(id));
    form->addRow(QStringLiteral("Formato carta :"), m_paper);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_orientation->addItem(QStringLiteral("Verticale"), int(QPageLayout::Portrait));
    m_orientation->addItem(QStringLiteral("Orizzontale"), int(QPageLayout::Landscape));
    form->addRow(QStringLiteral("Orientamento :"), m_orientation);
    const QString names[] = {
        QStringLiteral("Margine sinistro (mm) :"), QStringLiteral("Margine superiore (mm) :"),
        QStringLiteral("Margine destro (mm) :"), QStringLiteral("Margine inferiore (mm) :")};
    // Index order is left, top, right, bottom, the same as in `names` and in QMarginsF's
    // constructor.
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox(this);
        m_margins[i]->setRange(0, 80);
        m_margins[i]->setDecimals(1);
        m_margins[i]->setSingleStep(1);
        form->addRow(names[i], m_margins[i]);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Last, because it writes into every widget created above.
    setPageSetup(setup);
}

void PageSetupDialog::setPageSetup(const PageSetup &setup)
{
    m_setup = setup;
    const int paper = m_paper->findData(int(setup.paper));
    // findData gives -1 for a paper not in the list; that, like a custom size, shows as A4.
    m_paper->setCurrentIndex(paper >= 0 && !setup.customSizeMm.isValid() ? paper : 0);
    m_orientation->setCurrentIndex(setup.orientation == QPageLayout::Landscape ? 1 : 0);
    m_margins[0]->setValue(setup.marginsMm.left());
    m_margins[1]->setValue(setup.marginsMm.top());
    m_margins[2]->setValue(setup.marginsMm.right());
    m_margins[3]->setValue(setup.marginsMm.bottom());
}

PageSetup PageSetupDialog::pageSetup() const
{
    PageSetup s = m_setup;
    s.paper = QPageSize::PageSizeId(m_paper->currentData().toInt());
    // A valid custom size would win over the chosen paper in PageSetup::sizeMm().
    s.customSizeMm = QSizeF();
    s.orientation = QPageLayout::Orientation(m_orientation->currentData().toInt());
    s.marginsMm = QMarginsF(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(),
                            m_margins[3]->value());
    return s;
}
