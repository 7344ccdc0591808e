/*
 * Presents one editable field to QML as notifying properties, while the program drives it through
 * IPropertyService. Writing the value property is treated as a user's edit and runs through the
 * callbacks given to the constructor; updateValue() is the program's way in. The change handler is
 * told which of the two it was.
 */
#pragma once

#include "IPropertyService.h"

#include <QObject>
#include <QVariant>

#include <functional>

// One field of a program object edited through QML: its value, display text, title
// and flags, and the callbacks that check, adjust, format, parse and take the value.
class CompositeProperty : public QObject, public IPropertyService
{
    Q_OBJECT
    Q_PROPERTY(int type READ type CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)

public:
    using ChangeHandler = std::function<void(const QVariant &value, bool byUser)>;
    using Validator = std::function<bool(const QVariant &value, QString &message)>;
    using Adjuster = std::function<void(QVariant &value)>;
    using Formatter = std::function<QString(const QVariant &value)>;
    using Parser = std::function<QVariant(const QString &text)>;

    // The callbacks are called without a check for emptiness, and an empty std::function throws
    // when called. The parser is needed only once convertFromText(true) is set.
    CompositeProperty(int type, ChangeHandler changeHandler, Validator validator, Adjuster adjuster,
                      Formatter formatter, Parser parser);

    int type() const { return m_type; }
    QString text() const { return m_text; }
    QString title() const { return m_title; }
    QVariant value() const { return m_value; }
    bool enabled() const { return m_enabled; }
    bool visible() const { return m_visible; }
    // Like enabled and visible, this is only stored and announced; setValue() does not consult it.
    bool readOnly() const { return m_readOnly; }

    void setTitle(const QString &title);
    void setEnabled(bool enabled);
    void setVisible(bool visible);
    void setReadOnly(bool readOnly);
    // The user's edit.
    void setValue(QVariant value);

    // IPropertyService
    void updateValueText() override;
    // Skips the empty check, parser, validator and adjuster, and calls the change handler with
    // byUser false even if the value is the same.
    void updateValue(const QVariant &value) override;
    // Applies to user edits only; the message is what error() carries when the entry is blank.
    void checkOnEmpty(bool check, const QString &message) override;
    // When on, setValue() runs the entered text through the parser; when off, the QVariant from
    // QML is used as it came.
    void convertFromText(bool convert) override;

Q_SIGNALS:
    void textChanged();
    void titleChanged();
    void valueChanged();
    void enabledChanged();
    void visibleChanged();
    void readOnlyChanged();
    // Emitted for a blank or rejected edit; the stored value is then unchanged.
    void error(const QString &message);

private:
    // Returns true when the caller must emit the change signal itself: the field changed and no
    // bulk lock is active. It can be defined in the source file because only the setters there use
    // it.
    template<class T> bool changeField(T &field, const T &value, int pendingField);
    void setTextAndNotify(const QString &text);
    // Common end of both ways in; byUser decides whether an unchanged value stops here and whether
    // a bulk lock holds back valueChanged().
    void commonUpdate(const QVariant &value, bool byUser);

    const int m_type;
    QString m_emptyMessage;
    bool m_checkOnEmpty = false;
    bool m_convertFromText = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_readOnly = false;
    // What the user typed, until the formatter's result for an accepted value replaces it.
    QString m_text;
    QString m_title;
    // Invalid until a first value is taken.
    QVariant m_value;
    ChangeHandler m_changeHandler;
    Validator m_validator;
    Adjuster m_adjuster;
    Formatter m_formatter;
    Parser m_parser;
};

// Gives the owner's view of the same object; ownership does not change, and null stays null.
IPropertyService *PropertyService(CompositeProperty *property);
