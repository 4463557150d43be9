#include "store/schemastep.h"

#include "store/dberror.h"
#include "store/transaction.h"

bool schemaStep(Transaction &tr, const std::function<void()> &work)
{
    try {
        work();
        tr.commit();
        tr.start();
        return true;
    } catch (const DbError &) {
        try {
            tr.rollback();
        } catch (const DbError &) {
        }
    }
    try {
        tr.start();
    } catch (const DbError &) {
    }
    return false;
}
