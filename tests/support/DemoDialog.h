#pragma once

#include <QByteArray>
#include <QString>

namespace TestSupport {

class TestServer;

// The demo's dialog: a few texts between two users under a dialog key made
// by the server's own crypto code. Only the first user (who must have a key
// pair) gets a copy of the key; the second one, whose key pair is made at the
// first sign-in, asks for it from the dialog and gets it handed over.
class DemoDialog
{
public:
    // The dialog's key as the server made it, for what the other user writes later.
    struct Key
    {
        QByteArray key;
        int version = 0;
    };

    // False when either user is unknown or the first has no key pair.
    static bool seed(TestServer &server, const QString &keeper, const QString &other, Key *made = nullptr);
    // The second user writes `text` to the first, as a client of theirs would
    // (stored, then handed to whoever of the two is signed in); false for an
    // unknown user or a key the dialog was not seeded with.
    static bool write(TestServer &server, const Key &key, const QString &from, const QString &to,
                      const QString &text);
    // A hostile server's move on texts it cannot read: the newest text `to`
    // wrote to `from` is handed back to `to` again as a new text of `from`,
    // byte for byte; false when there is none.
    static bool reflect(TestServer &server, const QString &from, const QString &to);
};

} // namespace TestSupport
