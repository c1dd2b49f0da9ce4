#pragma once
// Loads the sound and speech modules (AudioModule.h) from the program's own folder and keeps
// them for the rest of the run. Each one's code is mapped on a worker thread; its objects are
// made on the UI thread. A module that cannot be loaded leaves its part out, as on a machine
// without an audio device or a voice, and one line on stderr says which file and why.

#include "agent/AudioModule.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class QPluginLoader;

namespace agent {

// One module file: mapped once, on a worker thread, then its plugin instance made on the UI
// thread.
class ModuleLoad
{
public:
    // `folder` empty: the executable's folder. `iid`: the interface its plugin must have.
    // `lostPart` names what is left out without it.
    ModuleLoad(QString folder, QString fileName, const char* iid, const char* lostPart);
    ~ModuleLoad();
    ModuleLoad(const ModuleLoad&) = delete;
    ModuleLoad& operator=(const ModuleLoad&) = delete;

    // Starts mapping its code unless it is mapped or on its way.
    void prepare();
    // Runs `then` on the UI thread with the plugin instance (null: none) once it is ready.
    void whenReady(QObject* context, std::function<void(QObject*)> then);
    // The plugin instance now, waiting for a preparation under way; null when there is none.
    QObject* instance();

private:
    void makeLoader();

    QString m_folder;
    QString m_fileName;
    const char* m_iid;
    const char* m_lostPart;
    QString m_path;
    std::unique_ptr<QPluginLoader> m_loader;
    QObject m_uiContext; // where the worker's news lands
    std::vector<std::pair<QPointer<QObject>, std::function<void(QObject*)>>> m_waiting;
    std::thread m_preparing;     // maps the module's code; joined before the loader is used
    QObject* m_plugin = nullptr; // owned by the loaded module
    bool m_done = false;
};

class AudioLibrary final : public AudioSource
{
public:
    // The file names of the modules beside the executable.
    static constexpr const char* FileName = "velmora-audio.so";
    static constexpr const char* SynthesisFileName = "velmora-speech.so";

    // The modules in the folder of the running executable.
    AudioLibrary();
    // The modules in `folder`.
    explicit AudioLibrary(QString folder);

    void prepare() override;
    void whenReady(QObject* context, std::function<void(AudioModule*)> then) override;
    AudioModule* module() override;
    void whenSynthesisReady(QObject* context, std::function<void(SynthesisModule*)> then) override;

private:
    ModuleLoad m_audio;
    ModuleLoad m_synthesis;
};

} // namespace agent
