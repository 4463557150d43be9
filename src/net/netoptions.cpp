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
    o.connectTimeoutMs = settings.connectTimeoutMs();
    o.transferTimeoutMs = settings.smtpTimeoutMs();
    o.verifyTls = settings.smtpVerifyTls();
    return o;
}
