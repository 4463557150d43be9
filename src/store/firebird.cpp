#include "store/firebird.h"

#include "store/closingschema.h"

namespace Fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

QString statusText(const Firebird::IStatus *status)
{
    char buffer[2048];
    util()->formatStatus(buffer, sizeof buffer, const_cast<Firebird::IStatus *>(status));
    // Engine messages are plain ASCII or the server's 8-bit text.
    // A refusal of the closing trigger reads as the program's own message.
    return ClosingSchema::readableEngineText(QString::fromLocal8Bit(buffer).trimmed());
}

void discardBlob(Firebird::IBlob *blob)
{
    if (!blob)
        return;
    try {
        Status status;
        blob->cancel(&status);
    } catch (const Firebird::FbException &) {
        blob->release();
    }
}

} // namespace Fb
