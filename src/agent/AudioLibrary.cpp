#include "agent/AudioLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPluginLoader>

namespace agent {
namespace {

// How long loading took, for measuring (QT_LOGGING_RULES="velmora.audio.info=true").
Q_LOGGING_CATEGORY(audioLog, "velmora.audio", QtWarningMsg)

} // namespace

AudioLibrary::AudioLibrary() = default;

AudioLibrary::AudioLibrary(QString folder) : m_folder(std::move(folder)) {}

AudioLibrary::~AudioLibrary()
{
    // Its news, if posted, goes with m_uiContext.
    if (m_preparing.joinable())
        m_preparing.join();
}

void AudioLibrary::makeLoader()
{
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    m_path = QDir(folder).absoluteFilePath(QString::fromLatin1(FileName));
    m_loader = std::make_unique<QPluginLoader>(m_path);
    // Sounds may still be fading out as the program ends: the module's code stays mapped.
    m_loader->setLoadHints(QLibrary::PreventUnloadHint);
}

void AudioLibrary::prepare()
{
    if (m_done || m_loader)
        return;
    makeLoader();
    // Mapping and relocating the sound server's client library and espeak-ng is most of the time a
    // load takes; the worker does it while the UI thread goes on, then hands back.
    m_preparing = std::thread([this, loader = m_loader.get()] {
        QElapsedTimer timer;
        timer.start();
        loader->load();
        qCInfo(audioLog, "audio: code mapped in %.1f ms", double(timer.nsecsElapsed()) / 1e6);
        QMetaObject::invokeMethod(
            &m_uiContext, [this] { module(); }, Qt::QueuedConnection);
    });
}

void AudioLibrary::whenReady(QObject* context, std::function<void(AudioModule*)> then)
{
    if (m_done) {
        then(m_module);
        return;
    }
    m_waiting.emplace_back(context, std::move(then));
    prepare();
}

AudioModule* AudioLibrary::module()
{
    if (m_done)
        return m_module;
    m_done = true;
    QElapsedTimer timer;
    timer.start();
    if (m_preparing.joinable())
        m_preparing.join();
    else
        makeLoader();
    m_module = qobject_cast<AudioModule*>(m_loader->instance());
    if (m_module) {
        qCInfo(audioLog, "audio: %s ready after %.1f ms on the UI thread", qPrintable(m_path),
               double(timer.nsecsElapsed()) / 1e6);
    } else {
        qWarning("sounds and speech aloud are off: cannot load %s: %s", qPrintable(m_path),
                 qPrintable(m_loader->errorString()));
    }
    for (auto& [context, then] : std::exchange(m_waiting, {})) {
        if (context)
            then(m_module);
    }
    return m_module;
}

} // namespace agent
