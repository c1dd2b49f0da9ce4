#pragma once
// Small characters written in the tests themselves, for tests of the program above the file
// format: a name in English and Russian, a few animations of tiny frames, optional states.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

namespace testsupport {

struct TestCharacterRecipe
{
    QString englishName = QStringLiteral("Tester");
    QString russianName; // empty: no Russian entry
    // Animation names; each gets `framesPerAnimation` frames of `frameDuration` hundredths.
    QStringList animations = {QStringLiteral("Show"), QStringLiteral("Hide"),
                              QStringLiteral("RestPose"), QStringLiteral("Wave")};
    uint16_t width = 16;
    uint16_t height = 16;
    int framesPerAnimation = 2;
    int frameDuration = 10;
    // State name → animation names (e.g. "SHOWING" → {"Show"}).
    std::map<QString, QStringList> states = {{QStringLiteral("SHOWING"), {QStringLiteral("Show")}},
                                             {QStringLiteral("HIDING"), {QStringLiteral("Hide")}}};
};

// Writes the character to `path` (an .acs file). Fails the calling test through QVERIFY-like
// reporting is up to the caller: returns false when the file cannot be written.
bool writeTestCharacter(const QString& path, const TestCharacterRecipe& recipe = {});

// Writes a text file from raw bytes (for description files in a chosen encoding).
bool writeBytes(const QString& path, const QByteArray& bytes);

} // namespace testsupport
