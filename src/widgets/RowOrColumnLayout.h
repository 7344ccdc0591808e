#pragma once

#include <QLayout>
#include <QList>

// Lays its items out side by side where the width allows each of them its
// least width, and one under the other where it does not: a picture beside
// a form in a wide pane and above it in a narrow one, a field beside its
// button or under it. Items added with a stretch take the room left on
// their row, or the whole width in a column; the others are as wide as they
// ask for, at the left.
class RowOrColumnLayout : public QLayout
{
public:
    explicit RowOrColumnLayout(QWidget *parent = nullptr);
    ~RowOrColumnLayout() override;

    void addItem(QLayoutItem *item) override;
    void addWidget(QWidget *widget, int stretch = 0);
    void addLayout(QLayout *layout, int stretch = 0);
    // The gap between items beside each other and between items one under
    // the other; the style's by default.
    void setSpacings(int beside, int under);

    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry
    {
        QLayoutItem *item = nullptr;
        int stretch = 0;
    };

    QList<Entry> shownEntries() const;
    bool fitsInRow(int width) const;
    // Places the items in rect when apply is set; the height they take.
    int arrange(const QRect &rect, bool apply) const;
    int arrangeRow(const QRect &area, bool apply) const;
    int arrangeColumn(const QRect &area, bool apply) const;
    int besideGap() const;
    int underGap() const;

    QList<Entry> m_entries;
    int m_beside = -1;
    int m_under = -1;
};
