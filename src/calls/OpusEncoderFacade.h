#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

struct OpusEncoder;
struct OpusLibrary;

// Turns captured PCM (48 kHz, stereo, 16-bit) into Opus packets of one 20 ms
// frame each; a remainder waits for the next call.
class OpusEncoderFacade : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFrameBytes = 3840;

    explicit OpusEncoderFacade(QObject *parent = nullptr);
    ~OpusEncoderFacade() override;

    bool isValid() const { return m_encoder != nullptr; }
    int pendingBytes() const { return m_pending.size(); }

public Q_SLOTS:
    void encode(const QByteArray &data);

Q_SIGNALS:
    void encoded(QByteArray chunk);
    void error(QString text);

private:
    const OpusLibrary *m_opus = nullptr;
    OpusEncoder *m_encoder = nullptr;
    qint32 m_channels = 2;
    qint32 m_frameSize = 960;
    QByteArray m_pending;
};
