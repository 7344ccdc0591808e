/*
 * Drives a process-wide table of self-registering objects through its static lookup, delete and
 * initialise calls, and then through QML. The table outlives each test slot, so order matters: Qt
 * Test runs slots as declared, and each slot must destroy what it made before the next begins.
 * AppObject goes through the template and expects the fixed id 1, while Counted lets the registry
 * pick an id and counts its initialisation hook. The QML slots check that the engine sees the same
 * C++ objects and does not take them over.
 */
#include "AppModule.h"
#include "ClipboardProxy.h"
#include "Singletone.h"
#include "SingletoneRegistrar.h"
#include "TestRunner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// Stands in for the application object: a QObject that registers itself.
class AppObject : public QObject, public Singletone<AppObject>
{
    Q_OBJECT

public:
    // QObject is listed first among the bases, so it is fully built before the registry receives
    // `this`. The name is set only in the body, after registration, so it is still empty while the
    // base constructor runs.
    explicit AppObject(const QString &name, bool protectedFlag = false)
        : Singletone<AppObject>(this, protectedFlag)
    {
        setObjectName(name);
    }
};

class Counted : public QObject, public SingletoneBase
{
    Q_OBJECT

public:
    // Passing INVALID_INSTANCE_ID leaves the choice of id to the registry.
    explicit Counted(bool protectedFlag = false)
        : SingletoneBase(INVALID_INSTANCE_ID, protectedFlag, this)
    {
    }
    // Counts only calls made after construction: a virtual call from a base constructor would not
    // reach this class's override.
    int hookCalls = 0;

protected:
    void onInitialize() override { ++hookCalls; }
};

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs first: nothing has registered yet in this process.
    void applicationObjectAlwaysTakesIdOne()
    {
        QCOMPARE(SingletoneBase::Instance(0), nullptr);
        auto first = std::make_unique<AppObject>(QStringLiteral("first"));
        QCOMPARE(first->id(), 1ul);
        QCOMPARE(AppObject::instanceId(), 1ul);
        Counted other;
        QCOMPARE(other.id(), 2ul);

        // Frees id 1 while `other` still holds 2. The next AppObject must get 1 again, which shows
        // that the id is fixed for the application object and not simply the next number.
        first.reset();
        QCOMPARE(SingletoneBase::Instance(1), nullptr);
        AppObject second(QStringLiteral("second"));
        QCOMPARE(second.id(), 1ul);
        QCOMPARE(SingletoneBase::Instance(1)->object(), &second);
        QCOMPARE(AppObject::GetQmlObject(nullptr, nullptr), &second);
    }

    void instanceBounds()
    {
        Counted instance;
        // Needs the new object to hold the highest id in the table. With id 3, `size` is 4: asking
        // for 4 must give null or false, and only 5 must throw, so the bound itself counts as an
        // empty place.
        const unsigned long size = instance.id() + 1;
        QCOMPARE(SingletoneBase::Instance(instance.id()), &instance);
        QCOMPARE(SingletoneBase::Instance(size), nullptr);
        QVERIFY(!SingletoneBase::Contains(size));
        QVERIFY(!SingletoneBase::Contains(SingletoneBase::INVALID_INSTANCE_ID));
        QVERIFY_EXCEPTION_THROWN(SingletoneBase::Instance(size + 1), std::out_of_range);
        QVERIFY_EXCEPTION_THROWN(SingletoneBase::Contains(size + 1), std::out_of_range);
    }

    void deleteSparesProtectedInstances()
    {
        QPointer<Counted> plain = new Counted(false);
        QPointer<Counted> guarded = new Counted(true);
        // The ids are copied first because `plain` turns null once its object is deleted, and the
        // later checks still need the number.
        const unsigned long plainId = plain->id();
        const unsigned long guardedId = guarded->id();

        QVERIFY(!SingletoneBase::Delete(SingletoneBase::INVALID_INSTANCE_ID));
        QVERIFY(!SingletoneBase::Delete(guardedId));
        QVERIFY(guarded);
        QVERIFY(SingletoneBase::Delete(plainId));
        QVERIFY(!plain);
        QVERIFY(!SingletoneBase::Contains(plainId));
        QVERIFY(!SingletoneBase::Delete(plainId));
        // Delete refused this one, so the test frees it directly. The check that follows shows
        // that destruction alone takes the object out of the table.
        delete guarded.data();
        QVERIFY(!SingletoneBase::Contains(guardedId));
    }

    void deleteAllLeavesPendingAndProtected()
    {
        QPointer<Counted> pending = new Counted(false);
        QPointer<Counted> ready = new Counted(false);
        QPointer<Counted> guarded = new Counted(true);
        // Calling setup() is what separates `ready` and `guarded` from `pending`. DeleteAll must
        // skip an object that has not been set up, even when its argument is true; that argument
        // only widens the sweep to protected objects.
        ready->setup(false);
        guarded->setup(false);

        SingletoneBase::DeleteAll(false);
        QVERIFY(pending);
        QVERIFY(!ready);
        QVERIFY(guarded);

        SingletoneBase::DeleteAll(true);
        QVERIFY(pending);
        QVERIFY(!guarded);
        delete pending.data();
    }

    void initializationRunsOnceAndAgainForTheSameId()
    {
        auto first = std::make_unique<AppObject>(QStringLiteral("app"));
        Counted counted;
        QVERIFY(!counted.isInitialized());
        // Both calls ask for initialisation, yet the hook may run only once between them, hence
        // the count of 1.
        counted.setup(true);
        counted.initialize();
        QCOMPARE(counted.hookCalls, 1);
        QVERIFY(counted.isInitialized());

        // Holds only if no earlier slot initialised id 1, because the initialised state belongs to
        // the id and survives the object. After this slot, id 1 stays initialised for the rest of
        // the process.
        QVERIFY(!first->isInitialized());
        first->initialize();
        first.reset();
        // A new application object under the same id is initialised at once.
        AppObject again(QStringLiteral("again"));
        QVERIFY(again.isInitialized());
    }

    void qmlSingletonIsTheRegisteredObject()
    {
        // Must precede the registration, which is process-wide and keyed by the type's hash;
        // registering AppObject in an earlier slot would fail this check.
        QVERIFY(!SingletoneBase::IsRegistered(typeid(AppObject).hash_code()));
        SingletoneRegistrar::registerSingletone<AppObject>("Test.App", 1, 0, "App");
        QVERIFY(SingletoneBase::IsRegistered(typeid(AppObject).hash_code()));

        QPointer<AppObject> app = new AppObject(QStringLiteral("registered"));
        {
            // The inner scope ends the engine before `app` is checked. Locals die in reverse
            // order, so the created object and the component go before the engine they depend on.
            QQmlEngine engine;
            QQmlComponent component(&engine);
            component.setData(
                "import QtQml 2.12\nimport Test.App 1.0\nQtObject { property string name: App.objectName }",
                QUrl());
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            QCOMPARE(object->property("name").toString(), QStringLiteral("registered"));
        }
        // The engine never owns it.
        QVERIFY(app);
        delete app.data();
    }

    void commonModuleTypes()
    {
        Quorvel::AppModule::registerQmlTypes();
        QQmlEngine engine;

        QQmlComponent uncreatable(&engine);
        uncreatable.setData("import QtQml 2.12\nimport Quorvel.Common 1.0\nCompositeProperty {}", QUrl());
        QVERIFY(uncreatable.isError());
        // An unknown type or a failed import would also be an error, so the message is checked to
        // show that the type was found but may not be created.
        QVERIFY(uncreatable.errorString().contains(QStringLiteral("Uncreatable type")));

        QQmlComponent clipboard(&engine);
        clipboard.setData("import QtQml 2.12\nimport Quorvel.Common 1.0\n"
                          "QtObject { property Clipboard clip: Clipboard {}\n"
                          "           property PropertyAdapter adapter: PropertyAdapter {}\n"
                          "           property PropertyController controller: PropertyController {} }",
                          QUrl());
        std::unique_ptr<QObject> object(clipboard.create());
        QVERIFY2(object, qPrintable(clipboard.errorString()));
        auto *clip = object->property("clip").value<ClipboardProxy *>();
        QVERIFY(clip);
        // The spy is connected before the write so that an immediate signal is not missed, and the
        // final check waits with QTRY_VERIFY because the clipboard may report the change later
        // through the event loop.
        QSignalSpy changed(clip, &ClipboardProxy::textChanged);
        clip->setProperty("text", QStringLiteral("code 42"));
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("code 42"));
        QCOMPARE(clip->text(), QStringLiteral("code 42"));
        QTRY_VERIFY(!changed.isEmpty());
    }
};

QUORVEL_TEST_MAIN(TestRegistry)
#include "tst_registry.moc"
