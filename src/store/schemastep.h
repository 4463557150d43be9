#pragma once

#include <functional>

class Transaction;

// One step of a schema upgrade on `tr`: `work` run and committed. A step that fails,
// as on every archive that has it already, is rolled back and left as it is; either
// way `tr` is started again for the next step. True when the step was committed.
bool schemaStep(Transaction &tr, const std::function<void()> &work);
