// Operating-system random bytes for the online-services library: the
// cryptographic provider is acquired when the program starts and released
// when it exits.
#pragma once

#include <stddef.h>

class nkPlatformRandom
{
public:
    // Fills the buffer from the system's cryptographic generator; returns the
    // system's success flag (false when no provider could be acquired).
    static bool getBytes(void *buffer, size_t length);

    // True while the provider acquired at start-up is held.
    static bool isAvailable();
};
