#pragma once

#include <QByteArray>
#include <QString>

// What the update key signs: a few "key=value" lines, each key once, in any
// order, each line ending in a line feed (the last one may lack it):
//
//   target=zelkor_mac
//   version=7
//   sha256=<lower-case hexadecimal SHA-256 of the version list's exact bytes>
//
// The target is the update target the list is for; the version a whole
// number from 1 that grows with every release. A client installs a list
// only with a statement of its own target, of a version newer than the
// installed one, whose digest is that of the list it got.
struct UpdateStatement
{
    static constexpr int kMaxVersionDigits = 18;

    QString target;
    quint64 version = 0;
    QByteArray sha256; // lower-case hexadecimal

    // False (and error set) for anything but exactly those three lines.
    [[nodiscard]] static bool parse(const QByteArray &text, UpdateStatement *statement, QString *error);
    // A version number as the statement writes it: 1 to 18 digits, no
    // leading zero; 0 for anything else.
    static quint64 parseVersion(const QByteArray &text);
};
