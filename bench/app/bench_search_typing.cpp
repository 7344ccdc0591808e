// Typing into the search field of the real client whose index holds a
// million messages: signs in as the demo administrator (alice) against
// quorvel-testserver --demo in its own process, in the client's real main
// window in this process with a fresh HOME, lets the walk index the demo's
// history, signs out, and fills that same index file (the account's key,
// unwrapped with the account's private key as the client unwraps it) with
// made-up chatter in the demo's conversations up to N messages. Then it signs
// in again, so that the client opens that index as it is (the walk finds
// every conversation walked and asks for nothing), focuses the search field
// of the panel and types queries of several kinds character by character,
// as key events.
//
// For each character typed it measures, from the key event, until the answer
// of the index for the field's text is in the list and painted (the
// "Сообщения" group of that text, or its absence when nothing is found: the
// first paint of the list after the answer came; when the answer changes
// nothing on screen, until the answer came or the key's own paint, whichever
// is later; a paint elsewhere in the window, such as the alerts bar's, is no
// answer): the wall time and the GUI thread's processor time. Each character
// is measured on its own (the bench waits until the window has settled before
// the next one). Prints every character, then per kind of query and over all the
// median, the 90th percentile and the worst, beside the goal (30 ms).
//
//   bench_search_typing [--messages N] [--server PATH] [--screenshots DIR] [--trace]
//
// --messages N       what the index holds (default 1,000,000)
// --screenshots DIR  the window, as shown, after each query (query-K.png)
//
// One run per process. The platform is the environment's (QT_QPA_PLATFORM;
// offscreen works, xcb under Xvfb for screenshots as the X server shows
// them). The server is built only in a tree with tests (see
// bench_interactions); --server points at another tree's.

#include "../support/Chatter.h"
#include "../support/FreshHome.h"
#include "Application.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "DemoServer.h"
#include "DoubleWidget.h"
#include "HistoryWalk.h"
#include "IndexKeys.h"
#include "IndexWorker.h"
#include "InteractionMeter.h"
#include "MainWindow.h"
#include "MessageIndex.h"
#include "MessageSearch.h"
#include "Parameters.h"
#include "ProcessSetup.h"
#include "SearchExchange.h"
#include "Settings.h"
#include "WSClient.h"
#include "Wnd_Auth.h"
#include "ZKSearchLineEdit.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWaitMs = 120000;
constexpr int kSettleMs = 10000;
constexpr double kGoalMs = 30;
// Ids of the made-up messages: far above the demo's, so that no page of the
// demo's history spans them.
constexpr int kFirstMadeUpId = 100000000;

struct Query
{
    const char *kind;
    const char *text;
};

// A word as written, a word typed up to its prefix, two words, a phrase with
// a very common word, the same as a quoted phrase, and English.
const Query kQueries[] = {{"word", "бюджетом"},
                          {"prefix", "переговорн"},
                          {"two words", "отчёт клиенту"},
                          {"common word", "встреча в пятниц"},
                          {"phrase", "\"задачи и сроки\""},
                          {"english", "release build"}};

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(std::ceil(p * double(values.size()))) - 1);
    return values[at];
}

// Notes each paint of a widget once armed: the search list's viewport,
// painted after the answer came.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *watched)
        : m_watched(watched)
    {
        watched->installEventFilter(this);
    }
    ~PaintWatch() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }
    void arm()
    {
        m_armed = true;
        m_painted = false;
    }
    void disarm() { m_armed = false; }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_armed && watched == m_watched && event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QPointer<QWidget> m_watched;
    bool m_armed = false;
    bool m_painted = false;
};

template<class T> T *visibleChild(QWidget *root)
{
    for (T *child : root->findChildren<T *>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

class Typing
{
public:
    Typing(bench::MeteredApplication &app, MainWindow *window, int messages, QString screenshots)
        : m_app(app)
        , m_window(window)
        , m_messages(messages)
        , m_screenshots(std::move(screenshots))
    {
    }

    int run()
    {
        if (!signIn() || !waitWalked())
            return 1;
        const QString path = IndexWorker::indexPath(m_search->folder());
        QByteArray key = accountKey(path);
        if (key.isEmpty())
            return 1;
        const QVector<int> people = peopleIds();
        if (!signOut())
            return 1;
        const bool filled = fill(path, key, people);
        key.fill('\0');
        if (!filled || !signIn() || !waitWalked())
            return 1;
        if (m_search->messageCount() < m_messages) {
            say(QStringLiteral("error\tthe client's index holds %1 messages, not %2 (built again?)")
                    .arg(m_search->messageCount())
                    .arg(m_messages));
            return 1;
        }
        say(QStringLiteral("index\topened by the client\t%1 messages\tpages the walk asked since: %2")
                .arg(m_search->messageCount())
                .arg(m_pages));
        return type();
    }

private:
    bool fail(const QString &what)
    {
        say(QStringLiteral("error\t") + what);
        return false;
    }

    bool signIn()
    {
        if (!m_app.waitFor([&] { return m_window->currentPage() == m_window->authPage(); }, kWaitMs))
            return fail(QStringLiteral("no login page"));
        Q_EMIT m_window->authPage()->loginData(QStringLiteral("alice"), QStringLiteral("alice-demo"));
        if (!m_app.waitFor(
                [&] {
                    DoubleWidget *workspace = m_window->workspace();
                    return workspace && m_window->currentPage() == workspace
                        && m_window->sessionState() == MainWindow::SessionStarted && workspace->search();
                },
                kWaitMs))
            return fail(QStringLiteral("no workspace after signing in"));
        m_search = m_window->workspace()->search();
        m_pages = 0;
        QObject::connect(m_search, &MessageSearch::wantPage, &m_app, [this] { ++m_pages; });
        return true;
    }

    // The index is open and the walk went through every conversation.
    bool waitWalked()
    {
        const bool walked = m_app.waitFor(
            [&] {
                if (!m_search || m_search->state() != MessageSearch::State::Ready)
                    return false;
                const HistoryWalk::Progress progress = m_search->walk().progress();
                return progress.ended && !progress.walking;
            },
            kWaitMs * 3);
        if (!walked)
            return fail(QStringLiteral("the index did not open, or the walk did not end"));
        // The count comes from the index thread, the last batch's commit after it.
        m_app.idle(1000);
        return m_search != nullptr;
    }

    // The account's index key, as the client has it: the wrapped key stored
    // in the index, unwrapped with the signed-in account's private key.
    QByteArray accountKey(const QString &path)
    {
        MessageIndex reader;
        if (reader.open(path) != MessageIndex::Status::Ok) {
            fail(QStringLiteral("the client's index at %1 does not open").arg(path));
            return {};
        }
        const QByteArray wrapped = reader.wrappedKey();
        reader.close();
        QByteArray key = ZK_Crypt::getInstance()->decodeGroupKey(wrapped);
        if (key.size() != IndexKeys::kMasterKeySize) {
            fail(QStringLiteral("the index key does not unwrap"));
            return {};
        }
        return key;
    }

    // Who writes the made-up messages: the account and its contacts.
    QVector<int> peopleIds() const
    {
        QVector<int> ids {QuorvelSettings::Parameters::getInstance()->getId()};
        for (const ZK_User *user : ContactList::getInstance()->contacts()) {
            if (user && !ids.contains(user->id()))
                ids.append(user->id());
        }
        return ids;
    }

    bool signOut()
    {
        QPointer<DoubleWidget> workspace = m_window->workspace();
        WSClient::getInstance()->proceedLogout();
        const bool out
            = m_app.waitFor([&] { return m_window->currentPage() == m_window->authPage(); }, kWaitMs)
            && m_app.waitFor(
                [&] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return workspace.isNull();
                },
                kWaitMs);
        return out || fail(QStringLiteral("the sign-out did not end the workspace"));
    }

    // Up to m_messages messages in the index, in its conversations, written
    // as the index thread writes: 1,000 to a transaction.
    bool fill(const QString &path, const QByteArray &key, const QVector<int> &people)
    {
        MessageIndex index;
        if (index.open(path) != MessageIndex::Status::Ok || index.unlock(key) != MessageIndex::Status::Ok)
            return fail(QStringLiteral("the index does not open with the account's key"));
        const QVector<ConversationRef> conversations = index.conversations();
        if (conversations.isEmpty())
            return fail(QStringLiteral("the walk indexed no conversation"));
        const int before = index.messageCount();
        bench::Chatter chatter(2026);
        QRandomGenerator random(7);
        // Two years up to yesterday.
        const qint64 last = QDateTime::currentSecsSinceEpoch() - 86400;
        const int count = std::max(0, m_messages - before);
        const qint64 step = std::max<qint64>(1, 2 * 365 * 86400 / std::max(1, count));
        QElapsedTimer took;
        took.start();
        for (int done = 0; done < count;) {
            const int n = std::min(1000, count - done);
            if (!index.begin())
                return fail(QStringLiteral("the index takes no transaction"));
            for (int i = 0; i < n; ++i, ++done) {
                IndexedMessage message;
                message.conversation = conversations.at(int(random.bounded(conversations.size())));
                message.messageId = kFirstMadeUpId + done;
                message.authorId = people.at(int(random.bounded(people.size())));
                message.time = last - qint64(count - done) * step;
                message.text = chatter.message();
                index.add(message);
            }
            if (!index.commit() || index.isDamaged())
                return fail(QStringLiteral("the index did not take the messages"));
        }
        say(QStringLiteral("index\tfilled\t%1 messages (%2 from the walk) in %3 conversations\t%4 s")
                .arg(index.messageCount())
                .arg(before)
                .arg(conversations.size())
                .arg(took.elapsed() / 1000.0, 0, 'f', 1));
        index.close();
        return true;
    }

    struct Figure
    {
        double wallMs = -1;
        double cpuMs = -1;
        double answeredMs = -1; // the index's answer reached the GUI thread
        // The GUI thread's longest single delivery until then, and what it was.
        double longestMs = 0;
        QString longestWhat;
    };

    // One character into the field, measured until the answer for the
    // field's new text is in the list and painted: the first paint of the
    // list after the answer came. Another part of the window painted
    // meanwhile (the alerts bar, say) is not the answer; where the answer
    // changes nothing on screen, its arrival is the figure.
    bool typeOne(ZKSearchLineEdit *line, PaintWatch *list, QChar character, Figure *figure, int *hits)
    {
        list->disarm();
        bool answered = false;
        double answeredMs = -1;
        double cpuAtAnswer = -1;
        double cpuAtBegin = 0;
        const QMetaObject::Connection connection = QObject::connect(
            m_search, &MessageSearch::answered, &m_app, [&](int, const SearchAnswer &answer) {
                // After the list took it (its connection came first).
                if (answer.text == line->text()) {
                    answered = true;
                    list->arm();
                    *hits = answer.hits.size();
                    answeredMs = m_app.sinceBeginMs();
                    cpuAtAnswer = bench::threadCpuMs();
                }
            });
        double cpuAtProbe = -1;
        m_app.begin([&] {
            if (!answered || !list->painted())
                return false;
            if (cpuAtProbe < 0)
                cpuAtProbe = bench::threadCpuMs();
            return true;
        });
        cpuAtBegin = bench::threadCpuMs();
        const Qt::Key code
            = character.isLetter() ? Qt::Key(character.toUpper().unicode()) : Qt::Key(character.unicode());
        QTest::sendKeyEvent(QTest::Click, line, code, QString(character), Qt::NoModifier);
        const bench::Interaction interaction = m_app.waitSettled(kSettleMs);
        QObject::disconnect(connection);
        list->disarm();
        figure->answeredMs = answeredMs;
        figure->longestMs
            = interaction.longestUntilProbeMs >= 0 ? interaction.longestUntilProbeMs : interaction.longestMs;
        figure->longestWhat = interaction.longestUntilProbeMs >= 0 ? interaction.longestUntilProbeWhat
                                                                   : interaction.longestWhat;
        if (interaction.probeMs < 0 && answered && *hits == 0 && interaction.firstPaintMs >= 0) {
            // Nothing found where nothing was shown: the list stays as the key's paint left it.
            figure->wallMs = std::max(answeredMs, interaction.firstPaintMs);
            figure->cpuMs = cpuAtAnswer - cpuAtBegin;
            return true;
        }
        if (interaction.probeMs < 0)
            return fail(QStringLiteral("no answer painted for \"%1\" (answered: %2, settled after %3 ms%4)")
                            .arg(line->text())
                            .arg(answered ? QStringLiteral("yes") : QStringLiteral("no"))
                            .arg(interaction.settledMs, 0, 'f', 1)
                            .arg(interaction.timedOut ? QStringLiteral(", timed out") : QString()));
        figure->wallMs = interaction.probeMs;
        figure->cpuMs = cpuAtProbe - cpuAtBegin;
        return true;
    }

    static bool searchable(const QString &text)
    {
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    }

    int type()
    {
        // The panel of the section shown first, and its field.
        m_app.idle(1500);
        ContactListWidgetV2 *list = visibleChild<ContactListWidgetV2>(m_window);
        ZKSearchLineEdit *line = list ? list->searchLine() : nullptr;
        if (!line || !list->listView())
            return fail(QStringLiteral("no search field on screen")), 1;
        PaintWatch listPaints(list->listView()->viewport());
        // Without a window manager (Xvfb) nothing activates the window.
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window);
        QTest::mouseClick(line, Qt::LeftButton);
        m_app.idle(300);
        if (!line->hasFocus())
            return fail(QStringLiteral("the search field took no focus")), 1;

        say(QStringLiteral("info\tplatform %1, %2 messages in the index; each character measured on its own")
                .arg(QGuiApplication::platformName())
                .arg(m_search->messageCount()));
        std::vector<double> allWall;
        std::vector<double> allCpu;
        int number = 0;
        for (const Query &query : kQueries) {
            ++number;
            line->clear();
            m_app.idle(500);
            const QString text = QString::fromUtf8(query.text);
            std::vector<double> wall;
            std::vector<double> cpu;
            for (const QChar character : text) {
                if (!searchable(line->text() + character)) {
                    // Nothing to search yet (a quote): typed, not measured.
                    QTest::sendKeyEvent(QTest::Click, line, Qt::Key(character.unicode()), QString(character),
                                        Qt::NoModifier);
                    m_app.idle(300);
                    continue;
                }
                Figure figure;
                int hits = 0;
                if (!typeOne(line, &listPaints, character, &figure, &hits))
                    return 1;
                wall.push_back(figure.wallMs);
                cpu.push_back(figure.cpuMs);
                say(QStringLiteral("char\t%1\t%2\t%3 ms\tGUI CPU %4 ms\t%5 found\t"
                                   "answer after %8 ms\tlongest delivery %6 ms %7")
                        .arg(QString::fromUtf8(query.kind), line->text())
                        .arg(figure.wallMs, 0, 'f', 1)
                        .arg(figure.cpuMs, 0, 'f', 1)
                        .arg(hits)
                        .arg(figure.longestMs, 0, 'f', 1)
                        .arg(figure.longestWhat)
                        .arg(figure.answeredMs, 0, 'f', 1));
            }
            summary(QString::fromUtf8(query.kind), wall, cpu);
            allWall.insert(allWall.end(), wall.begin(), wall.end());
            allCpu.insert(allCpu.end(), cpu.begin(), cpu.end());
            if (!m_screenshots.isEmpty())
                screenshot(number);
        }
        summary(QStringLiteral("all"), allWall, allCpu);
        const double worst = *std::max_element(allWall.begin(), allWall.end());
        say(QStringLiteral("goal\ttyped character to its answer painted, worst\t%1 ms\tgoal <= %2 ms: %3")
                .arg(worst, 0, 'f', 1)
                .arg(kGoalMs, 0, 'f', 0)
                .arg(verdict(worst <= kGoalMs)));
        line->clear();
        m_app.idle(500);
        say(QStringLiteral("index\tafter typing\t%1 messages\tpages the walk asked: %2")
                .arg(m_search->messageCount())
                .arg(m_pages));
        return 0;
    }

    void summary(const QString &kind, const std::vector<double> &wall, const std::vector<double> &cpu) const
    {
        say(QStringLiteral(
                "kind\t%1\t%2 characters\twall median %3 p90 %4 worst %5 ms\tGUI CPU median %6 p90 %7 "
                "worst %8 ms")
                .arg(kind)
                .arg(wall.size())
                .arg(percentile(wall, 0.5), 0, 'f', 1)
                .arg(percentile(wall, 0.9), 0, 'f', 1)
                .arg(percentile(wall, 1.0), 0, 'f', 1)
                .arg(percentile(cpu, 0.5), 0, 'f', 1)
                .arg(percentile(cpu, 0.9), 0, 'f', 1)
                .arg(percentile(cpu, 1.0), 0, 'f', 1));
    }

    // The window as the screen shows it (the widgets' own rendering off a screen).
    void screenshot(int number) const
    {
        QPixmap picture;
        if (QGuiApplication::platformName() == QLatin1String("xcb") && m_window->windowHandle())
            picture = m_window->windowHandle()->screen()->grabWindow(m_window->winId());
        if (picture.isNull())
            picture = m_window->grab();
        const QString path = m_screenshots + QStringLiteral("/query-%1.png").arg(number);
        say(QStringLiteral("screenshot\t%1\t%2")
                .arg(path, picture.save(path) ? QStringLiteral("saved") : QStringLiteral("NOT saved")));
    }

    bench::MeteredApplication &m_app;
    MainWindow *m_window;
    int m_messages;
    QString m_screenshots;
    QPointer<MessageSearch> m_search;
    int m_pages = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!bench::useFreshHome(home))
        return 1;
    QuorvelApp::ProcessSetup::beforeApplication();
    bench::MeteredApplication app(argc, argv);
    QuorvelApp::ProcessSetup::afterApplication();
    QApplication::setCursorFlashTime(0);

    QCommandLineParser options;
    options.addOptions(
        {{QStringLiteral("messages"), QString(), QStringLiteral("n"), QStringLiteral("1000000")},
         {QStringLiteral("server"), QString(), QStringLiteral("path")},
         {QStringLiteral("screenshots"), QString(), QStringLiteral("folder")},
         {QStringLiteral("trace"), QString()}});
    options.process(app);
    app.setTrace(options.isSet(QStringLiteral("trace")));
    QString screenshots = options.value(QStringLiteral("screenshots"));
    if (!screenshots.isEmpty()) {
        QDir().mkpath(screenshots);
        screenshots = QDir(screenshots).absolutePath();
    }
    DemoServer server;
    QString error;
    if (!server.start(options.value(QStringLiteral("server")), &error)) {
        say(QStringLiteral("error\t") + error);
        return 1;
    }
    int result = 0;
    {
        Application application;
        server.enterInto(*QuorvelSettings::Settings::getInstance());
        MainWindow *window = application.openMainWindow();
        // The program works beside its executable; the bench's files stay in its HOME.
        QDir::setCurrent(home.path());
        Typing typing(app, window, options.value(QStringLiteral("messages")).toInt(), screenshots);
        result = typing.run();
    }
    return result;
}
