#pragma once

#include "PeerCrypto.h"
#include "RsaKeyStorage.h"

// Small pairs from the test server's own crypto code: quick to make, same form.
inline Calls::RsaKeyStorage::RsaKeyPair smallKeyPair()
{
    const TestSupport::PeerCrypto::KeyPair pair = TestSupport::PeerCrypto::generateKeyPair(1024);
    return Calls::RsaKeyStorage::RsaKeyPair {pair.publicPem, pair.privatePem};
}
