/*
 * Loads a plugin module in two stages. prepare starts a worker thread that maps the library with
 * QPluginLoader::load, then posts a call to instance onto m_uiContext's thread. instance joins the
 * worker, or builds the loader itself when nothing was prepared, makes the plugin object, checks
 * its interface id, and runs the callbacks queued by whenReady whose context still exists. m_done
 * makes that work happen once. AudioLibrary holds one such load for sound and one for synthesis
 * and casts the plugin object to the interface asked for.
 */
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

ModuleLoad::ModuleLoad(QString folder, QString fileName, const char* iid, const char* lostPart)
    : m_folder(std::move(folder)), m_fileName(std::move(fileName)), m_iid(iid), m_lostPart(lostPart)
{
}

// The worker's lambda captures this and the loader, so it must finish before they are destroyed.
ModuleLoad::~ModuleLoad()
{
    // Its news, if posted, goes with m_uiContext.
    if (m_preparing.joinable())
        m_preparing.join();
}

void ModuleLoad::makeLoader()
{
    // An empty folder means the executable's own folder.
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    m_path = QDir(folder).absoluteFilePath(m_fileName);
    m_loader = std::make_unique<QPluginLoader>(m_path);
    // Sounds may still be fading out as the program ends: the module's code stays mapped.
    m_loader->setLoadHints(QLibrary::PreventUnloadHint);
}

void ModuleLoad::prepare()
{
    // A loader that already exists means a worker was started or instance has already run.
    if (m_done || m_loader)
        return;
    makeLoader();
    // Mapping and relocating the module's libraries is most of the time a load takes; the
    // worker does it while the UI thread goes on, then hands back.
    m_preparing = std::thread([this, loader = m_loader.get()] {
        QElapsedTimer timer;
        timer.start();
        loader->load();
        qCInfo(audioLog, "audio: %s mapped in %.1f ms", qPrintable(m_fileName),
               double(timer.nsecsElapsed()) / 1e6);
        // The call is queued to m_uiContext so that instance, and with it the plugin's
        // construction, runs on the thread that owns m_uiContext and not on the worker.
        QMetaObject::invokeMethod(
            &m_uiContext, [this] { instance(); }, Qt::QueuedConnection);
    });
}

void ModuleLoad::whenReady(QObject* context, std::function<void(QObject*)> then)
{
    // Once loading has finished, the callback runs immediately, with null when the module failed.
    if (m_done) {
        then(m_plugin);
        return;
    }
    // The QPointer turns null if the context is destroyed before the module is ready, and then the
    // callback is skipped.
    m_waiting.emplace_back(context, std::move(then));
    prepare();
}

QObject* ModuleLoad::instance()
{
    if (m_done)
        return m_plugin;
    // m_done is set first, so a second call — the queued one after a synchronous load, or one made
    // from a callback below — returns m_plugin at once.
    m_done = true;
    QElapsedTimer timer;
    timer.start();
    // Without a worker nothing was prepared, so the loader is built here and instance maps the
    // library on the UI thread.
    if (m_preparing.joinable())
        m_preparing.join();
    else
        makeLoader();
    QObject* plugin = m_loader->instance();
    // qt_metacast with the interface id refuses a plugin that does not declare this exact
    // interface version.
    if (plugin && plugin->qt_metacast(m_iid)) {
        m_plugin = plugin;
        qCInfo(audioLog, "audio: %s ready after %.1f ms on the UI thread", qPrintable(m_path),
               double(timer.nsecsElapsed()) / 1e6);
    } else if (plugin) {
        // A module from another version of the program.
        qWarning("%s: %s is not the module %s", m_lostPart, qPrintable(m_path), m_iid);
    } else {
        qWarning("%s: cannot load %s: %s", m_lostPart, qPrintable(m_path),
                 qPrintable(m_loader->errorString()));
    }
    // The list is emptied before any callback runs; later whenReady calls take the m_done path
    // instead.
    for (auto& [context, then] : std::exchange(m_waiting, {})) {
        if (context)
            then(m_plugin);
    }
    return m_plugin;
}

AudioLibrary::AudioLibrary() : AudioLibrary(QString()) {}

// The lostPart texts open the warning printed when a module cannot be used.
AudioLibrary::AudioLibrary(QString folder)
    : m_audio(folder, QString::fromLatin1(FileName), VELMORA_AUDIO_MODULE_IID,
              "sounds and speech aloud are off"),
      m_synthesis(folder, QString::fromLatin1(SynthesisFileName), VELMORA_SYNTHESIS_MODULE_IID,
                  "speech aloud is off")
{
}

// Only the sound module is prepared ahead; synthesis is started by whenSynthesisReady through
// ModuleLoad::whenReady.
void AudioLibrary::prepare()
{
    m_audio.prepare();
}

void AudioLibrary::whenReady(QObject* context, std::function<void(AudioModule*)> then)
{
    m_audio.whenReady(context, [then = std::move(then)](QObject* plugin) {
        then(qobject_cast<AudioModule*>(plugin));
    });
}

// This may block the UI thread until mapping finishes; qobject_cast turns a missing plugin into
// null.
AudioModule* AudioLibrary::module()
{
    return qobject_cast<AudioModule*>(m_audio.instance());
}

void AudioLibrary::whenSynthesisReady(QObject* context, std::function<void(SynthesisModule*)> then)
{
    m_synthesis.whenReady(context, [then = std::move(then)](QObject* plugin) {
        then(qobject_cast<SynthesisModule*>(plugin));
    });
}

} // namespace agent
