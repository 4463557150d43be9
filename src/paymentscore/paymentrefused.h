#pragma once

#include "store/dberror.h"

// A payment or a series refused for what the user asked, not for a fault of the
// archive: the message says why, in Italian, and nothing of the write stays.
class PaymentRefused final : public DbError
{
public:
    using DbError::DbError;
};
