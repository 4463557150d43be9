#pragma once

// libcurl's process-wide start, done once before the first handle is made.
void ensureCurlInitialised();
