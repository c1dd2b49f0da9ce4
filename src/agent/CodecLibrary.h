#pragma once
// Sounds in encodings the character reader leaves aside (MPEG Layer-3, GSM 6.10 …) are decoded
// by the codec module velmora-codec.so beside the executable, which brings libavcodec. It is
// loaded with the first such sound, never for characters whose sounds are PCM or Microsoft
// ADPCM. Loading and decoding run on a worker thread; the sound comes back to the UI thread.
// A sound that cannot be decoded, or a module that cannot be loaded, is reported once on
// stderr and stays silent.

#include "agent/SoundPlayer.h"
#include "codec/CodecEntry.h"

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace agent {

class CodecLibrary
{
public:
    // The file name of the module beside the executable.
    static constexpr const char* FileName = "velmora-codec.so";

    // The module in `folder`; empty: the folder of the running executable.
    explicit CodecLibrary(QString folder = {});
    // A decoder linked into the caller (the tool, tests): no module is loaded.
    explicit CodecLibrary(codec::DecodeEntry linked);
    ~CodecLibrary();
    CodecLibrary(const CodecLibrary&) = delete;
    CodecLibrary& operator=(const CodecLibrary&) = delete;

    // Decodes `wave` away from the UI thread and runs `then` on `context`'s thread with the
    // sound, null when it cannot be decoded; nothing runs once `context` is gone. `name`
    // names the sound in the report ("Genie: sound 3").
    void decodeLater(QObject* context, std::vector<uint8_t> wave, std::string name,
                     std::function<void(DecodedSoundPtr)> then);

private:
    // On the worker: the module's entry, loading it the first time; null when it cannot be.
    codec::DecodeEntry entry();

    QString m_folder;
    codec::DecodeEntry m_entry = nullptr;
    bool m_tried = false; // the worker tried to load the module
    QLibrary m_library;
    QObject m_uiContext;  // where the worker's news lands
    QThreadPool m_worker; // one thread: loads once, then decodes in turn
};

} // namespace agent
