#pragma once

#include "quorvel_rtc_engine.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

// The WebRTC engine behind quorvel_rtc_engine.h as the call code reaches it:
// the header's functions and its callback table.
//
// A program built with the pion engine does not link its library (a Go
// runtime of about 12 MiB and its threads): the library is loaded on a worker
// thread when the first call starts, only from the program's own folder under
// the rule of ProgramModules, and stays for the rest of the process (a Go
// runtime cannot be unloaded). The GUI thread never waits for it: a call's
// connection asks whenReady() and goes on once it is there. A program built
// with another engine (the tests' in-process loopback, or pion linked
// directly) reaches the functions it links at once.
class CallEngine
{
public:
    // Calls ready with the process's engine on context's thread (the main
    // thread): at once when it is there (or linked), else once a worker has
    // loaded it; never when context is gone by then. Null when its library
    // cannot be loaded (said once in the log; every call then fails to
    // connect).
    static void whenReady(QObject *context, std::function<void(const CallEngine *)> ready);
    // Starts loading the program's engine library on a worker thread (once),
    // so that a call about to start finds it loaded; nothing for a linked
    // engine.
    static void loadAhead();
    // Whether the engine is there (loaded, missing or linked): whenReady()
    // would answer at once.
    static bool settled();
    // An engine library loaded from path; null with error set when it cannot
    // be loaded or lacks one of the header's names.
    static std::unique_ptr<CallEngine> load(const QString &path, QString *error);
    // The engine library of the program's folder (libraryFileName()), as the
    // program loads it; null with error set when it is missing, refused or
    // cannot be loaded.
    static std::unique_ptr<CallEngine> loadInstalled(QString *error);
    static QString libraryFileName();
    // Whether the program links its engine (nothing to load).
    static bool linked();
    // Tests: while set, instance() is null, as in a program whose engine
    // library is missing.
    static void setMissingForTests(bool missing);
    // Tests: the engine comes from loader, called on a worker thread as a
    // program's library is loaded (once, until the next call of this);
    // an empty loader restores the program's own engine.
    static void setLoaderForTests(std::function<const CallEngine *()> loader);

    decltype(&::Offer) offer = nullptr;
    decltype(&::Answer) answer = nullptr;
    decltype(&::SetAnswerSDP) setAnswerSdp = nullptr;
    decltype(&::AddIceCandidate) addIceCandidate = nullptr;
    decltype(&::SendAudioPacket) sendAudioPacket = nullptr;
    decltype(&::SendVideoPacket) sendVideoPacket = nullptr;
    decltype(&::DeleteConnection) deleteConnection = nullptr;
    QrtcCallbacks *callbacks = nullptr;
};
