#pragma once

#include <QWidget>

class QLabel;
class QRadioButton;
class QVBoxLayout;
class ZkNumberEdit;

// Chooser for self-destructing messages: off, once or always, with a
// lifetime from one second to one day.
class Msg_SD_Widget : public QWidget
{
    Q_OBJECT

public:
    enum TYPE_SD_MSG { SD_NONE = 0, SD_ONCE = 1, SD_ALWAYS = 2 };
    Q_ENUM(TYPE_SD_MSG)

    explicit Msg_SD_Widget(QWidget *parent = nullptr);

    // Switches to off as if the user had clicked it.
    void setNoneTypeMsg();
    // Seconds of a picker text; 0 for any other text.
    int getTimeByItem(const QString &item) const;

Q_SIGNALS:
    void sgGetTimeMsg(Msg_SD_Widget::TYPE_SD_MSG type, int time);

public Q_SLOTS:
    void clickBtnOnceMsg();
    void clickBtnAlwsysMsg();
    void clickBtnMsgNoSD();
    void itemChanged();

private:
    void initHead(QVBoxLayout *layout);
    void initOnceMsgLine(QVBoxLayout *layout);
    void initAlwaysMsgLine(QVBoxLayout *layout);
    void initBtnMsgNoSD(QVBoxLayout *layout);

    // One radio button with its picker beside it; the picker starts hidden.
    QRadioButton *addChoiceRow(QVBoxLayout *layout, const QString &text, const QString &buttonName,
                               ZkNumberEdit **picker, const QString &pickerName);
    ZkNumberEdit *makePicker(const QString &objectName);
    void markChosen(QRadioButton *chosen);

    QLabel *m_head = nullptr;
    QRadioButton *m_onceButton = nullptr;
    ZkNumberEdit *m_oncePicker = nullptr;
    QRadioButton *m_alwaysButton = nullptr;
    ZkNumberEdit *m_alwaysPicker = nullptr;
    QRadioButton *m_offButton = nullptr;
    TYPE_SD_MSG m_type = SD_ONCE;
};
