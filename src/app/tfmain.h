#pragma once

#include "forms/navigator.h"

#include <QDate>
#include <QUrl>
#include <QWidget>

#include <functional>

class ClickableArea;
class DataGrid;
class GridFooter;
class PictureButton;
class QLabel;

// The main window, hub of a session: buttons that open the journal register, the
// contacts, the schedule, the categories, the banks and the about box; the sponsor
// banner of the archive; and the list of open due dates up to tomorrow, where a
// due date can be opened or ticked as completed. Closing it ends the program.
class TFMain final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMain)
public:
    explicit TFMain(QWidget *parent = nullptr);
    ~TFMain() override;

    // The clock the reminder list follows (today's date by default).
    void setToday(std::function<QDate()> today);
    QDate today() const { return m_today(); }

    // The button that opens `screen`, or null.
    PictureButton *button(Screen screen) const;
    ClickableArea *sponsorBanner() const { return m_sponsor; }
    DataGrid *reminderGrid() const { return m_grid; }
    GridFooter *reminderFooter() const { return m_footer; }

public slots:
    // Narrows the due dates to the open ones up to tomorrow and reads them again.
    void applyReminderFilter();
    void LbButton1Click();
    void LbButton2Click();
    void LbButton3Click();
    void LbButton4Click();
    void LbButton5Click();
    void LbButton6Click();
    void ImgSponsorClick();
    void DBGScadenzeActivated();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWidgets();
    void buildReminderGrid();
    // Opens `screen` over this window and reads the reminders again afterwards.
    void open(Screen screen, const QVariant &argument = {});
    void loadBanner();
    void refreshFooter();
    void fitColumns();
    bool isOverdue(int row) const;
    void DBGScadenzeTicked(int row, bool checked);

    std::function<QDate()> m_today;
    // While the completion question is up no re-read may move the rows under it.
    bool m_asking = false;
    // What a click on the banner opens: the sponsor's web address, else its mail,
    // each only when safe to hand to the desktop (empty: nothing).
    QUrl m_sponsorAddress;

    QLabel *m_image2;
    PictureButton *m_lbButton1; // "&Prima Nota": the journal register
    PictureButton *m_lbButton2; // "&Rubrica": the contacts
    PictureButton *m_lbButton6; // "&Scadenzario": the due-date schedule
    PictureButton *m_lbButton3; // "Gruppo": categories and operations
    PictureButton *m_lbButton4; // "Banche": the banks
    PictureButton *m_lbButton5; // "Informazioni": the about box
    ClickableArea *m_sponsor;
    QLabel *m_title;
    DataGrid *m_grid;
    GridFooter *m_footer;
};
