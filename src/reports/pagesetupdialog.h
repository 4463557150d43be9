/*
 * Edits a copy of the set-up it is given; the result is had by asking for it with pageSetup().
 */
#pragma once

#include "reports/report.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;

// "Imposta pagina": paper, orientation and margins of the report's pages.
class PageSetupDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageSetupDialog)
public:
    explicit PageSetupDialog(const PageSetup &setup, QWidget *parent = nullptr);

    PageSetup pageSetup() const;
    void setPageSetup(const PageSetup &setup);

private:
    PageSetup m_setup;
    QComboBox *m_paper;
    QComboBox *m_orientation;
    // Left, top, right, bottom, in millimetres; owned by the dialog.
    QDoubleSpinBox *m_margins[4];
};
