#pragma once

#include <QDialog>

// The frame every list and editor window shares: a dialog with only a close box
// that keeps the size its layout asks for, placed at the centre of the desktop the
// first time it shows. Escape closes it (QDialog's own handling).
class FixedDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FixedDialog)
public:
    explicit FixedDialog(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};
