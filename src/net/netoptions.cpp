/*
 * Turns the stored settings into the limits of one network call, starting from the struct's
 * defaults and overwriting some.
 */
#include "net/netoptions.h"

#include "store/settings.h"

NetOptions NetOptions::http(const Settings &settings)
{
    NetOptions o;
    o.connectTimeoutMs = settings.connectTimeoutMs();
    o.transferTimeoutMs = settings.transferTimeoutMs();
    o.maxDownloadBytes = settings.maxBannerBytes();
    return o;
}

NetOptions NetOptions::smtp(const Settings &settings)
{
    NetOptions o;
    const long timeout = settings.smtpTimeoutMs();
    o.connectTimeoutMs = timeout; // the greeting, STARTTLS and the login included
    // Without this 0 the default of 10 seconds would cut off a long upload.
    o.transferTimeoutMs = 0;
    o.responseTimeoutMs = timeout;
    o.stallTimeoutMs = timeout;
    // SmtpSender::send() raises this to the answer time-out when it is shorter.
    o.dataEndTimeoutMs = settings.smtpDataEndTimeoutMs();
    o.verifyTls = settings.smtpVerifyTls();
    o.requireTls = settings.smtpRequireTls();
    o.implicitTls = settings.smtpImplicitTls();
    return o;
}
