/*
 * Resolves the Opus functions at run time into one static table that the codec facades call
 * through. load() runs once, inside the initialisation of a static in get(), which C++ makes
 * thread-safe; a failure is kept as well and not retried.
 */
#include "OpusLibrary.h"

#include "calls_logging.h"

#include <QLibrary>

namespace {

QString g_opusFailure;

template<class Function> bool resolveOpus(QLibrary &library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

// Must not call get(), failure() or errorText(): they would re-enter the static initialisation
// that is running this function. A partly filled table is not handed out, as one missing symbol
// gives null.
const OpusLibrary *load()
{
    // Debian's libopus0; a QLibrary leaves what it loaded loaded when it goes.
    QLibrary library(QStringLiteral("opus"), 0);
    static OpusLibrary functions;
    const bool complete = resolveOpus(library, "opus_strerror", functions.strerror)
        && resolveOpus(library, "opus_encoder_create", functions.encoderCreate)
        && resolveOpus(library, "opus_encoder_destroy", functions.encoderDestroy)
        && resolveOpus(library, "opus_encoder_ctl", functions.encoderCtl)
        && resolveOpus(library, "opus_encode", functions.encode)
        && resolveOpus(library, "opus_decoder_create", functions.decoderCreate)
        && resolveOpus(library, "opus_decoder_destroy", functions.decoderDestroy)
        && resolveOpus(library, "opus_decode", functions.decode);
    if (complete)
        return &functions;
    g_opusFailure = library.errorString();
    qCCritical(lcAudioEncoder).noquote() << "no Opus library:" << g_opusFailure;
    return nullptr;
}

} // namespace

const OpusLibrary *OpusLibrary::get()
{
    static const OpusLibrary *const loaded = load();
    return loaded;
}

QString OpusLibrary::failure()
{
    // get() runs first, so g_opusFailure is set before it is read.
    return get() ? QString() : g_opusFailure;
}

QString OpusLibrary::errorText(int code)
{
    const OpusLibrary *opus = get();
    return opus ? QString::fromLatin1(opus->strerror(code))
                : QStringLiteral("no Opus library: %1").arg(g_opusFailure);
}
