#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace QuorvelSettings {
class OrganisationPolicy;
}

// What the wire format's password hashes (Hash1 opens the private key the
// server keeps, Hash2 signs in) are fed with. By default the password itself:
// one guess against the server's copy then costs one fast hash. Under the
// organisation's policy the client feeds them the Argon2id of the password
// instead, salted with the server's address and the login, so that each guess
// costs what Argon2id costs. Every client of such an account must do the
// same: one that sends the password's own hashes no longer signs in.
//
// The stretch takes a noticeable fraction of a second and much memory: it
// runs on a worker thread of its own, one stretch at a time.
class PasswordStretch
{
public:
    enum class Mode {
        Off, // the password itself
        Moving, // the stretched form first, the plain one once when it is refused
        Argon2id, // only the stretched form
    };

    // How much one stretch costs.
    struct Cost
    {
        quint32 memoryKiB = 0;
        quint32 iterations = 0;
        quint32 lanes = 0;
        bool operator==(const Cost &other) const
        {
            return memoryKiB == other.memoryKiB && iterations == other.iterations && lanes == other.lanes;
        }
    };

    // What one stretch is made of; the password is never kept beyond it.
    struct Input
    {
        QString password;
        QString server;
        QString login;
    };

    // The policy keys: "off", "moving" or "argon2id"; the memory in KiB, the
    // passes over it and the lanes (threads) of one stretch.
    static const QString kModeKey;
    static const QString kMemoryKey;
    static const QString kIterationsKey;
    static const QString kLanesKey;
    // About a third of a second on two idle cores of a current desktop,
    // under a second with five busy programs on them (bench_password_stretch).
    static constexpr quint32 kDefaultMemoryKiB = 96 * 1024;
    static constexpr quint32 kDefaultIterations = 3;
    static constexpr quint32 kDefaultLanes = 2;
    // What a policy may ask for.
    static constexpr quint32 kMinMemoryKiB = 8 * 1024;
    static constexpr quint32 kMaxMemoryKiB = 4 * 1024 * 1024;
    static constexpr quint32 kMaxIterations = 20;
    static constexpr quint32 kMaxLanes = 16;

    static Mode modeOf(const QuorvelSettings::OrganisationPolicy &policy);
    static Cost costOf(const QuorvelSettings::OrganisationPolicy &policy);
    static Cost defaultCost() { return {kDefaultMemoryKiB, kDefaultIterations, kDefaultLanes}; }

    // The text fed to the hashes in place of the password: the 64 hex
    // digits of Argon2id(password, salt of server and login). Empty when the
    // stretch could not run (no memory). Takes its time: not on the window's
    // thread.
    static QString stretched(const Input &input, const Cost &cost);
    // The salt: the server's host name and the login (both in lower case:
    // "Alice" signs in as "alice" does), each after its length.
    static QByteArray saltOf(const QString &server, const QString &login);

    // Stretches each input on the worker, in order, and calls done with the
    // results on context's thread, unless context is gone by then.
    static void inBackground(const QList<Input> &inputs, const Cost &cost, QObject *context,
                             std::function<void(const QStringList &stretched)> done);
};
