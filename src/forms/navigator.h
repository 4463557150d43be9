#pragma once

#include <QVariant>

class QWidget;

// The windows that one window may open over another. A subsystem's windows reach
// another subsystem's only through the navigator, never by including them.
enum class Screen {
    Register,        // "Elenco Movimenti"
    Categories,      // "Elenco Categorie e Operazioni "
    OperationPicker, // the same list in pick mode: gives back the operation picked
    Banks,           // "Elenco Banche"
    Contacts,        // "Rubrica"
    Schedule,        // "Elenco  Scadenze"
    DueDate,         // "Scadenze" on the due date given (a DueDate; none: a new one)
    JournalEntry,    // "Scrittura Contabile" on the entry given (a JournalEntry, ID 0 a
                     // new one; or a JournalEntryEdit with its save steps; none: a new
                     // one): gives back the entry as saved
    About,           // "Informazioni"
    ArchiveManager,  // the archive manager of the selection dialog
    Statistics,      // "Statistiche"
};

// Opens a window over a parent and returns once it has closed, with what the window
// hands back (the operation picked; an invalid QVariant when it hands back nothing,
// or was closed without a choice). The program installs
// the navigator that builds the real windows; a test installs its own to see what
// was asked for, or to answer in the window's place.
class Navigator
{
public:
    virtual ~Navigator() = default;
    virtual QVariant open(Screen screen, QWidget *parent, const QVariant &argument) = 0;

    // The installed navigator, or null before the program has installed one.
    static Navigator *current();
    // Installs `navigator` (not owned; null uninstalls) and returns the previous one.
    static Navigator *install(Navigator *navigator);
};

// Opens `screen` through the installed navigator and gives what it hands back; does
// nothing (an invalid QVariant) when none is installed.
QVariant openScreen(Screen screen, QWidget *parent, const QVariant &argument = {});
