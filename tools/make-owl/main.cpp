// make-owl OUTPUT_FOLDER         writes Owl.acs and Owl.txt there
// make-owl --pictures FOLDER     writes the program's pictures and icons there
// make-owl --help-picture FILE   writes the help page's picture of a changed frame (PNG)
#include "HelpPicture.h"
#include "OwlCharacter.h"
#include "Pictures.h"
#include "acs/Writer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

namespace {

// Prints the three accepted forms and returns 2, the status this program uses only for wrong
// arguments.
int usage()
{
    std::fprintf(stderr, "usage: make-owl OUTPUT_FOLDER\n"
                         "       make-owl --pictures FOLDER\n"
                         "       make-owl --help-picture FILE\n");
    return 2;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write is treated as a failure just like a failed open, so a partly written file is
    // reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make-owl: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        // The two option forms are checked before the plain folder form; any other argument
        // starting with "--" falls through to usage.
        if (args.size() == 3 && args[1] == QLatin1String("--pictures")) {
            return owl::writePictures(args[2]) ? 0 : 1;
        }
        if (args.size() == 3 && args[1] == QLatin1String("--help-picture")) {
            if (owl::helpPicture(owl::buildOwl()).save(args[2], "PNG", 9))
                return 0;
            std::fprintf(stderr, "make-owl: cannot write %s\n", qPrintable(args[2]));
            return 1;
        }
        if (args.size() != 2 || args[1].startsWith(QLatin1String("--"))) {
            return usage();
        }
        const QDir folder(args[1]);
        // A missing folder is created together with any missing parents.
        if (!folder.exists() && !QDir().mkpath(folder.path())) {
            std::fprintf(stderr, "make-owl: cannot create %s\n", qPrintable(folder.path()));
            return 1;
        }
        const std::vector<uint8_t> character = acs::writeCharacter(owl::buildOwl());
        const QByteArray bytes(reinterpret_cast<const char*>(character.data()),
                               static_cast<qsizetype>(character.size()));
        // Owl.acs is written first; if that fails, Owl.txt is not attempted.
        if (!writeFile(folder.filePath(QStringLiteral("Owl.acs")), bytes) ||
            !writeFile(folder.filePath(QStringLiteral("Owl.txt")), owl::owlDescriptionFile())) {
            return 1;
        }
        std::printf("make-owl: wrote Owl.acs (%zu bytes) and Owl.txt in %s\n", character.size(),
                    qPrintable(folder.path()));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-owl: %s\n", error.what());
        return 1;
    }
}
