#pragma once
// Loads the audio module (AudioModule.h) from the program's own folder and keeps it for the
// rest of the run. prepare() loads its code on a worker thread; the module's objects are made
// on the UI thread. When it cannot be loaded, sounds and speech aloud are left out, as on a
// machine without an audio device, and one line on stderr says which file and why.

#include "agent/AudioModule.h"

#include <QString>
#include <memory>
#include <thread>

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
    // Loaded on the first call (or by prepare()); null when it cannot be loaded.
    AudioModule* module() override;

private:
    void makeLoader();

    QString m_folder; // empty: the executable's folder, known once the application exists
    QString m_path;
    std::unique_ptr<QPluginLoader> m_loader;
    std::thread m_preparing;         // loads the module's code; joined before the loader is used
    AudioModule* m_module = nullptr; // owned by the loaded module
    bool m_done = false;
};

} // namespace agent
