/*
 * Replaces the accessible interface of combo boxes with one that also offers the chosen item as
 * text. install() registers comboBoxFactory with Qt, which calls it when an interface for an
 * object is first needed. The name, the value and the text methods all take their string from
 * chosen(), so they agree with each other.
 */
#include "ComboBoxAccessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

namespace {

class ComboBoxInterface : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ComboBoxInterface(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    // Only a box that cannot be edited hands out this object as the text interface. The cast to
    // QAccessibleTextInterface comes before the conversion to void*, because with two base classes
    // the two pointers differ.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // An editable box's text is its line edit's, which has the interface.
        if (type == QAccessible::TextInterface && !box()->isEditable())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Index 0 is the list and index 1 the line edit; childCount, child and indexOfChild must keep
    // to the same numbering.
    int childCount() const override { return box()->isEditable() && box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (box()->isEditable() && box()->lineEdit()->rect().contains(x, y))
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    // The name is the chosen item (the label is a relation on this desktop)
    // unless one was given.
    QString text(QAccessible::Text kind) const override
    {
        // The value is the chosen item even when the box was given a name of its own; the name is
        // the item only when it was not.
        if (kind == QAccessible::Value || (kind == QAccessible::Name && box()->accessibleName().isEmpty()))
            return chosen();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QString localizedActionDescription(const QString &action) const override
    {
        if (action == showMenuAction() || action == pressAction())
            return QCoreApplication::translate("ComboBoxAccessibility", "Открыть список");
        return {};
    }
    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        // Both actions do the same: they close a list that is showing and open one that is not.
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The chosen item as read-only text, with no caret and no selection.
    QString text(int startOffset, int endOffset) const override
    {
        // Offsets outside the text are pulled into it, and a negative end means up to the end. For
        // a text of six characters, (2, -1) gives the last four, and (4, 2) gives nothing, since
        // the end is never put before the start.
        const QString whole = chosen();
        const int start = qBound(0, startOffset, whole.size());
        const int end = endOffset < 0 ? whole.size() : qBound(start, endOffset, whole.size());
        return whole.mid(start, end - start);
    }
    int characterCount() const override { return chosen().size(); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    int selectionCount() const override { return 0; }
    // Both offsets are written although nothing is selected, so the caller does not read unset
    // values.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    // The whole text is reported as one run without attributes, so whichever offset is asked
    // about, the range is 0 to the character count.
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    // In an editable box this is what stands in the line edit, including typed text that matches
    // no item.
    QString chosen() const { return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText(); }
};

// Qt asks with the object's own class name first and then with those of its base classes, so
// subclasses of QComboBox arrive here too and the cast holds for them. A null result leaves the
// object to other factories.
QAccessibleInterface *comboBoxFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QComboBox"))
        return new ComboBoxInterface(static_cast<QComboBox *>(object));
    return nullptr;
}

} // namespace

void ComboBoxAccessibility::install()
{
    // The static's initialiser runs once, on the first call, so the factory is not registered
    // twice.
    static const bool installed = [] {
        QAccessible::installFactory(comboBoxFactory);
        return true;
    }();
    Q_UNUSED(installed)
}
