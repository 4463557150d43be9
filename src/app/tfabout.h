#pragma once

#include <QDialog>

class ClickableArea;
class QLabel;

// The about box "Informazioni": the product's picture with the maker's web site and
// contact address; the product name and the two addresses open the site or a new
// e-mail to the maker. Esc closes it.
class TFAbout final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAbout)
public:
    explicit TFAbout(QWidget *parent = nullptr);
    ~TFAbout() override;

    ClickableArea *productArea() const { return m_productArea; }
    ClickableArea *webArea() const { return m_webArea; }
    ClickableArea *mailArea() const { return m_mailArea; }
    // Whether the open archive is encrypted at rest, in words.
    QLabel *encryptionLabel() const { return m_encryption; }
    // When the open archive's last backup was made.
    QLabel *backupLabel() const { return m_backup; }

public slots:
    void openWebSite();
    void openMail();

private:
    QLabel *m_picture;
    QLabel *m_web;
    QLabel *m_mail;
    QLabel *m_encryption;
    QLabel *m_backup;
    ClickableArea *m_productArea;
    ClickableArea *m_webArea;
    ClickableArea *m_mailArea;
};
