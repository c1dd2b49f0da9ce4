/*
 * Loads the codec module at most once and decodes sounds on a pool with one thread, so entry() and
 * each decode run one after another on that thread. Each result is posted back as a queued call on
 * m_uiContext. There a QPointer on the caller's context decides whether the callback still runs.
 * The constructor that takes a linked entry marks loading as already tried, so no file is loaded.
 */
#include "agent/CodecLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>

namespace agent {
namespace {

// How long loading and decoding take, for measuring (QT_LOGGING_RULES="velmora.codec.info=true").
Q_LOGGING_CATEGORY(codecLog, "velmora.codec", QtWarningMsg)

} // namespace

CodecLibrary::CodecLibrary(QString folder) : m_folder(std::move(folder))
{
    // A single thread means m_tried, m_entry and m_library are never touched by two threads at
    // once, and needs no lock.
    m_worker.setMaxThreadCount(1);
}

CodecLibrary::CodecLibrary(codec::DecodeEntry linked) : m_entry(linked), m_tried(true)
{
    m_worker.setMaxThreadCount(1);
}

CodecLibrary::~CodecLibrary()
{
    // Waits for queued and running decodes before the members they use are destroyed.
    m_worker.waitForDone();
}

codec::DecodeEntry CodecLibrary::entry()
{
    // The outcome is cached: a module that failed to load is not tried again, and the warning is
    // printed once.
    if (m_tried)
        return m_entry;
    m_tried = true;
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    m_library.setFileName(QDir(folder).absoluteFilePath(QString::fromLatin1(FileName)));
    // Decoded sounds may outlive the run's last use of the module: its code stays mapped.
    m_library.setLoadHints(QLibrary::PreventUnloadHint);
    QElapsedTimer timer;
    timer.start();
    // resolve() loads the file if needed and returns null when either the load or the symbol
    // lookup fails.
    m_entry = reinterpret_cast<codec::DecodeEntry>(m_library.resolve(codec::EntryName));
    if (m_entry)
        qCInfo(codecLog, "codec: %s loaded in %.1f ms", qPrintable(m_library.fileName()),
               double(timer.nsecsElapsed()) / 1e6);
    else
        qWarning("sounds in other encodings than PCM and Microsoft ADPCM stay silent: cannot "
                 "load %s: %s",
                 qPrintable(m_library.fileName()), qPrintable(m_library.errorString()));
    return m_entry;
}

void CodecLibrary::decodeLater(QObject* context, std::vector<uint8_t> wave, std::string name,
                               std::function<void(DecodedSoundPtr)> then)
{
    // The QPointer turns null if `context` is deleted, and it is checked on the receiving thread
    // before `then` runs.
    QPointer<QObject> guard(context);
    m_worker.start([this, guard, wave = std::move(wave), name = std::move(name),
                    then = std::move(then)]() mutable {
        DecodedSoundPtr sound;
        // With no entry, `sound` stays null and the callback still runs with it.
        if (const codec::DecodeEntry decode = entry()) {
            codec::DecodeResult result;
            QElapsedTimer timer;
            timer.start();
            decode(wave, name, result);
            qCInfo(codecLog, "codec: %s decoded in %.1f ms", name.c_str(),
                   double(timer.nsecsElapsed()) / 1e6);
            if (result.decoded) {
                auto decoded = std::make_shared<DecodedSound>();
                decoded->sampleRate = static_cast<int>(result.sound.sampleRate);
                decoded->channels = result.sound.channels;
                // Byte size is the sample count times two: 22050 samples become 44100 bytes.
                decoded->pcm = QByteArray(
                    reinterpret_cast<const char*>(result.sound.samples.data()),
                    static_cast<qsizetype>(result.sound.samples.size() * sizeof(int16_t)));
                sound = std::move(decoded);
            } else {
                qWarning("%s stays silent: %s", name.c_str(), result.message.c_str());
            }
        }
        // m_uiContext belongs to the thread that made the CodecLibrary, so `then` runs there, in
        // the order the decodes finish.
        QMetaObject::invokeMethod(
            &m_uiContext,
            [guard = std::move(guard), then = std::move(then), sound] {
                if (guard)
                    then(sound);
            },
            Qt::QueuedConnection);
    });
}

} // namespace agent
