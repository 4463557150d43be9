#pragma once

#include <QString>

#include <functional>

// Bounds the time the program waits for the archive's server. While it is installed,
// every engine call made on the installing thread (the windows' thread) runs on a
// worker thread of its own, and the calling thread waits: at once and without a sound
// when the answer comes quickly, as nearly every answer does; after a moment it keeps
// the windows painted (user input held back) with the busy cursor; after `limitMs`
// it asks `waitLonger` whether to wait longer. Giving up calls `abandon`, which must
// make the stalled call return (it closes the connection), and the call fails with
// ConnectionLostError; a call that answers before that has simply succeeded, so a save
// that finally goes through is written once.
namespace ServerCalls {

struct Bound
{
    long limitMs = 20000;
    // True: wait another `limitMs`.
    std::function<bool()> waitLonger;
    std::function<void()> abandon;
};

// Shows that a call waits (the busy cursor), and takes it away; kept across installs.
void setWaitingDisplay(std::function<void(bool waiting)> display);

// From the calling thread on; replaces what was installed.
void install(const Bound &bound);
void uninstall();
bool isInstalled();
// True when an engine call from this thread goes to the worker.
bool handsOff();

// While one lives, the calls of this thread go straight to the engine: for the opening
// and the connection made again, which keep their own time-out.
class Direct final
{
public:
    Direct();
    ~Direct();
    Direct(const Direct &) = delete;
    Direct &operator=(const Direct &) = delete;
};
// True while a call waits past the first moment (windows painted meanwhile): nothing
// else may call the engine from this thread then.
bool isWaiting();
// Runs `call` on the worker and waits for it as above; what it throws is thrown here.
void run(const std::function<void()> &call);

// What the user reads when the server does not answer, and when the call was given up.
QString stalledQuestion(long limitMs);
QString abandonedText();

} // namespace ServerCalls
