// Waiting for a window to come to rest: window managers and the programs place a window in steps.
#pragma once
#include "support/x_client.h"

// Waits until the window stands still (the same place read five times in a row, half a second); its
// place, the last one read, in at. False when it did not within the harness's patience.
bool waitUntilStill(const XTestClient& client, unsigned long window, platform::Rect& at);
