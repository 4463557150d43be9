#pragma once

#include <QStringList>

#include <functional>

class ArchiveEvents;
class QWidget;

// Makes `window` follow other programs' work on a server archive (the archive's
// `events`, the data module's Events): when one commits a
// change of one of `tables` ("TPNOTA", "TRUBRICA", "TSCADENZE"), `refresh` runs, but
// only while `window` is shown and is the window the user works in. With a window
// opened from it still up (an editor, a question), nothing runs: that window's own
// return refreshes it, and reading the shared view under it would move its row.
// A refresh that fails is left for the user's next action to meet and report.
void followArchiveChanges(QWidget *window, ArchiveEvents *events, const QStringList &tables,
                          std::function<void()> refresh);
