#pragma once

#include "journalcore/registerfilter.h"

#include <QFrame>
#include <QStringList>

#include <optional>

class DateBox;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The boxes over the journal register: scope and bank, month and year, counterpart,
// category, the period's two dates and the operation text. It turns them into a
// register filter and shows a filter back; what the user changes it reports, and
// the register decides when to refresh.
class RegisterFilterBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterFilterBar)
public:
    // The box texts as the user sees them: the month list, the year, the two dates.
    struct Texts
    {
        QString month;
        QString year;
        QString from;
        QString to;
    };

    explicit RegisterFilterBar(QWidget *parent = nullptr);

    // The boxes as a filter; a month chosen in the list first puts its first and
    // last day in the two date boxes.
    RegisterFilter takeFilter();
    // The boxes as they stand, the date boxes as typed.
    RegisterFilter filter() const;
    // Puts the boxes back on a filter shown before, with its month and year, without
    // any box reporting a change.
    void showFilter(const RegisterFilter &f, int month, int year);
    // The month of today, quietly.
    void startOnToday();
    // The date box that lacks its date in `f`, for the focus.
    DateBox *missingDateBox(const RegisterFilter &f) const;

    int month() const;
    int year() const;
    Texts texts() const;
    QPushButton *detailsButton() const { return m_BDettagli; }
    QSpinBox *yearBox() const { return m_yearBox; }

    // The lists of banks, counterparts and categories from the program's name lists
    // (TDM::Names), the typed texts kept; a box is filled again only when its list is
    // not the one it shows. The bar takes a list again by itself whenever the name
    // lists say it changed.
    void reloadLists();

signals:
    // The month, the year, the scope or a complete date changed: the register shows
    // the boxes again. `periodEnd` tells a change of the period's last day.
    void changed(bool periodEnd = false);
    // The user left a text box, pressed Enter in it or picked from its list.
    void textsLeft();
    // The user left a date box.
    void dateLeft(DateBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLogo(QGridLayout *g);
    void buildBoxes(QGridLayout *g);
    void connectBoxes();
    void onScopeChosen(bool bankOnly);
    void onDateChanged(bool start);

    QLabel *m_logo;
    QButtonGroup *m_scope;
    QRadioButton *m_allButton;
    QRadioButton *m_cashOnlyButton;
    QRadioButton *m_bankOnlyButton;
    QComboBox *m_bankBox;
    QComboBox *m_monthBox;
    QSpinBox *m_yearBox;
    QComboBox *m_counterpartBox;
    QComboBox *m_categoryBox;
    DateBox *m_fromBox;
    DateBox *m_toBox;
    QLineEdit *m_operationBox;
    QPushButton *m_BDettagli;
    // The lists as the boxes show them, and whether taking them anew is on its way.
    std::optional<QStringList> m_banks;
    std::optional<QStringList> m_contacts;
    std::optional<QStringList> m_categories;
    bool m_reloadQueued = false;
};
