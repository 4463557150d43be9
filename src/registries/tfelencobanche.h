#pragma once

#include "forms/fixeddialog.h"

class ListPanel;

// "Elenco Banche": the bank names of `DM->TBanche`, in the order the archive returns
// them, with "&Nuovo", "&Modifica" and "&Elimina". It hands nothing back; whoever
// opened it reads the names again. Show it with exec().
class TFElencoBanche final : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFElencoBanche)
public:
    explicit TFElencoBanche(QWidget *parent = nullptr);

    ListPanel *banks() const { return m_banks; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    ListPanel *m_banks;
};
