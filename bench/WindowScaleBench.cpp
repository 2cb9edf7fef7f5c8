// The window with a large drop, side by side with the headless front on the
// same paths:
//   drop    100,000 file URLs dropped on the file list (drag enter, move and
//           drop events on its viewport, as a file manager delivers them),
//           until the list holds every row and has painted;
//   cli     sortiva-cli measuring and grouping the same paths, given as
//           arguments, with the same group size (its output thrown away);
//   apply   after the Group button's run on those items, from the run's
//           result reaching the window thread to the tree and the list
//           updated (and painted).
// The files are made in a temporary folder (sparse, sizes from a fixed seed)
// and removed at the end.
//   QT_QPA_PLATFORM=offscreen build/bench/sortiva_window_bench [--files N]
//       [--group-size BYTES] [--run-group-size BYTES] [--rounds R] [--cli PATH]
// The group size is the drop's and sortiva-cli's (default a DVD's); the run
// group size is the Group run's, small so that the tree gets many groups.
// Prints one line per round and measure, then the medians and the ratio.

#include "DropList.h"
#include "FileListModel.h"
#include "GroupTreeView.h"
#include "MainWindow.h"
#include "RunControl.h"
#include "UserEvents.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace sortiva;
using sortiva::testing::DragAndDrop;
using sortiva::testing::FileUrls;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

struct Options {
    int Files = 100000;
    ByteCount GroupSize = 4707319808; // a DVD: the drop and sortiva-cli
    ByteCount RunGroupSize = 262144;  // the Group run: about 12,500 groups
    int Rounds = 3;
    std::string Cli = SORTIVA_CLI;
};

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "sortiva_window_bench: %s\n", message.c_str());
    std::exit(2);
}

Options ReadOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            Fail("missing value after " + name);
        const std::string value = argv[++i];
        if (name == "--files")
            o.Files = std::stoi(value);
        else if (name == "--group-size")
            o.GroupSize = std::stoull(value);
        else if (name == "--run-group-size")
            o.RunGroupSize = std::stoull(value);
        else if (name == "--rounds")
            o.Rounds = std::stoi(value);
        else if (name == "--cli")
            o.Cli = value;
        else
            Fail("unknown option " + name);
    }
    if (o.Files < 1 || o.Rounds < 1 || o.GroupSize < 1 || o.RunGroupSize < 1)
        Fail("files, rounds and group size must be positive");
    return o;
}

// count files named 000000, 000001... in folder, each as long as a seeded
// draw between 1 byte and 64 KiB; sparse, so they take no room. Returns
// their full paths and their total.
std::vector<std::string> MakeFiles(const std::string& folder, int count, ByteCount& total)
{
    std::mt19937_64 draw(13);
    std::uniform_int_distribution<ByteCount> size(1, 65536);
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(count));
    total = 0;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/%06d", i);
        paths.push_back(folder + name);
        const int fd = ::open(paths.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const ByteCount length = size(draw);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(length)) != 0)
            Fail("cannot make " + paths.back() + ": " + std::strerror(errno));
        ::close(fd);
        total += length;
    }
    return paths;
}

void Click(QWidget* button)
{
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

template <typename T> T* Child(const QObject& owner, const char* name)
{
    T* found = owner.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        Fail(std::string("the window has no ") + name);
    return found;
}

// Stamps the moment a queued call (the run's result) reaches the run
// control on the window thread, before the call runs.
class ArrivalStamp : public QObject {
public:
    Clock::time_point Last;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            Last = Clock::now();
        return QObject::eventFilter(watched, event);
    }
};

struct WindowFigures {
    double Urls = 0;    // building the drag's mime data (the file manager's part)
    double Drop = 0;    // drop events to every row listed and painted
    double Finish = 0;  // result arrived to the run's end signalled
    double Applied = 0; // result arrived to the views painted
    double Search = 0;  // the Group press to the result arriving
    int Groups = 0;
};

WindowFigures RunWindow(const std::vector<std::string>& paths, ByteCount total, const Options& o)
{
    WindowFigures f;
    MainWindow form;
    form.show();
    Child<QComboBox>(form, "CbUnit")->setCurrentIndex(0); // bytes
    Child<QLineEdit>(form, "Edit")->setText(QString::number(o.GroupSize));
    auto* list = Child<DropList>(form, "FileList");
    auto* rows = form.findChild<FileListModel*>(QStringLiteral("Rows"));
    auto* tree = Child<GroupTreeView>(form, "TreeGroups");
    auto* run = form.findChild<RunControl*>();
    if (!rows || !run)
        Fail("the window has no list model or run control");
    QApplication::processEvents();

    // The drop.
    auto start = Clock::now();
    const std::unique_ptr<QMimeData> data = FileUrls(paths);
    auto now = Clock::now();
    f.Urls = Seconds(start, now);
    const QPoint point(list->viewport()->width() / 2, list->viewport()->height() / 2);
    start = Clock::now();
    if (!DragAndDrop(list->viewport(), *data, point).Dropped)
        Fail("the list refused the drop");
    while (rows->rowCount() < static_cast<int>(paths.size()) && Seconds(start, Clock::now()) < 600)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents(); // layout and paint
    f.Drop = Seconds(start, Clock::now());
    if (rows->rowCount() != static_cast<int>(paths.size()) ||
        form.Document().Items.size() != paths.size())
        Fail("the drop did not list every path");
    ByteCount listed = 0;
    for (const FileItem& item : form.Document().Items)
        listed += item.Size;
    if (listed != total)
        Fail("the drop measured other sizes than the files have");

    // The Group button's run and the result applied.
    ArrivalStamp arrival;
    run->installEventFilter(&arrival);
    Clock::time_point ended;
    bool done = false;
    QObject::connect(run, &RunControl::RunEnded, &form, [&] {
        ended = Clock::now();
        done = true;
    });
    QObject::connect(run, &RunControl::Problem, &form, [](const QString& message) {
        Fail("the run failed: " + message.toStdString());
    });
    Child<QLineEdit>(form, "Edit")->setText(QString::number(o.RunGroupSize));
    start = Clock::now();
    Click(Child<QToolButton>(form, "BtGroup"));
    while (!done && Seconds(start, Clock::now()) < 600)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!done)
        Fail("the run did not end within 10 minutes");
    QApplication::processEvents(); // layout and paint
    now = Clock::now();
    run->removeEventFilter(&arrival);
    f.Search = Seconds(start, arrival.Last);
    f.Finish = Seconds(arrival.Last, ended);
    f.Applied = Seconds(arrival.Last, now);
    f.Groups = tree->Root() ? tree->Root()->childCount() : 0;
    if (form.Document().Items.empty() || f.Groups == 0)
        Fail("the run grouped nothing");
    return f;
}

// sortiva-cli measuring and grouping the paths given as arguments; its
// output goes to /dev/null. Returns the wall time from spawn to exit.
double RunCli(const std::vector<std::string>& paths, const Options& o)
{
    const std::string size = std::to_string(o.GroupSize);
    std::vector<char*> argv;
    argv.reserve(paths.size() + 8);
    const auto add = [&argv](const std::string& s) {
        argv.push_back(const_cast<char*>(s.c_str()));
    };
    const std::string flags[] = {o.Cli, "--group-size", size, "--unit", "bytes"};
    for (const std::string& s : flags)
        add(s);
    for (const std::string& p : paths)
        add(p);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, o.Cli.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        Fail("cannot start " + o.Cli + ": " + std::strerror(error));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = Seconds(start, Clock::now());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("sortiva-cli did not succeed");
    return seconds;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = ReadOptions(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's stored settings go to a folder of their own, not the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // 100,000 full paths exceed the usual 2 MB of arguments: the kernel allows
    // a quarter of the stack limit (up to 6 MB), which the child inherits.
    rlimit stack{};
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY &&
        stack.rlim_cur < (64u << 20)) {
        stack.rlim_cur = std::min<rlim_t>(64u << 20, stack.rlim_max);
        ::setrlimit(RLIMIT_STACK, &stack);
    }
    QApplication app(argc, argv);

    QTemporaryDir folder; // short: the paths go on sortiva-cli's command line
    if (!folder.isValid())
        Fail("cannot make a temporary folder");
    ByteCount total = 0;
    const auto made = Clock::now();
    const std::vector<std::string> paths = MakeFiles(folder.path().toStdString(), o.Files, total);
    std::printf("%d files (sizes 1 B to 64 KiB, seed 13, %.1f MB in all) made in %.1f s; group "
                "size %llu bytes, the Group run's %llu bytes\n",
                o.Files, static_cast<double>(total) / 1e6, Seconds(made, Clock::now()),
                static_cast<unsigned long long>(o.GroupSize),
                static_cast<unsigned long long>(o.RunGroupSize));
    std::printf("sortiva-cli: the %d paths as arguments (%s)\n", o.Files, o.Cli.c_str());

    // One untimed pass of each: the folder's entries in the cache.
    (void)RunCli(paths, o);
    std::vector<double> drops, clis, finishes, applies;
    for (int r = 1; r <= o.Rounds; ++r) {
        const double cli = RunCli(paths, o);
        const WindowFigures w = RunWindow(paths, total, o);
        std::printf("round %d: drop %.3f s (mime data %.3f s, not counted); sortiva-cli %.3f s; "
                    "ratio %.2f; run %.3f s, %d groups, result applied %.4f s (painted %.4f s)\n",
                    r, w.Drop, w.Urls, cli, w.Drop / cli, w.Search, w.Groups, w.Finish, w.Applied);
        std::fflush(stdout);
        drops.push_back(w.Drop);
        clis.push_back(cli);
        finishes.push_back(w.Finish);
        applies.push_back(w.Applied);
    }
    const double drop = Median(drops), cli = Median(clis), apply = Median(applies);
    std::printf("median of %d: drop listed and shown %.3f s; sortiva-cli measure and group %.3f s; "
                "ratio %.2f (target at most 2.00): %s\n",
                o.Rounds, drop, cli, drop / cli, drop <= 2 * cli ? "met" : "MISSED");
    std::printf("median of %d: result of %d items applied %.4f s to the run's end, %.4f s painted "
                "(target under 0.2 s): %s\n",
                o.Rounds, o.Files, Median(finishes), apply, apply < 0.2 ? "met" : "MISSED");
    return 0;
}
