#pragma once

namespace QuorvelCrypto {

// Zeroes this thread's vector registers. Copies and searches of key text
// (the C library's string functions, the ciphers) leave its last bytes in
// them, and a register's contents do not stay in the register: a thread
// started from this one begins with the same contents, and the dynamic
// linker saves every register on that thread's stack the first time it
// resolves a function there, where the bytes outlive the thread (its stack
// is kept for the next one). Called once a piece of work on key text is
// done; costs a few instructions.
void wipeVectorRegisters();

// Wipes the vector registers when it goes out of scope.
class VectorRegistersWipe
{
public:
    explicit VectorRegistersWipe(bool wanted = true)
        : m_wanted(wanted)
    {
    }
    ~VectorRegistersWipe()
    {
        if (m_wanted)
            wipeVectorRegisters();
    }
    VectorRegistersWipe(const VectorRegistersWipe &) = delete;
    VectorRegistersWipe &operator=(const VectorRegistersWipe &) = delete;

private:
    bool m_wanted;
};

} // namespace QuorvelCrypto
