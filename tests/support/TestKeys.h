#pragma once

#include "PeerCrypto.h"

namespace TestSupport {

// RSA-4096 key pairs for tests, made once per process (no key is committed).
class TestKeys
{
public:
    // Makes the first count pairs at once, in parallel.
    static void prepare(int count);
    static PeerCrypto::KeyPair pair(int index);
};

} // namespace TestSupport
