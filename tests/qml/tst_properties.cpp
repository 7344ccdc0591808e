/*
 * Checks the value pipeline behind editable fields: a property with pluggable steps, the lock that
 * holds back its signals, and the adapter and controller that bind to another object. A user's
 * edit goes through setValue, which can parse, validate and adjust it before the handler hears of
 * it, while updateValue is the program's own way in. The tests build a Field or a Target, prepare
 * it, and only then attach signal spies, so that the counts cover just the step under test.
 * Adapter and controller take their target first and bind in componentComplete.
 */
#include "CompositeProperty.h"
#include "PropertyAdapter.h"
#include "PropertyBulkUpdateLock.h"
#include "PropertyController.h"
#include "TestRunner.h"

#include <QtTest>

#include <memory>

namespace {

// One run of the change handler, kept so that a test can tell a user's edit from a program update.
struct Call
{
    QVariant value;
    bool byUser;
};

// A number field: text "<n> pcs", the validator refuses negatives, the adjuster caps at 100.
struct Field
{
    // The property is declared after the members its callbacks use, so it is destroyed first and
    // cannot call back into a dead list or string.
    QList<Call> changes;
    int validatorCalls = 0;
    QString suffix = QStringLiteral(" pcs");
    std::unique_ptr<CompositeProperty> property;

    Field()
    {
        // The callbacks capture this, so a Field has to stay at the address where it was built;
        // moving one would leave them pointing at the old object. Their order is change handler,
        // validator, adjuster, value to text, text to value. Parsing keeps what stands before the
        // first space: "12 boxes" becomes 12.
        property = std::make_unique<CompositeProperty>(
            7,
            [this](const QVariant &value, bool byUser) {
                changes.append({value, byUser});
            },
            [this](const QVariant &value, QString &message) {
                // Counted before the verdict, so refused values count too and a test can prove
                // that the validator was not asked.
                ++validatorCalls;
                if (value.toInt() >= 0)
                    return true;
                message = QStringLiteral("negative");
                return false;
            },
            [](QVariant &value) { value = qMin(value.toInt(), 100); },
            [this](const QVariant &value) { return value.isValid() ? value.toString() + suffix : QString(); },
            [](const QString &text) { return QVariant(text.section(QLatin1Char(' '), 0, 0).toInt()); });
    }
};

// Records the order in which a property's change signals arrive.
class SignalLog : public QObject
{
public:
    // Only signals sent after construction are logged, so set up the property first.
    explicit SignalLog(CompositeProperty *property)
    {
        const std::pair<const char *, void (CompositeProperty::*)()> all[]
            = {{"title", &CompositeProperty::titleChanged},
               {"value", &CompositeProperty::valueChanged},
               {"enabled", &CompositeProperty::enabledChanged},
               {"visible", &CompositeProperty::visibleChanged},
               {"readOnly", &CompositeProperty::readOnlyChanged},
               {"text", &CompositeProperty::textChanged}};
        for (const auto &entry : all) {
            const QString name = QString::fromLatin1(entry.first);
            // Passing this as the context ends the connections when the log is destroyed, so a
            // property that outlives it cannot write to a dead list.
            connect(property, entry.second, this, [this, name] { names.append(name); });
        }
    }

    QStringList names;
};

// A plain QObject to bind to, with one property of each kind the tests need: count can be written
// and notifies, name has no setter, and value is typed QVariant and ignores writes.
class Target : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)

public:
    int count() const { return m_count; }
    void setCount(int count)
    {
        // Notifying only on a real change keeps a binding that writes back the same number from
        // going round in circles.
        if (count == m_count)
            return;
        m_count = count;
        Q_EMIT countChanged();
    }
    QString name() const { return QStringLiteral("fixed"); }
    QVariant value() const { return QVariant::fromValue(QVariant(m_count)); }
    void setValue(const QVariant &) { }

Q_SIGNALS:
    void countChanged();
    void valueChanged();

private:
    int m_count = 3;
};

} // namespace

class TestProperties : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userEdits_data()
    {
        QTest::addColumn<QVariant>("entered");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("changes");
        // The adjusted row enters 500, which the validator accepts and the adjuster cuts to 100;
        // the handler must receive the 100, not the 500.
        QTest::newRow("accepted") << QVariant(5) << QVariant(5) << QStringLiteral("5 pcs") << QString() << 1;
        QTest::newRow("adjusted") << QVariant(500) << QVariant(100) << QStringLiteral("100 pcs") << QString()
                                  << 1;
        // The refused text stays in the field; the value does not change.
        QTest::newRow("refused") << QVariant(-1) << QVariant(10) << QStringLiteral("-1")
                                 << QStringLiteral("negative") << 0;
        // Spaces alone count as empty. Unlike the row above, the entered text is dropped and the
        // field goes back to showing the stored value.
        QTest::newRow("blank refused by the empty check")
            << QVariant(QStringLiteral("   ")) << QVariant(10) << QStringLiteral("10 pcs")
            << QStringLiteral("required") << 0;
    }
    void userEdits()
    {
        QFETCH(QVariant, entered);
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(int, changes);
        Field field;
        field.property->checkOnEmpty(true, QStringLiteral("required"));
        field.property->updateValue(10);
        // The program update to 10 also reaches the handler, so its entry is removed before the
        // edit is counted.
        field.changes.clear();
        QSignalSpy errors(field.property.get(), &CompositeProperty::error);

        field.property->setValue(entered);
        QCOMPARE(field.property->value(), stored);
        QCOMPARE(field.property->text(), text);
        // Without an error signal the comparison falls back to an empty string, which is what the
        // accepted rows expect.
        QCOMPARE(errors.isEmpty() ? QString() : errors.first().first().toString(), error);
        QCOMPARE(field.changes.size(), changes);
        if (changes) {
            QCOMPARE(field.changes.first().value, stored);
            QVERIFY(field.changes.first().byUser);
        }
    }

    // Entering the value already held ends early: no validation, no handler call and no signal.
    void userValueEqualToStoredSkipsValidatorAndHandler()
    {
        Field field;
        field.property->updateValue(4);
        field.changes.clear();
        QSignalSpy values(field.property.get(), &CompositeProperty::valueChanged);
        field.property->setValue(4);
        QCOMPARE(field.validatorCalls, 0);
        QVERIFY(field.changes.isEmpty());
        QVERIFY(values.isEmpty());
    }

    void convertFromTextParsesTheEnteredText()
    {
        Field field;
        // With this switched on, setValue treats its argument as typed text and parses it first.
        // The shown text is then rebuilt from the number, so "12 boxes" turns into "12 pcs".
        field.property->convertFromText(true);
        field.property->setValue(QStringLiteral("12 boxes"));
        QCOMPARE(field.property->value(), QVariant(12));
        QCOMPARE(field.property->text(), QStringLiteral("12 pcs"));
    }

    void programUpdateOfTheSameValueStillTellsTheHandler()
    {
        Field field;
        field.property->updateValue(8);
        QSignalSpy values(field.property.get(), &CompositeProperty::valueChanged);
        field.property->updateValue(8);
        QVERIFY(values.isEmpty());
        // Two updates to 8 make two handler calls but only one change of value. A handler must
        // therefore expect to be told the same value again.
        QCOMPARE(field.changes.size(), 2);
        QCOMPARE(field.changes.last().byUser, false);
    }

    void updateValueTextSignalsOnlyWhenTheTextChanges()
    {
        Field field;
        field.property->updateValue(8);
        QSignalSpy values(field.property.get(), &CompositeProperty::valueChanged);
        field.property->updateValueText();
        QVERIFY(values.isEmpty());
        QSignalSpy texts(field.property.get(), &CompositeProperty::textChanged);
        // Changing the suffix alters what the converter would return, but the property cannot know
        // that; updateValueText makes it run the converter again. The value signal comes along
        // with the text signal although the number is still 8.
        field.suffix = QStringLiteral(" boxes");
        field.property->updateValueText();
        QCOMPARE(field.property->text(), QStringLiteral("8 boxes"));
        QCOMPARE(texts.size(), 1);
        QCOMPARE(values.size(), 1);
    }

    void bulkLockDefersUntilTheOutermostEnds()
    {
        Field field;
        field.property->setTitle(QStringLiteral("Count"));
        SignalLog log(field.property.get());
        {
            // Locks nest: the end of the inner one releases nothing while the outer one lives.
            PropertyBulkUpdateLock outer;
            {
                PropertyBulkUpdateLock inner;
                field.property->setReadOnly(true);
                field.property->updateValue(1);
                // Same title: still announced once at the end.
                field.property->setTitle(QStringLiteral("Count"));
            }
            field.property->updateValue(2);
            field.property->setVisible(false);
            // Text changes are never deferred.
            QCOMPARE(log.names, (QStringList {QStringLiteral("text"), QStringLiteral("text")}));
            // Only the signals wait; the value itself is already the new one inside the lock.
            QCOMPARE(field.property->value(), QVariant(2));
        }
        // The two value updates are merged into one signal, and the held signals follow a fixed
        // order, not the order of the calls: readOnly was set first but is announced last.
        QCOMPARE(
            log.names,
            (QStringList {QStringLiteral("text"), QStringLiteral("text"), QStringLiteral("title"),
                          QStringLiteral("value"), QStringLiteral("visible"), QStringLiteral("readOnly")}));
    }

    void userEditsAreNotDeferred()
    {
        Field field;
        QSignalSpy values(field.property.get(), &CompositeProperty::valueChanged);
        PropertyBulkUpdateLock lock;
        field.property->setValue(3);
        // Compared while the lock is still alive, so the signal must have been sent from within
        // setValue.
        QCOMPARE(values.size(), 1);
    }

    void propertyGoneBeforeTheLockEnds()
    {
        auto field = std::make_unique<Field>();
        PropertyBulkUpdateLock lock;
        field->property->setEnabled(false);
        // The property dies with a change still waiting to be announced. There is nothing to
        // compare: the test is that the lock, which ends after this line, copes with a property
        // that no longer exists.
        field.reset();
    }

    void adapterFollowsAWritableProperty()
    {
        Target target;
        PropertyAdapter adapter;
        adapter.setTarget(&target);
        adapter.setPropertyName(QStringLiteral("count"));
        QSignalSpy values(&adapter, &PropertyAdapter::valueChanged);
        // The target's value is picked up here, not in the setters above, and the spy is attached
        // beforehand to count that first change as well.
        adapter.componentComplete();
        QCOMPARE(adapter.value(), QVariant(3));
        QCOMPARE(adapter.text(), QStringLiteral("3"));
        QVERIFY(!adapter.readOnly());

        adapter.setValue(9);
        QCOMPARE(target.count(), 9);
        QCOMPARE(adapter.value(), QVariant(9));
        target.setCount(11);
        QCOMPARE(adapter.value(), QVariant(11));
        // One signal each for the binding, the write of 9 and the target's own change to 11. A
        // write that was announced again when the target notified would make it four.
        QCOMPARE(values.size(), 3);
    }

    void adapterRefusesAReadOnlyProperty()
    {
        Target target;
        PropertyAdapter adapter;
        adapter.setTarget(&target);
        adapter.setPropertyName(QStringLiteral("name"));
        adapter.componentComplete();
        QVERIFY(adapter.readOnly());
        QSignalSpy errors(&adapter, &PropertyAdapter::error);
        QSignalSpy values(&adapter, &PropertyAdapter::valueChanged);
        adapter.setValue(QStringLiteral("other"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Value can't be set"));
        // The refused write still sends a value signal though nothing changed, which lets a
        // control showing "other" read "fixed" again.
        QCOMPARE(values.size(), 1);
        QCOMPARE(adapter.value(), QVariant(QStringLiteral("fixed")));
    }

    void adapterWithoutTargetHoldsItsValue()
    {
        PropertyAdapter adapter;
        // With no target to read from, completing the adapter must not wipe a value set earlier.
        adapter.setValue(5);
        adapter.componentComplete();
        QCOMPARE(adapter.value(), QVariant(5));
    }

    void controllerMirrorsACompositeProperty()
    {
        Field field;
        field.property->setTitle(QStringLiteral("Count"));
        field.property->updateValue(6);
        PropertyController controller;
        controller.setTarget(field.property.get());
        QSignalSpy titles(&controller, &PropertyController::titleChanged);
        QSignalSpy values(&controller, &PropertyController::valueChanged);
        QSignalSpy errors(&controller, &PropertyController::error);
        controller.componentComplete();
        // The spies are attached before completion, so the first reading of the target is seen as
        // a title change.
        QCOMPARE(titles.size(), 1);
        QCOMPARE(controller.title(), QStringLiteral("Count"));
        QCOMPARE(controller.text(), QStringLiteral("6 pcs"));
        QCOMPARE(controller.value(), QVariant(6));
        QVERIFY(controller.enabled());

        field.property->setEnabled(false);
        QVERIFY(!controller.enabled());
        // The write passes through the controller to the property, whose validator refuses it; the
        // property's error comes back out through the controller.
        controller.setValue(-4);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("negative"));
        controller.setValue(7);
        QCOMPARE(field.property->value(), QVariant(7));
        // Only a lower bound, so that extra value signals do not fail the test.
        QVERIFY(values.size() >= 2);
    }

    void controllerUnwrapsNestedVariants()
    {
        Target target;
        PropertyController controller;
        controller.setTarget(&target);
        controller.componentComplete();
        // The value is read through a property typed QVariant and must arrive as the plain number,
        // with no further variant around it.
        QCOMPARE(controller.value(), QVariant(3));
        // No title, readOnly or visible on the target: the unbound defaults.
        QCOMPARE(controller.title(), QString());
        QVERIFY(!controller.readOnly());
        QVERIFY(controller.visible());
    }

    void controllerWithoutTargetRefusesWrites()
    {
        PropertyController controller;
        controller.componentComplete();
        QSignalSpy errors(&controller, &PropertyController::error);
        QSignalSpy values(&controller, &PropertyController::valueChanged);
        controller.setValue(1);
        QCOMPARE(errors.size(), 1);
        // As with a read-only target, the refusal sends both an error and a value signal. The 1 is
        // not kept, so the value stays invalid.
        QCOMPARE(values.size(), 1);
        QVERIFY(controller.enabled());
        QVERIFY(!controller.value().isValid());
    }
};

// Target and TestProperties both carry Q_OBJECT in this source file, so the moc output has to be
// included here, after their definitions.
QUORVEL_TEST_MAIN(TestProperties)
#include "tst_properties.moc"
