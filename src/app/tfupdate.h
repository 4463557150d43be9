#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// "Aggiornamento": offers the newer version the update server announced. "&Scarica"
// opens the download address with the desktop's handler and then ends the program
// through the given callback, so the new version can be installed; "&Non Aggiornare"
// only closes. The link opens the maker's web site.
class TFUpdate final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFUpdate)
public:
    TFUpdate(const QString &downloadUrl, std::function<void()> endProgram,
             QWidget *parent = nullptr);
    ~TFUpdate() override;

    QLabel *link() const { return m_link; }

public slots:
    void BScaricaClick();
    void BNonAggiornareClick();
    void openWebSite();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLinkHovered(bool hovered);

    QString m_downloadUrl;
    std::function<void()> m_endProgram;
    QLabel *m_question;
    QLabel *m_more;
    QLabel *m_link;
    QPushButton *m_BNonAggiornare;
    QPushButton *m_BScarica;
};
