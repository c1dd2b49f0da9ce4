// The codec module as the program loads it: sounds decoded away from the UI thread and handed
// back to it; what cannot be decoded, or a module that is not there, gives silence and one
// line on stderr.

#include "ImaSamples.h"
#include "agent/CodecLibrary.h"

#include <QRegularExpression>
#include <QtTest>

class CodecModuleTest : public QObject
{
    Q_OBJECT

private:
    // Runs one decoding through `codecs` and waits for its answer on this thread.
    static std::optional<agent::DecodedSoundPtr> decode(agent::CodecLibrary& codecs,
                                                        const acstest::Bytes& wave)
    {
        QObject context;
        std::optional<agent::DecodedSoundPtr> answer;
        codecs.decodeLater(&context, wave, "Test: sound 1",
                           [&](agent::DecodedSoundPtr sound) { answer = std::move(sound); });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 60'000); }();
        return answer;
    }

private slots:
    void decodesThroughTheModule()
    {
        agent::CodecLibrary codecs(QStringLiteral(VELMORA_PROGRAM_DIR));
        const auto sound = decode(codecs, codectest::imaWave({{1000, -1000}, {-2000, 2000}}));
        QVERIFY(sound && *sound);
        QCOMPARE((*sound)->channels, 2);
        QCOMPARE((*sound)->sampleRate, 8000);
        // 16-bit samples, two channels.
        QCOMPARE(size_t((*sound)->pcm.size()), 2 * codectest::ImaFramesPerBlock * 2 * 2);
    }

    void undecodableSoundsStaySilent()
    {
        agent::CodecLibrary codecs(QStringLiteral(VELMORA_PROGRAM_DIR));
        acstest::Bytes format = acstest::pcmFormat(1, 8, 8000);
        format[0] = 0x70;
        const acstest::Bytes wave = acstest::riffWave(
            {acstest::waveChunk("fmt ", format), acstest::waveChunk("data", acstest::Bytes(40))});
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Test: sound 1 stays silent: .*Voxware AC8"));
        const auto sound = decode(codecs, wave);
        QVERIFY(sound && !*sound);
    }

    void withoutTheModuleSoundsStaySilent()
    {
        QTemporaryDir empty;
        agent::CodecLibrary codecs(empty.path());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot load .*velmora-codec.so"));
        const auto wave = codectest::imaWave({{1}});
        const auto first = decode(codecs, wave);
        QVERIFY(first && !*first);
        // Reported once: the second sound finds the module missing without a word.
        const auto second = decode(codecs, wave);
        QVERIFY(second && !*second);
    }

    void nothingComesBackToAContextThatIsGone()
    {
        agent::CodecLibrary codecs(QStringLiteral(VELMORA_PROGRAM_DIR));
        bool called = false;
        {
            QObject context;
            codecs.decodeLater(&context, codectest::imaWave({{1}}), "Test: sound 1",
                               [&](agent::DecodedSoundPtr) { called = true; });
        }
        // An answer for a context that is still there comes after the first one's.
        const auto sound = decode(codecs, codectest::imaWave({{1}}));
        QVERIFY(sound && *sound);
        QVERIFY(!called);
    }
};

QTEST_MAIN(CodecModuleTest)
#include "CodecModuleTest.moc"
