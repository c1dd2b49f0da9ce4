#pragma once
// Loads the audio module (AudioModule.h) from the program's own folder and keeps it for the
// rest of the run. prepare() maps its code on a worker thread; the module's objects are made
// on the UI thread. When it cannot be loaded, sounds and speech aloud are left out, as on a
// machine without an audio device, and one line on stderr says which file and why.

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

class AudioLibrary final : public AudioSource
{
public:
    // The file name of the module beside the executable.
    static constexpr const char* FileName = "velmora-audio.so";

    // The module in the folder of the running executable.
    AudioLibrary();
    // The module in `folder`.
    explicit AudioLibrary(QString folder);
    ~AudioLibrary() override;
    AudioLibrary(const AudioLibrary&) = delete;
    AudioLibrary& operator=(const AudioLibrary&) = delete;

    void prepare() override;
    void whenReady(QObject* context, std::function<void(AudioModule*)> then) override;
    AudioModule* module() override;

private:
    void makeLoader();

    QString m_folder; // empty: the executable's folder, known once the application exists
    QString m_path;
    std::unique_ptr<QPluginLoader> m_loader;
    QObject m_uiContext; // where the worker's news lands
    std::vector<std::pair<QPointer<QObject>, std::function<void(AudioModule*)>>> m_waiting;
    std::thread m_preparing;         // maps the module's code; joined before the loader is used
    AudioModule* m_module = nullptr; // owned by the loaded module
    bool m_done = false;
};

} // namespace agent
