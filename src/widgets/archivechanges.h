#pragma once

#include <QStringList>

#include <functional>

class ArchiveEvents;
class ChangeFollower;
class QWidget;

// Makes `window` follow other programs' work on a server archive (the archive's
// `events`, the data module's Events): when one commits a change of one of `tables`
// ("TPNOTA", "TRUBRICA", "TSCADENZE"), `refresh` runs, the notices of a burst merged
// into one, while `window` is shown, is the window the user works in and `ready`
// (when given) says so. A notice that comes while a window opened from it is up (an
// editor, a question) waits for that window to close: reading the shared view under
// it would move its row. A refresh that fails is left for the user's next action to
// meet and report. The follower belongs to `window`.
ChangeFollower *followArchiveChanges(QWidget *window, ArchiveEvents *events,
                                     const QStringList &tables, std::function<void()> refresh,
                                     std::function<bool()> ready = {});
