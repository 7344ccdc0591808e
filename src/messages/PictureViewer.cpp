/*
 * Shows a downloaded picture in a window of its own, or passes the file straight to saving when it
 * can't be decoded. open starts the decoding on the thumbnail pool, and the watcher's finished
 * signal brings the image back to the GUI thread, where the dialog is built and shown without
 * blocking. The shared pointer to the temporary file travels through the lambdas, so the file
 * outlives both the decoding and the wait for a save.
 */
#include "PictureViewer.h"

#include "KitStyle.h"
#include "PictureThumbnail.h"
#include "SharedDefaults.h"

#include <QDialogButtonBox>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QtConcurrent>

PictureViewer::PictureViewer(const QString &fileName, const QImage &picture, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pictureViewer"));
    const QString title = tr("Изображение %1").arg(fileName);
    setWindowTitle(title);
    setAccessibleName(title);
    // Closing by any button or Escape also deletes the dialog, so open keeps no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Set before the content is built: the buttons the box makes are polished as it takes them.
    setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Chat/ConversationDialogs.qss"))));

    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setPixmap(QPixmap::fromImage(picture));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setAccessibleName(title);
    m_picture->setAccessibleDescription(tr("%1 на %2 точек").arg(picture.width()).arg(picture.height()));

    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("pictureArea"));
    m_area->setWidget(m_picture);
    // The label grows to fill the area, which lets a small picture sit in the centre; a larger one
    // gets scroll bars.
    m_area->setWidgetResizable(true);
    m_area->setAlignment(Qt::AlignCenter);
    m_area->setAccessibleName(title);
    m_area->setAccessibleDescription(m_picture->accessibleDescription());
    // The arrows scroll a picture larger than the window.
    m_area->setFocusPolicy(Qt::StrongFocus);

    auto *buttons = new QDialogButtonBox(this);
    // An ActionRole button triggers neither accepted nor rejected of the box, so its click is
    // connected separately below.
    m_save = buttons->addButton(tr("Сохранить…"), QDialogButtonBox::ActionRole);
    m_save->setObjectName(QStringLiteral("savePicture"));
    KitStyle::repolish(m_save);
    QPushButton *close = buttons->addButton(tr("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closePicture"));
    KitStyle::repolish(close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // saveAsked goes out before accept, because accept closes the dialog and so leads to its
    // deletion.
    connect(m_save, &QPushButton::clicked, this, [this] {
        Q_EMIT saveAsked();
        accept();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_area, 1);
    layout->addWidget(buttons);

    // The picture at its size, within most of the screen.
    QSize room(1280, 960);
    // Without a parent to name a screen, the fixed size above is the limit.
    if (const QScreen *screen = parent ? parent->screen() : nullptr)
        room = screen->availableGeometry().size() * 0.85;
    // What the window needs besides the picture: margins, the button row and the spacing, plus a
    // few pixels.
    const QSize around(layout->contentsMargins().left() + layout->contentsMargins().right() + 4,
                       layout->contentsMargins().top() + layout->contentsMargins().bottom()
                           + buttons->sizeHint().height() + layout->spacing() + 4);
    // The picture's part is at least 320 by 200, so a 100 by 50 picture still gets a usable
    // window. The screen limit is applied last and wins: on a 1920 by 1080 area a 4000 by 3000
    // picture opens at 1632 by 918 and scrolls.
    const QSize wanted = (picture.size() + around).expandedTo(QSize(320, 200) + around);
    resize(wanted.boundedTo(room));
    m_area->setFocus();
}

void PictureViewer::open(QWidget *parent, const QString &fileName, QSharedPointer<QTemporaryFile> file,
                         std::function<void(const QString &, QSharedPointer<QTemporaryFile>)> save)
{
    auto *decoding = new QFutureWatcher<QImage>(parent);
    // Connected before setFuture, so that a decoding that ends quickly is not missed.
    QObject::connect(decoding, &QFutureWatcher<QImage>::finished, parent,
                     [decoding, parent = QPointer<QWidget>(parent), fileName, file, save] {
                         // The watcher is still emitting its signal here, so it may only be
                         // deleted later.
                         decoding->deleteLater();
                         const QImage picture = decoding->result();
                         if (!parent)
                             return;
                         if (picture.isNull()) {
                             save(fileName, file);
                             return;
                         }
                         auto *viewer = new PictureViewer(fileName, picture, parent->window());
                         // With parent as the context, save is no longer called once parent is
                         // gone, even if the viewer is still open.
                         QObject::connect(viewer, &PictureViewer::saveAsked, parent,
                                          [fileName, file, save] { save(fileName, file); });
                         viewer->show();
                         viewer->raise();
                         viewer->activateWindow();
                     });
    decoding->setFuture(QtConcurrent::run(PictureThumbnail::decoders(),
                                          [file] { return PictureThumbnail::wholeFromFile(file.data()); }));
}

#include "moc_PictureViewer.cpp"
