#include "NetworkGate.h"

#include "ICommandHandler.h"
#include "INotificationHandler.h"
#include "requests_logging.h"

#include <QJsonValue>

namespace {

const QString kActionId = QStringLiteral("actionId");
const QString kCommand = QStringLiteral("command");
const QString kStatus = QStringLiteral("status");
const QString kErrorCode = QStringLiteral("error_code");
const QString kError = QStringLiteral("error");
const QString kPayload = QStringLiteral("payload");
const QString kValue = QStringLiteral("value");
const QString kStatusFailed = QStringLiteral("failed");
const QString kStatusError = QStringLiteral("error");
const QString kStatusOk = QStringLiteral("ok");

// Folder records answer with their result in "value" instead of the envelope.
bool isNodeCommand(const QString &command)
{
    return command == QLatin1String("getNode") || command == QLatin1String("changeNode");
}

bool sameWord(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A strict read: anything but a JSON string gives an empty text.
QString stringMember(const QJsonObject &message, const QString &key)
{
    const QJsonValue value = message.value(key);
    return value.isString() ? value.toString() : QString();
}

// The text of an "error" reply: "<code>: <error>", or the error alone.
QString errorText(const QJsonObject &message)
{
    const QString code = stringMember(message, kErrorCode);
    const QString error = stringMember(message, kError);
    return code.isEmpty() ? error : QStringLiteral("%1: ").arg(code) + error;
}

} // namespace

int NetworkGate::s_nextId = 1;

NetworkGate::NetworkGate(FrameSender sender)
    : m_sender(std::move(sender))
    , m_clock([] { return std::chrono::steady_clock::now(); })
{
    CommandManager::Context::s_manager = this;
    NotificationManager::Context::s_manager = this;
    m_sweepTimer.setInterval(kSweepInterval);
    QObject::connect(&m_sweepTimer, &QTimer::timeout, &m_context, [this] { sweepExpired(); });
}

NetworkGate::~NetworkGate()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    m_sweepTimer.stop();
    CommandManager::Context::s_manager = nullptr;
    NotificationManager::Context::s_manager = nullptr;

    // Pending requests and listeners go without any callback. Move them out
    // first so nothing their destructors do can reach half-cleared tables.
    auto requests = std::move(m_requests);
    auto listeners = std::move(m_listeners);
    m_requests.clear();
    m_listeners.clear();
    m_listenerIds.clear();
    m_running.clear();
    m_deadlines.clear();
    m_queue.clear();
    if (!requests.empty())
        qCDebug(lcRequests) << "NetworkGate::~NetworkGate" << requests.size() << "pending requests dropped";
}

void NetworkGate::setSweepInterval(std::chrono::milliseconds interval)
{
    m_sweepTimer.setInterval(interval);
}

void NetworkGate::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

ICommandHandler *NetworkGate::find(const QString &name) const
{
    for (const auto &[id, request] : m_requests) {
        // A request whose owner is gone no longer stands for anyone.
        if (request && request->name() == name && !request->contextLost())
            return request.get();
    }
    return nullptr;
}

int NetworkGate::sendRequest(std::unique_ptr<ICommandHandler> &&request)
{
    if (!request) {
        qCWarning(lcRequests) << "NetworkGate::sendRequest: null request refused";
        return 0;
    }
    const int id = s_nextId++;
    m_requests[id] = std::move(request);
    m_queue.push_back(id);
    processNextRequest();
    return id;
}

bool NetworkGate::cancelRequest(int id)
{
    if (m_running.count(id) == 0)
        return false;
    qCDebug(lcRequests) << "NetworkGate::cancelRequest" << id;
    removeCommand(id);
    return true;
}

int NetworkGate::addListener(std::shared_ptr<INotificationHandler> handler)
{
    if (!handler)
        return 0;
    const QString name = handler->name();
    for (const auto &[listenerName, listenerId] : m_listenerIds) {
        if (sameWord(listenerName, name)) {
            qCWarning(lcRequests) << "NetworkGate::addListener: a listener for" << name << "already exists as"
                                  << listenerId;
            return 0;
        }
    }
    const int id = s_nextId++;
    m_listeners[id] = std::move(handler);
    m_listenerIds[name] = id;
    return id;
}

bool NetworkGate::removeListener(int id)
{
    const auto it = m_listeners.find(id);
    if (it == m_listeners.end())
        return false;
    // Keep the handler alive until the tables are consistent: it may be the one
    // whose callback is running right now.
    const std::shared_ptr<INotificationHandler> listener = std::move(it->second);
    m_listeners.erase(it);
    if (listener)
        m_listenerIds.erase(listener->name());
    return true;
}

void NetworkGate::processNextRequest()
{
    if (m_queue.empty())
        return;
    const int id = m_queue.front();
    m_queue.pop_front();
    const auto it = m_requests.find(id);
    if (it == m_requests.end() || !it->second)
        return;
    ICommandHandler *request = it->second.get();

    const QJsonValue value = request->serialize();
    QJsonObject object = value.isObject() ? value.toObject() : QJsonObject();
    object.insert(kActionId, id);
    const QString name = request->name();
    // Running before the frame leaves, so even a reply delivered from inside
    // the sender finds its request.
    enqueueRequest(id, request->timeoutSeconds());
    if (m_linkOpen && !m_linkOpen()) {
        // Nothing would answer it: it ends now, not at its deadline.
        qCInfo(lcRequests) << "NetworkGate::processNextRequest: no link, request" << id << name << "expires";
        QTimer::singleShot(0, &m_context, [this, id] { expireOne(id); });
        return;
    }
    qCDebug(lcRequests) << "NetworkGate::processNextRequest" << id << name;
    if (m_sender)
        m_sender(name, object);
    else
        qCWarning(lcRequests) << "NetworkGate::processNextRequest: no link, request" << id << name
                              << "waits for its deadline";
}

void NetworkGate::enqueueRequest(int id, int timeoutSeconds)
{
    const int seconds = timeoutSeconds < 1 ? kDefaultTimeoutSeconds : timeoutSeconds;
    m_deadlines.emplace(id, m_clock() + std::chrono::seconds(seconds));
    m_running.insert(id);
    updateSweepTimer();
}

void NetworkGate::removeCommand(int id)
{
    takeCommand(id);
}

std::unique_ptr<ICommandHandler> NetworkGate::takeCommand(int id)
{
    m_running.erase(id);
    m_deadlines.erase(id);
    std::unique_ptr<ICommandHandler> request;
    const auto it = m_requests.find(id);
    if (it != m_requests.end()) {
        request = std::move(it->second);
        m_requests.erase(it);
    }
    updateSweepTimer();
    return request;
}

void NetworkGate::processResponse(const QJsonObject &message)
{
    const QJsonValue actionId = message.value(kActionId);
    int id = actionId.isDouble() ? actionId.toInt() : 0;
    const QString command = stringMember(message, kCommand);

    // A registered notification name wins over any "actionId".
    const auto listenerId = m_listenerIds.find(command);
    if (listenerId != m_listenerIds.end())
        id = listenerId->second;

    // The answered request leaves the tables before its callbacks run, so they
    // may send an equal request or cancel anything without pulling the object
    // from under themselves; it is destroyed when this returns.
    const std::unique_ptr<ICommandHandler> request = takeCommand(id);
    std::shared_ptr<INotificationHandler> listener;
    Response *target = request.get();
    if (!target) {
        const auto it = m_listeners.find(id);
        if (it != m_listeners.end())
            listener = it->second;
        target = listener.get();
    }
    if (!target) {
        qCDebug(lcRequests) << "NetworkGate::processResponse: nothing waits for" << command << id;
        return;
    }
    if (target->contextLost()) {
        qCDebug(lcRequests) << "NetworkGate::processResponse: the owner of" << command << id << "is gone";
        return;
    }
    deliver(target, message);
}

void NetworkGate::deliver(Response *target, const QJsonObject &message)
{
    const QString command = stringMember(message, kCommand);
    const QString status = stringMember(message, kStatus);

    if (isNodeCommand(command)) {
        // These carry their result in "value" and may lack a status; a status
        // that says the operation went wrong still fails the request.
        if (sameWord(status, kStatusFailed))
            target->fail(ResponseError::Failed, QString());
        else if (sameWord(status, kStatusError))
            target->fail(ResponseError::Error, errorText(message));
        else
            target->deserialize(message.value(kValue));
        return;
    }

    if (!sameWord(command, target->name())) {
        qCWarning(lcRequests) << "NetworkGate::processResponse: reply" << command << "for request"
                              << target->name();
        target->fail(ResponseError::CommandMismatch, QString());
    } else if (sameWord(status, kStatusFailed)) {
        target->fail(ResponseError::Failed, QString());
    } else if (sameWord(status, kStatusError)) {
        qCDebug(lcRequests) << "NetworkGate::processResponse:" << command << "error"
                            << stringMember(message, kErrorCode);
        target->fail(ResponseError::Error, errorText(message));
    } else if (sameWord(status, kStatusOk)) {
        target->deserialize(message.value(kPayload));
    } else {
        qCWarning(lcRequests) << "NetworkGate::processResponse:" << command << "unknown status" << status;
        target->fail(ResponseError::UnknownStatus, QString());
    }
}

std::vector<int> NetworkGate::getExpiredIds() const
{
    const TimePoint now = m_clock();
    std::vector<int> ids;
    for (const auto &[id, deadline] : m_deadlines) {
        if (deadline <= now)
            ids.push_back(id);
    }
    return ids;
}

void NetworkGate::sweepExpired()
{
    for (const int id : getExpiredIds()) {
        // An earlier onTimeout may already have cancelled this one.
        const std::unique_ptr<ICommandHandler> request = takeCommand(id);
        if (!request)
            continue;
        qCInfo(lcRequests) << "NetworkGate::sweepExpired: request" << id << request->name() << "timed out";
        request->expire();
    }
}

void NetworkGate::expireAll()
{
    const std::set<int> running = m_running;
    for (const int id : running)
        expireOne(id);
}

void NetworkGate::expireOne(int id)
{
    // An earlier onTimeout may already have cancelled this one.
    const std::unique_ptr<ICommandHandler> request = takeCommand(id);
    if (!request)
        return;
    qCInfo(lcRequests) << "NetworkGate: request" << id << request->name() << "lost with the link";
    request->expire();
}

void NetworkGate::updateSweepTimer()
{
    if (m_running.empty())
        m_sweepTimer.stop();
    else if (!m_sweepTimer.isActive())
        m_sweepTimer.start();
}
