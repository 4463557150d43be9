#pragma once

#include <functional>

// Runs `work` on a thread of its own and waits for it with an event loop, so the
// windows of the calling thread stay painted and the calls that `work` queues to its
// objects (a progress gauge) reach them meanwhile; user input waits. The network
// transfers run this way: curl blocks the thread it runs on. An exception `work`
// throws (std::bad_alloc, say) is thrown again on the calling thread.
// With UserInput::Delivered the user's clicks and keys reach the windows meanwhile
// (a modal window whose only enabled control stops the work, say).
enum class UserInput { Held, Delivered };
void runOffThread(const std::function<void()> &work, UserInput input = UserInput::Held);
