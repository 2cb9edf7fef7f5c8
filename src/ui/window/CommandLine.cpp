#include "CommandLine.h"

#include "Version.h"

#include <QCommandLineParser>
#include <QStringList>

namespace sortiva {

namespace {

// Latin-1 maps every byte to one character and back, so the paths keep
// their bytes through the parser even when they are not valid UTF-8.
QString Bytes(const std::string& s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string Bytes(const QString& s)
{
    return s.toLatin1().toStdString();
}

std::string Absolute(const std::string& path, const std::string& folder)
{
    const std::string whole = !path.empty() && path[0] == '/' ? path : folder + '/' + path;
    // ".." stays: through a link it need not mean the parent of the text before it.
    std::string clean;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (!part.empty() && part != ".")
            clean += '/' + part;
        start = end + 1;
    }
    return clean.empty() ? "/" : clean;
}

const char* const Help =
    "Usage: sortiva [OPTION]... [PATH]...\n"
    "Splits files and folders into groups whose totals come close to a storage size.\n"
    "The PATHs are listed in the window as if they had been dropped on it.\n"
    "\n"
    "  -h, --help     show this help and end\n"
    "  -v, --version  show the version and end\n";

} // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments, const std::string& folder)
{
    QStringList args;
    for (const std::string& a : arguments)
        args << Bytes(a);
    if (args.isEmpty())
        args << QStringLiteral("sortiva");

    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("paths"),
                                 QStringLiteral("Files and folders to list."),
                                 QStringLiteral("[PATH...]"));
    CommandLine line;
    if (!parser.parse(args)) // unknown options: said, then ignored
        line.Warning =
            "sortiva: " + QString::fromLocal8Bit(parser.errorText().toLatin1()).toStdString() +
            " (ignored)\n";
    if (parser.isSet(version)) {
        line.Exit = true;
        line.Output = std::string("sortiva ") + sortiva::kVersion + "\n";
        return line;
    }
    if (parser.isSet(help)) {
        line.Exit = true;
        line.Output = Help;
        return line;
    }
    for (const QString& path : parser.positionalArguments())
        if (!path.isEmpty())
            line.Paths.push_back(Absolute(Bytes(path), folder));
    return line;
}

std::vector<std::string> RawArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace sortiva
