#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The small window the program shows while it backs up the archive at close:
// "Copia di sicurezza in corso…" and how far the copy is. It cannot be closed: the
// copy ends by itself, and the window goes with it.
class BackupProgressDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackupProgressDialog)
public:
    explicit BackupProgressDialog(const QString &archiveName, QWidget *parent = nullptr);

    // Percent of the copy done; past the copy the check of the copy follows.
    void setPercent(int percent);
    void setChecking();
    QString stepText() const;
    int percent() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_step;
    QProgressBar *m_bar;
};
