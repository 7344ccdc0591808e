#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

struct OpusDecoder;
struct OpusLibrary;

// Turns one Opus packet of at most 20 ms into PCM (48 kHz, stereo, 16-bit).
class OpusDecoderFacade : public QObject
{
    Q_OBJECT

public:
    explicit OpusDecoderFacade(QObject *parent = nullptr);
    ~OpusDecoderFacade() override;

    bool isValid() const { return m_decoder != nullptr; }

public Q_SLOTS:
    void decode(const QByteArray &data);

Q_SIGNALS:
    void decoded(QByteArray chunk);
    void error(QString text);

private:
    const OpusLibrary *m_opus = nullptr;
    OpusDecoder *m_decoder = nullptr;
    qint32 m_channels = 2;
    qint32 m_frameSize = 960;
    qint32 m_frameBytes = 3840;
};
