/*
 * Declares the dialog that passes the archive picked in its combo box to the session, or hands
 * over to the archive manager.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class Session;

// "Seleziona Archivio Database": the first window, which picks the archive to open.
class TFSelDatabase final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFSelDatabase)
public:
    explicit TFSelDatabase(Session &session, QWidget *parent = nullptr);

    QComboBox *archives() const { return m_archives; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *managerButton() const { return m_manager; }

private slots:
    void BApriClick();
    void BGestoreClick();

private:
    // Kept by reference, so the session must outlive this window.
    Session &m_session;
    QComboBox *m_archives;
    QPushButton *m_open;
    QPushButton *m_manager;
};
