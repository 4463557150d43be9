#pragma once

#include <QtGlobal>

class Settings;

// The limits every network call of the program keeps, so that a server that accepts
// and never answers cannot hold a window or the start-up for long.
struct NetOptions
{
    long connectTimeoutMs = 5000;   // until the connection is made
    long transferTimeoutMs = 10000; // the whole request, connection included; 0: none
    // The longest wait for one answer of the server, and the time a transfer may move
    // less than a byte a second before it is given up; 0: none.
    long responseTimeoutMs = 0;
    long stallTimeoutMs = 0;
    // The mail: the longest wait for the answer to the message's end; 0: as any
    // other answer.
    long dataEndTimeoutMs = 0;
    qint64 maxDownloadBytes = 4 * 1024 * 1024;
    // An answer read into memory (a version, an address): a longer one is a failed
    // request, so that a server cannot fill the memory of the program.
    qint64 maxAnswerBytes = 8 * 1024;
    bool verifyTls = true;    // certificate and host name of a TLS peer
    bool requireTls = false;  // the mail: no STARTTLS offered is a failure, not plain text
    bool implicitTls = false; // the mail: TLS from the first byte (SMTPS)

    // The HTTP limits of the settings ("Net/..." and "Update/MaxBannerBytes").
    static NetOptions http(const Settings &settings);
    // The mail limits of the settings ("Smtp/..."): its own time-outs, none of the
    // update service's, and no bound on the whole transfer, which a large
    // attachment on a slow line may rightly exceed.
    static NetOptions smtp(const Settings &settings);
};
