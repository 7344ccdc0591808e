#pragma once

#include <QDialog>
#include <QImage>
#include <QSharedPointer>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QTemporaryFile;

// A picture of the history shown whole, in a window of its own named after
// the file: the picture at its size (scrolled when it is larger than the
// screen), "Сохранить…" to keep the file as a double-click on any file
// does, Escape or "Закрыть" to close it.
class PictureViewer : public QDialog
{
    Q_OBJECT

public:
    PictureViewer(const QString &fileName, const QImage &picture, QWidget *parent = nullptr);

    // Reads the downloaded picture through the bounded decoder off the GUI
    // thread and shows it over parent; save(the file) when the person asks
    // to save it. A file the decoder refuses is offered to save at once, as
    // any other file. Nothing happens once parent is gone.
    static void open(QWidget *parent, const QString &fileName, QSharedPointer<QTemporaryFile> file,
                     std::function<void(const QString &, QSharedPointer<QTemporaryFile>)> save);

    QLabel *picture() const { return m_picture; }
    QScrollArea *area() const { return m_area; }
    QPushButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void saveAsked();

private:
    QLabel *m_picture = nullptr;
    QScrollArea *m_area = nullptr;
    QPushButton *m_save = nullptr;
};
