#include "CommandLine.h"
#include "MainWindow.h"
#include "Version.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

using namespace sortiva;

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt ends the program with abort() when no platform plugin starts, after
// several lines of advice on reinstalling: one line and status 1 instead.
void PlatformFailure(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type != QtFatalMsg)
        return;
    const auto shown = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    };
    std::fprintf(stderr,
                 "sortiva: the window system cannot be reached (DISPLAY '%s', WAYLAND_DISPLAY "
                 "'%s', QT_QPA_PLATFORM '%s'); sortiva-cli works without one\n",
                 shown("DISPLAY"), shown("WAYLAND_DISPLAY"), shown("QT_QPA_PLATFORM"));
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    // --version and --help are answered before the window system starts, so
    // they work without a display.
    const CommandLine early = ReadCommandLine(RawArguments(argc, argv), {});
    if (early.Exit) {
        std::fputs(early.Output.c_str(), stdout);
        return early.ExitCode;
    }

    // A server or a CI job has no display: said in one line, before Qt tries.
    if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        std::fputs("sortiva: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are "
                   "unset); sortiva-cli works without one\n",
                   stderr);
        return 1;
    }
    // A display that cannot be reached: Qt's warnings while it tries are kept
    // back, its fatal message shown in one line.
    const QtMessageHandler standardHandler = qInstallMessageHandler(PlatformFailure);
    QApplication app(argc, argv);
    qInstallMessageHandler(standardHandler);
    QApplication::setOrganizationName(QStringLiteral("Baltrine"));
    QApplication::setApplicationName(QStringLiteral("Sortiva"));
    QApplication::setApplicationVersion(QLatin1String(sortiva::kVersion));

    // Qt has taken its own options (-platform, -style, ...) out of argv by now.
    std::error_code noFolder;
    const CommandLine line =
        ReadCommandLine(RawArguments(argc, argv), std::filesystem::current_path(noFolder).string());
    if (!line.Warning.empty())
        std::fputs(line.Warning.c_str(), stderr);

    MainWindow window;
    window.show();
    // The paths arrive as one drop once the window is up, so a long
    // measurement shows its progress window over it.
    if (!line.Paths.empty())
        QTimer::singleShot(0, &window, [&window, paths = line.Paths] { window.DropPaths(paths); });
    return QApplication::exec();
}
