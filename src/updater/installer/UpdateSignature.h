#pragma once

#include <QByteArray>

#include <memory>

// Checks a detached signature (of the signed update statement) with the update key fixed
// when the client was built (CMake option QUORVEL_UPDATE_PUBLIC_KEY, a PEM
// public key): Ed25519 over the signed bytes, or RSA (2048 bits or more)
// with SHA-256 and PKCS #1 v1.5 padding. A build without a key installs no
// update; it only announces new versions.
class UpdateSignature
{
public:
    // An empty or unreadable key gives a verifier without key.
    explicit UpdateSignature(const QByteArray &publicKeyPem);
    ~UpdateSignature();
    UpdateSignature(const UpdateSignature &) = delete;
    UpdateSignature &operator=(const UpdateSignature &) = delete;

    bool hasKey() const { return m_key != nullptr; }
    // True only for a valid signature of exactly these bytes.
    [[nodiscard]] bool verify(const QByteArray &data, const QByteArray &signature) const;

    // The key this client was built with; empty for a build without one.
    static QByteArray builtInKey();

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};
