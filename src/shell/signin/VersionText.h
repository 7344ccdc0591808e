#pragma once

#include <QWidget>

class QTimer;

// The program's version at the foot of a sign-in page, as the QML pages show
// it (qml/SignIn/SignInPage.qml): 12-pixel text whose tooltip, after a second
// under the pointer, names the stored session, drawn as Qt Quick Controls'
// tooltip is (white, a dark grey border, 6 pixels of padding, 3 pixels above
// the text). place() puts both at the foot of the page.
class VersionText : public QWidget
{
    Q_OBJECT

public:
    explicit VersionText(QWidget *page);

    void setSession(const QString &session);
    QString session() const { return m_session; }
    // Places the text centred at bottomMargin above the page's foot.
    void place(int bottomMargin);
    // The text's height as the page lays it out.
    int textHeight() const;
    bool isToolTipShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showToolTip();

    QString m_session;
    // Where the text lies in the page; the widget covers it to whole pixels.
    QPointF m_textPosition;
    QTimer *m_delay = nullptr;
    QWidget *m_toolTip = nullptr;
};
