#include "CommandLine.h"
#include "TMainForm.h"
#include "Version.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <system_error>

using namespace sortiva;

int main(int argc, char** argv)
{
    // --version and --help are answered before the window system starts, so
    // they work without a display.
    const CommandLine early = ReadCommandLine(RawArguments(argc, argv), {});
    if (early.Exit) {
        std::fputs(early.Output.c_str(), stdout);
        return early.ExitCode;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Baltrine"));
    QApplication::setApplicationName(QStringLiteral("Sortiva"));
    QApplication::setApplicationVersion(QLatin1String(sortiva::kVersion));

    // Qt has taken its own options (-platform, -style, ...) out of argv by now.
    std::error_code noFolder;
    const CommandLine line =
        ReadCommandLine(RawArguments(argc, argv), std::filesystem::current_path(noFolder).string());
    if (!line.Warning.empty())
        std::fputs(line.Warning.c_str(), stderr);

    TMainForm window;
    window.show();
    // The paths arrive as one drop once the window is up, so a long
    // measurement shows its progress window over it.
    if (!line.Paths.empty())
        QTimer::singleShot(0, &window, [&window, paths = line.Paths] { window.DropPaths(paths); });
    return QApplication::exec();
}
