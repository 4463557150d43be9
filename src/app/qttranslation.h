#pragma once

class QCoreApplication;

// Qt's own dialogs and buttons (the file picker, the print dialog, "Yes"/"No") in
// Italian, from the translations the system's Qt ships. Returns false, and leaves
// them in English, where the translation is not installed.
bool installQtTranslation(QCoreApplication &app);
