/*
 * Starts libcurl once per process, even when several threads call together.
 */
#include "net/curlglobal.h"

#include <curl/curl.h>

#include <mutex>

void ensureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
