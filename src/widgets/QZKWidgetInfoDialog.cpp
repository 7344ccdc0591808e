/*
 * Builds a small dialog with a title, a subtitle and two buttons that close it, and can close it
 * by a countdown as well. setTimerClose starts a repeating timer; each of its events lowers
 * m_countdown and rewrites the subtitle, until the last one stops the timer and closes the dialog.
 * m_timerId is 0 while no countdown runs.
 */
#include "QZKWidgetInfoDialog.h"

#include "SharedDefaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTimerEvent>
#include <QVBoxLayout>

// The pointers own nothing: the dialog is the parent of the widgets and layouts and deletes them.
// Freeing the form frees just this struct.
struct QZKWidgetInfoDialog::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *close = nullptr;
    QLabel *title = nullptr;
    QLabel *subTitle = nullptr;
    QPushButton *ok = nullptr;

    void setupUi(QDialog *dialog)
    {
        // A name set before the form is built stays, as style sheets may select by it.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("QZKWidgetInfoDialog"));
        dialog->setEnabled(true);
        dialog->resize(467, 275);
        dialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        dialog->setStyleSheet(QString());

        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(20);
        // The bottom margin follows the style; the other three are fixed.
        const int bottom = dialog->style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
        verticalLayout->setContentsMargins(20, 10, 20, bottom);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        // The expanding spacer takes the free width and pushes the close button to the far end of
        // the row.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        close = new QPushButton(dialog);
        close->setObjectName(QStringLiteral("close"));
        close->setFlat(true);
        // It shows only its cross.
        close->setAccessibleName(QZKWidgetInfoDialog::tr("Закрыть"));
        horizontalLayout->addWidget(close);
        verticalLayout->addLayout(horizontalLayout);

        title = new QLabel(dialog);
        title->setObjectName(QStringLiteral("title"));
        title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        verticalLayout->addWidget(title, 0, Qt::AlignHCenter);

        subTitle = new QLabel(dialog);
        subTitle->setObjectName(QStringLiteral("subTitle"));
        subTitle->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        subTitle->setScaledContents(true);
        subTitle->setWordWrap(false);
        verticalLayout->addWidget(subTitle, 0, Qt::AlignHCenter);

        ok = new QPushButton(dialog);
        ok->setObjectName(QStringLiteral("ok"));
        verticalLayout->addWidget(ok, 0, Qt::AlignHCenter);

        dialog->setWindowTitle(QZKWidgetInfoDialog::tr("Dialog"));
        title->setText(QZKWidgetInfoDialog::tr("title"));
        subTitle->setText(QZKWidgetInfoDialog::tr("subTitle"));
        ok->setText(QZKWidgetInfoDialog::tr("Ok"));

        QObject::connect(close, &QPushButton::clicked, dialog, &QWidget::close);
        QObject::connect(ok, &QPushButton::clicked, dialog, &QWidget::close);
    }
};

QZKWidgetInfoDialog::QZKWidgetInfoDialog(QWidget *parent)
    : BaseDialog(parent)
    , m_form(new Form)
{
    m_form->setupUi(this);
    initStyleSheet(SharedDefaults::styleSheetPath(QStringLiteral("Forms/Wnd/QZKWidgetInfoDialog.qss")));
}

// Defaulted here, where Form is complete; unique_ptr cannot delete it where the header only
// declares it.
QZKWidgetInfoDialog::~QZKWidgetInfoDialog() = default;

void QZKWidgetInfoDialog::setTitle(const QString &title)
{
    m_form->title->setText(title);
    // The box has no frame to show a window title: screen readers name it by its text.
    setAccessibleName(title);
}

void QZKWidgetInfoDialog::setTickInterval(int msec)
{
    // Takes effect at the next setTimerClose; a running timer keeps the interval it was started
    // with.
    m_tickInterval = msec;
}

void QZKWidgetInfoDialog::setTimerClose(int seconds)
{
    // A second call starts the count over. Without this the earlier timer would tick on with its
    // id lost.
    if (m_timerId)
        killTimer(m_timerId);
    m_countdown = seconds;
    m_timerId = startTimer(m_tickInterval, Qt::CoarseTimer);
    // Shows the full count at once, not after the first tick. From 3 the subtitle goes 3, 2, 1, 0,
    // and the third tick closes the dialog. A start of zero still waits for one tick.
    showCountdown();
}

void QZKWidgetInfoDialog::initUi()
{
}

void QZKWidgetInfoDialog::timerEvent(QTimerEvent *event)
{
    // Timers started by the base classes share this handler and must get through to them.
    if (event->timerId() != m_timerId) {
        BaseDialog::timerEvent(event);
        return;
    }
    --m_countdown;
    showCountdown();
    if (m_countdown <= 0) {
        // Stop here: a dialog that was not open, or stayed open, must not
        // count on below zero.
        killTimer(m_timerId);
        // Cleared before close(), so that a countdown started anew while closing keeps its own id.
        m_timerId = 0;
        close();
    }
}

void QZKWidgetInfoDialog::showCountdown()
{
    m_form->subTitle->setText(tr("Окно закроется автоматически через %1 сек").arg(m_countdown));
}

#include "moc_QZKWidgetInfoDialog.cpp"
