#include "store/schemastep.h"

#include "store/dberror.h"
#include "store/transaction.h"
#include "store/writeguard.h"

bool schemaStep(Transaction &tr, const std::function<void()> &work)
{
    bool done = false;
    try {
        WriteGuard write(tr);
        work();
        write.commit();
        done = true;
    } catch (const DbError &) {
        // Already there from an earlier upgrade, or refused. The engine refuses a
        // definition at commit, which leaves it pending in the transaction: roll it back.
        try {
            tr.rollback();
        } catch (const DbError &) {
        }
    }
    // The next step starts from a transaction of its own, whatever this one left.
    try {
        tr.start();
    } catch (const DbError &) {
    }
    return done;
}
