/*
 * Runs a test server as a program of its own: the command line picks an organisation and its
 * settings, the server loads it and listens, the demo gets its seeded data, and the event loop
 * then serves until a signal ends it. After start-up, control comes in through signals. The
 * handler turns each into one byte on a socket pair, and a notifier in the event loop reads that
 * byte and acts on the server there, where ordinary Qt code may run. The pair therefore has to
 * exist before the handlers are installed.
 */
#include "AccountCommands.h"
#include "ConversationCommands.h"
#include "DemoChatFile.h"
#include "DemoDialog.h"
#include "DemoHistory.h"
#include "DemoKeys.h"
#include "DemoOrganisation.h"
#include "DemoVault.h"
#include "FileService.h"
#include "Organisation.h"
#include "PeerCrypto.h"
#include "TestServer.h"
#include "UpdateService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <limits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to [0] and the notifier reads from [1]. It is global because a signal handler
// is given nothing but the signal's number.
int g_signalPipe[2] = {-1, -1};

// The commands sent through the pair, one byte each, so a read gets a whole command or none. A new
// one needs a branch in onSignal and one in the notifier's slot that returns, since whatever falls
// through there restarts the server.
constexpr char kRestart = 1;
constexpr char kQuit = 2;
constexpr char kSwapKey = 3;
constexpr char kRestoreKey = 4;
constexpr char kDemoText = 5;
constexpr char kForgedText = 6;

// SIGHUP restarts the server (see --help); SIGUSR1 and SIGUSR2 start and end
// a key swap of the demo's bob; SIGRTMIN has the demo's bob write to alice,
// SIGRTMIN+1 hands alice's newest text to bob back to her as bob's;
// SIGTERM and SIGINT end it the ordinary way, so that its stored files go
// with it. The handler only wakes the loop.
void onSignal(int number)
{
    // SIGTERM and SIGINT have no branch below and keep this value. The choice is a chain of ifs
    // because SIGRTMIN is a run-time value in glibc and cannot be a case label.
    char byte = kQuit;
    if (number == SIGHUP)
        byte = kRestart;
    else if (number == SIGUSR1)
        byte = kSwapKey;
    else if (number == SIGUSR2)
        byte = kRestoreKey;
    else if (number == SIGRTMIN)
        byte = kDemoText;
    else if (number == SIGRTMIN + 1)
        byte = kForgedText;
    // write() is among the few calls allowed inside a signal handler; printing or calling the
    // server from here could deadlock on a lock the interrupted code holds.
    const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
    (void)written;
}

} // namespace

using namespace TestSupport;

// Returns 2 for a bad argument found here, 1 when the organisation cannot be loaded, the port
// cannot be opened or a later restart fails, and 0 after an ordinary end.
int main(int argc, char *argv[])
{
#if defined(__GLIBC__)
    // As in the client: buffers up to 8 MiB stay in the heap between uses.
    // By default the file service's socket and file buffers went back to the
    // system after each use, and the next ones paid a page fault per 4 KiB,
    // which cost more than the transfer itself.
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    // Twice the limit above, so freeing one 8 MiB buffer at the top of the heap does not by itself
    // hand the memory back.
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-testserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local server for the Quorvel client. SIGHUP restarts it on the same port: every "
        "connection drops; users, messages and sessions stay, so clients come back signed in. "
        "SIGUSR1 plays a hostile server: bob's key is swapped for one the server made, in contact lists and "
        "key answers, and pushed to signed-in clients at once; SIGUSR2 ends the swap. "
        "SIGRTMIN (demo) has bob write a text to alice in their dialog; SIGRTMIN+1 (demo) plays a hostile "
        "server that hands alice's newest text to bob back to her as a text of bob's. "
        "SIGTERM and SIGINT end it and remove the files it stored."));
    parser.addHelpOption();
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Serve the demo organisation."));
    const QCommandLineOption fixture(QStringLiteral("fixture"),
                                     QStringLiteral("Serve the organisation of a JSON file."),
                                     QStringLiteral("file"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption certificate(
        QStringLiteral("certificate"),
        QStringLiteral("Server certificate (PEM); default: the development one."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"),
                                 QStringLiteral("Server key (PEM); default: the development one."),
                                 QStringLiteral("file"));
    const QCommandLineOption maxFileSize(
        QStringLiteral("max-file-size"),
        QStringLiteral(
            "The largest file the organisation accepts, in bytes (default: the organisation's own, "
            "100 MiB for the demo)."),
        QStringLiteral("bytes"));
    const QCommandLineOption stallDownloads(
        QStringLiteral("stall-downloads"),
        QStringLiteral("The next N downloads of the file service send their head and first 4 KiB, then "
                       "nothing (the connection stays open): a file service gone quiet."),
        QStringLiteral("N"));
    const QCommandLineOption orderings(
        QStringLiteral("orderings"),
        QStringLiteral("Hand out conversations in orders a real server may take, comma-separated: "
                       "page-before-echo (a history page before the echo of a text stored meanwhile), "
                       "push-twice (every text pushed twice), newest-in-older-pages (an answer for older "
                       "messages also carries the two newest), echo-lost (the next text's echo goes with "
                       "the sender's link)."),
        QStringLiteral("names"));
    parser.addOptions({demo, fixture, port, certificate, key, maxFileSize, stallDownloads, orderings});
    // Handles --help and unknown options itself by ending the process, so the code below checks
    // only values.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Equal means both or neither were given; exactly one source passes.
    if (parser.isSet(demo) == parser.isSet(fixture)) {
        err << "Give either --demo or --fixture FILE.\n";
        return 2;
    }
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // The range check has to come before the cast to quint16 further down: 65536 parses well as a
    // uint but would wrap to 0, which means any free port.
    if (!portOk || portNumber > 65535) {
        err << "Not a port: " << parser.value(port) << "\n";
        return 2;
    }

    // Only reading a fixture can fill this here. It is looked at together with the load and listen
    // errors below, after the remaining options are checked.
    QString error;
    QJsonObject organisation = parser.isSet(demo)
        ? DemoOrganisation::fixture()
        : Organisation::readFixtureFile(parser.value(fixture), &error);
    if (parser.isSet(maxFileSize)) {
        bool sizeOk = false;
        const qint64 bytes = parser.value(maxFileSize).toLongLong(&sizeOk);
        // The client keeps the limit in an int.
        if (!sizeOk || bytes <= 0 || bytes > std::numeric_limits<int>::max()) {
            err << "Not a file size: " << parser.value(maxFileSize) << "\n";
            return 2;
        }
        // toObject() gives a copy, so the changed object has to be put back. Without a server_info
        // in the fixture the copy is empty and the insert creates one holding just the limit.
        QJsonObject serverInfo = organisation.value("server_info").toObject();
        serverInfo.insert("MAX_FILE_SIZE", bytes);
        organisation.insert("server_info", serverInfo);
    }
    ConversationOrderings chosenOrderings;
    QString unknownOrdering;
    // Also runs without --orderings, on an empty text, so parse() has to accept that for a plain
    // start to work.
    if (!ConversationOrderings::parse(parser.value(orderings), &chosenOrderings, &unknownOrdering)) {
        err << "Not an ordering: " << unknownOrdering << "\n";
        return 2;
    }
    TestServer server;
    server.setOptions({parser.value(certificate), parser.value(key), QHostAddress::LocalHost});
    server.conversations().setOrderings(chosenOrderings);
    // Stops at the first failure, so the message printed belongs to the step that failed and a
    // port is opened only for an organisation that loaded.
    if (!error.isEmpty() || !server.loadOrganisation(organisation, &error)
        || !server.listen(quint16(portNumber), &error)) {
        err << "quorvel-testserver: " << error << "\n";
        return 1;
    }

    if (parser.isSet(stallDownloads)) {
        bool countOk = false;
        const int count = parser.value(stallDownloads).toInt(&countOk);
        if (!countOk || count < 1 || count > 1000) {
            err << "Not a number of downloads: " << parser.value(stallDownloads) << "\n";
            return 2;
        }
        server.files().setStalledDownloads(count);
    }

    // A failed seeding is reported but does not stop the start: the server then runs without that
    // part of the demo.
    if (parser.isSet(demo) && !DemoVault::seed(server, QStringLiteral("alice"), QStringLiteral("alice-demo")))
        err << "quorvel-testserver: the demo vault could not be seeded\n";
    if (parser.isSet(demo) && !DemoKeys::seed(server, DemoOrganisation::keyedAccounts()))
        err << "quorvel-testserver: the demo users' keys could not be made\n";
    // Filled by the seeding and kept for the whole run, because the texts bob writes on SIGRTMIN
    // need the same dialog key.
    DemoDialog::Key demoDialogKey;
    if (parser.isSet(demo)
        && !DemoDialog::seed(server, QStringLiteral("alice"), QStringLiteral("bob"), &demoDialogKey))
        err << "quorvel-testserver: the demo dialog could not be seeded\n";
    if (parser.isSet(demo)
        && !DemoHistory::seed(server, 100, QStringLiteral("alice"), QStringLiteral("carol")))
        err << "quorvel-testserver: the demo history could not be seeded\n";
    if (parser.isSet(demo) && !DemoChatFile::seed(server, organisation, 100, QStringLiteral("bob")))
        err << "quorvel-testserver: the demo chat's file could not be seeded\n";
    // The demo's update checks get a small update, signed with the development key.
    if (parser.isSet(demo))
        server.updates().seedDemo();
    if (parser.isSet(demo)) {
        out << "Demo accounts (login / password):\n";
        for (const auto &account : DemoOrganisation::accounts())
            out << "  " << account.first << " / " << account.second << "\n";
        out << "Registration codes (one account each):\n";
        for (int i = 0; i < 3; ++i)
            out << "  " << server.accounts().newRegistrationCode() << "\n";
    }
    QObject::connect(&server, &TestServer::passwordResetCodeSent, &app,
                     [&out](const QString &email, const QString &code) {
                         out << "Password reset code for " << email << ": " << code << "\n";
                         // Without the flush, a reader at the other end of a pipe would see the
                         // code only once the buffer fills.
                         out.flush();
                     });

    // If no pair can be made the handlers are not installed either, and the server runs on with
    // the signals' default actions.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
        QObject::connect(
            notifier, &QSocketNotifier::activated, &server, [&server, &out, &err, &demoDialogKey] {
                char byte = 0;
                // Takes one byte per activation. The notifier fires again while bytes remain, so
                // signals that came close together are carried out one after another, in order.
                if (::read(g_signalPipe[1], &byte, 1) != 1)
                    return;
                if (byte == kQuit) {
                    // Only leaves the loop; main() then returns and the server's destructor runs,
                    // which ending the process here would skip.
                    QCoreApplication::quit();
                    return;
                }
                if (byte == kDemoText) {
                    // Lasts across restarts and makes each text different: the first signal sends
                    // number 1, the second number 2. A failed write uses up its number too.
                    static int written = 0;
                    const QString text = QStringLiteral("Сообщение с дороги номер %1").arg(++written);
                    if (DemoDialog::write(server, demoDialogKey, QStringLiteral("bob"),
                                          QStringLiteral("alice"), text))
                        out << "bob wrote to alice: " << text << "\n";
                    else
                        err << "quorvel-testserver: bob could not write to alice\n";
                    out.flush();
                    err.flush();
                    return;
                }
                if (byte == kForgedText) {
                    if (DemoDialog::reflect(server, QStringLiteral("bob"), QStringLiteral("alice")))
                        out << "alice's newest text to bob went back to her as bob's\n";
                    else
                        err << "quorvel-testserver: alice has written nothing to bob yet\n";
                    out.flush();
                    err.flush();
                    return;
                }
                if (byte == kSwapKey || byte == kRestoreKey) {
                    const UserRecord *bob = server.organisation().userByLogin(QStringLiteral("bob"));
                    // An empty key ends the swap. Each SIGUSR1 makes a fresh pair, of which only
                    // the public half is used.
                    const QByteArray key
                        = byte == kSwapKey ? PeerCrypto::generateKeyPair().publicPem : QByteArray();
                    // The null test comes first because a fixture need not have a bob.
                    if (!bob || !server.swapPublicKey(bob->id, key)) {
                        err << "quorvel-testserver: no user bob to swap the key of\n";
                        err.flush();
                        return;
                    }
                    out << (byte == kSwapKey ? "bob's key is swapped for one of the server's own\n"
                                             : "bob's own key is handed out again\n");
                    out.flush();
                    return;
                }
                // Only kRestart is left here, as each branch above returns.
                QString restartError;
                if (server.restart(&restartError)) {
                    out << "Restarted on " << server.address() << "\n";
                    out.flush();
                } else {
                    err << "quorvel-testserver: restart failed: " << restartError << "\n";
                    err.flush();
                    // Makes exec() return 1, which becomes the exit status.
                    QCoreApplication::exit(1);
                }
            });
        // Comes last, when both the pair and its reader are ready.
        for (const int number : {SIGHUP, SIGUSR1, SIGUSR2, int(SIGRTMIN), int(SIGRTMIN + 1), SIGTERM, SIGINT})
            std::signal(number, onSignal);
    }

    out << "Listening on " << server.address() << " (" << server.url().toString() << ")\n";
    // Whoever started the program can wait for this line: the port is open and the demo seeding
    // has been done by then.
    out.flush();
    return app.exec();
}
