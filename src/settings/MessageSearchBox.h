#pragma once

#include "WrappingGroupBox.h"
#include <QPointer>

class LockedMark;
class MessageSearch;
class QCheckBox;
class QLabel;
class QPushButton;

// The Settings group "Поиск по сообщениям": whether the encrypted index is
// kept on this computer (off deletes it at once; an organisation may lock
// it), what search covers now,
// how far the walk through the history has come and how many messages the
// index holds, and a button that builds it again.
class MessageSearchBox : public WrappingGroupBox
{
    Q_OBJECT

public:
    explicit MessageSearchBox(MessageSearch *search, QWidget *parent = nullptr);

    QCheckBox *keepIndex() const { return m_keepIndex; }
    LockedMark *lockedMark() const { return m_locked; }
    QLabel *status() const { return m_status; }
    QLabel *progress() const { return m_progress; }
    QPushButton *rebuildButton() const { return m_rebuild; }

private:
    void showState();
    void showProgress();

    QPointer<MessageSearch> m_search;
    QCheckBox *m_keepIndex = nullptr;
    LockedMark *m_locked = nullptr; // the organisation set the switch
    QLabel *m_status = nullptr;
    QLabel *m_progress = nullptr;
    QPushButton *m_rebuild = nullptr;
};
