#pragma once

#include <QObject>
#include <QUrl>

// Plays the sounds of our resources, one at a time. Made by the audio system
// (AudioModule); without a usable audio output it plays nothing.
// Header only: the audio module implements it without linking the program.
class SoundPlayer : public QObject
{
public:
    enum class Repeat { Once, Looped };

    using QObject::QObject;

    // Whether anything can be played at all.
    virtual bool isAvailable() const = 0;
    // Plays sound, replacing whatever plays; a sound asked for once while it
    // plays goes on. Looped, it plays over and over until stopped or replaced.
    virtual void play(const QUrl &sound, Repeat repeat) = 0;
    virtual void stop() = 0;
    // Reads and sets up the sound ahead, so that its first play starts at once.
    virtual void prepare(const QUrl &sound) { Q_UNUSED(sound) }
};
