#pragma once

#include "quorvel_rtc_engine.h"

#include <QString>

#include <memory>

// The WebRTC engine behind quorvel_rtc_engine.h as the call code reaches it:
// the header's functions and its callback table.
//
// A program built with the pion engine does not link its library (a Go
// runtime of about 12 MiB and its threads): the library is loaded when the
// first call needs it, only from the program's own folder under the rule of
// ProgramModules, and stays for the rest of the process (a Go runtime cannot
// be unloaded). A program built with another engine (the tests' in-process
// loopback, or pion linked directly) reaches the functions it links.
class CallEngine
{
public:
    // The process's engine, loaded on first use; null when its library cannot
    // be loaded (said once in the log; every call then fails to connect).
    static const CallEngine *instance();
    // Starts loading the program's engine library on a worker thread (once),
    // so that the first call finds it loaded; nothing for a linked engine.
    static void loadAhead();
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

    decltype(&::Offer) offer = nullptr;
    decltype(&::Answer) answer = nullptr;
    decltype(&::SetAnswerSDP) setAnswerSdp = nullptr;
    decltype(&::AddIceCandidate) addIceCandidate = nullptr;
    decltype(&::SendAudioPacket) sendAudioPacket = nullptr;
    decltype(&::SendVideoPacket) sendVideoPacket = nullptr;
    decltype(&::DeleteConnection) deleteConnection = nullptr;
    QrtcCallbacks *callbacks = nullptr;
};
