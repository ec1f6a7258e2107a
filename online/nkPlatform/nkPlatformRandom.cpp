// Operating-system random bytes: a verification-only context of the full RSA
// provider (no key container, no provider name), held for the whole process.
#include "online/nkPlatform/nkPlatformRandom.h"

#include <windows.h>
#include <wincrypt.h>

// Referred to by the party layer so that this file is always linked.
int nk_platformRandomAnchor;

namespace
{
HCRYPTPROV nk_cryptProvider;

struct nkPlatformRandomInit
{
    nkPlatformRandomInit()
    {
        if (!CryptAcquireContextA(&nk_cryptProvider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
            nk_cryptProvider = 0;
    }

    ~nkPlatformRandomInit()
    {
        if (nk_cryptProvider)
            CryptReleaseContext(nk_cryptProvider, 0);
        nk_cryptProvider = 0;
    }
};

nkPlatformRandomInit nk_platformRandomInit;
} // namespace

bool nkPlatformRandom::getBytes(void *buffer, size_t length)
{
    if (!nk_cryptProvider)
        return false;
    return CryptGenRandom(nk_cryptProvider, (DWORD)length, (BYTE *)buffer) != FALSE;
}

bool nkPlatformRandom::isAvailable()
{
    return nk_cryptProvider != 0;
}
