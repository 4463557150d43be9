#include "app/windownavigator.h"

#include "app/session.h"
#include "app/tfabout.h"
#include "archives/tfdatabase.h"
#include "contacts/tfelencoanagrafiche.h"
#include "duedates/tfelencoscadenze.h"
#include "duedates/tfscadenze.h"
#include "journal/tfelencopnota.h"
#include "journal/tfpnota.h"
#include "registries/tfelencobanche.h"
#include "registries/tfelencodescrizioni.h"
#include "stats/tfstatistiche.h"

QVariant WindowNavigator::open(Screen screen, QWidget *parent, const QVariant &argument)
{
    switch (screen) {
    case Screen::Register: {
        TFElencoPNota journal(parent);
        journal.exec();
        break;
    }
    case Screen::Categories: {
        TFElencoDescrizioni categories(parent);
        categories.exec();
        break;
    }
    case Screen::OperationPicker: {
        TFElencoDescrizioni operations(parent, true);
        if (operations.exec() == QDialog::Accepted)
            return operations.picked();
        break;
    }
    case Screen::Banks: {
        TFElencoBanche banks(parent);
        banks.exec();
        break;
    }
    case Screen::About: {
        TFAbout about(parent);
        about.exec();
        break;
    }
    case Screen::ArchiveManager: {
        // It takes the selection dialog's place: the archive it picks is opened,
        // and closing it ends the program.
        if (parent)
            parent->hide();
        TFDatabase manager(parent);
        manager.exec();
        const QString chosen = manager.chosenArchive();
        if (chosen.isEmpty())
            m_session.endProgram(0);
        else
            m_session.ApriArchivio(chosen);
        break;
    }
    case Screen::Schedule: {
        TFElencoScadenze schedule(parent);
        schedule.exec();
        break;
    }
    case Screen::DueDate: {
        TFScadenze dueDate(argument.canConvert<DueDate>() ? argument.value<DueDate>()
                                                          : TFScadenze::newDueDate(),
                           parent);
        dueDate.exec();
        break;
    }
    case Screen::JournalEntry: {
        JournalEntryEdit edit;
        if (argument.canConvert<JournalEntryEdit>())
            edit = argument.value<JournalEntryEdit>();
        else if (argument.canConvert<JournalEntry>())
            edit.entry = argument.value<JournalEntry>();
        TFPNota editor(edit.entry, parent);
        for (const EntryStep &step : std::as_const(edit.saveSteps))
            editor.addSaveStep(step);
        if (editor.exec() == QDialog::Accepted && editor.savedId().isValid())
            return QVariant::fromValue(editor.saved());
        break;
    }
    case Screen::Contacts: {
        TFElencoAnagrafiche contacts(parent);
        contacts.exec();
        break;
    }
    case Screen::Statistics: {
        TFStatistiche statistics(parent); // on the current year

        statistics.exec();
        break;
    }
    }
    return {};
}
