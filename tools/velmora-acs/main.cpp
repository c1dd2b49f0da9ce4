// velmora-acs: inspects, renders and checks character files.

#include "Command.h"
#include "ToolSupport.h"
#include "acs/Error.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <memory>
#include <span>

namespace {

constexpr tool::Command Commands[] = {
    {"info", "FILE [--lang ID]", "describe the character", tool::runInfo},
    {"render", "FILE ANIMATION FRAME -o OUT.png [--mouth N]", "draw one frame", tool::runRender},
    {"strip", "FILE ANIMATION -o OUT.png", "draw all frames side by side", tool::runStrip},
    {"hashes", "FILE", "SHA-256 of every decoded image", tool::runHashes},
    {"check", "FILE", "decode everything and list problems", tool::runCheck},
    {"sound", "FILE INDEX -o OUT.wav", "write a sound, decoded, as 16-bit PCM", tool::runSound},
    {"check-description", "CHARACTER.acs DESCRIPTION.txt",
     "list what in a description file will not work with the character", tool::runCheckDescription},
    {"play", "FILE [--at X,Y] [--speak TEXT] [--hold] [--no-idle] ANIMATION...",
     "show the character and play animations through the engine", tool::runPlay},
    {"speak", "FILE TEXT -o OUT.wav",
     "the character's voice into a WAVE file, with word and mouth times", tool::runSpeak},
    {"extract", "FILE DIR", "the character as a folder: character.json, PNGs and WAVs",
     tool::runExtract},
    {"build", "DIR -o FILE", "a character file from a folder that extract wrote", tool::runBuild},
};

void printUsage()
{
    std::fprintf(stderr, "usage:\n");
    for (const auto& command : Commands)
        std::fprintf(stderr, "  velmora-acs %s %s\n      %s\n", command.name, command.usage,
                     command.summary);
    std::fprintf(stderr,
                 "info, render, strip, hashes, check and sound also take the reader's\n"
                 "limits: --max-image-bytes N, --max-string-units N, --max-sound-bytes N\n");
}

void printError(const char* message)
{
    std::fprintf(stderr, "velmora-acs: %s\n", message);
}

} // namespace

int main(int argc, char** argv)
{
    // Only "play" opens windows; the other subcommands run without a display.
    const bool gui = argc > 1 && qstrcmp(argv[1], "play") == 0;
    const std::unique_ptr<QCoreApplication> app =
        gui ? std::make_unique<QApplication>(argc, argv)
            : std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        printUsage();
        return 2;
    }
    const QString name = args.takeFirst();
    for (const auto& command : Commands) {
        if (name != QLatin1String(command.name))
            continue;
        try {
            return command.run(args);
        } catch (const tool::UsageError& error) {
            printError(error.what());
            std::fprintf(stderr, "usage: velmora-acs %s %s\n", command.name, command.usage);
            return 2;
        } catch (const std::exception& error) {
            printError(error.what());
            return 1;
        }
    }
    printError(qPrintable(QStringLiteral("unknown command \"%1\"").arg(name)));
    printUsage();
    return 2;
}
