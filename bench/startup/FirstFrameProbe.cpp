// first-frame-probe: starts a program on the X display and measures it from outside, the same
// way for any program, so that Velmora and the floor program are timed alike.
//
//   first-frame-probe [--title TEXT] [--settle MS] [--cpu MS] [--frames MS] [--timeout MS]
//                     -- PROGRAM ARGS...
//
// The time of the first frame runs from just before fork() until the X server has received
// the first picture drawn into a top-level window whose title is TEXT (any window without
// --title): every new top-level window gets a Damage object before it is mapped, and the
// first DamageNotify of the window wanted ends the wait. Then, after MS of settling, it reads
// the program's resident memory, and with --cpu the processor time it used over MS more. With
// --frames it then notes for MS when each new picture of that window reached the server and
// prints the times between them. Prints one line of name=value pairs; exit status 1 when no
// frame came within the timeout.

#include "WindowWatch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    std::optional<std::string> title;
    int settleMs = 2000;
    int cpuMs = 0;
    int framesMs = 0;
    int timeoutMs = 60000;
    std::vector<char*> command;
};

[[noreturn]] void usage()
{
    std::fputs("usage: first-frame-probe [--title TEXT] [--settle MS] [--cpu MS] [--frames MS] "
               "[--timeout MS] -- PROGRAM ARGS...\n",
               stderr);
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options options;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            usage();
        const char* value = argv[++i];
        if (option == "--title")
            options.title = value;
        else if (option == "--settle")
            options.settleMs = std::atoi(value);
        else if (option == "--cpu")
            options.cpuMs = std::atoi(value);
        else if (option == "--frames")
            options.framesMs = std::atoi(value);
        else if (option == "--timeout")
            options.timeoutMs = std::atoi(value);
        else
            usage();
    }
    for (++i; i < argc; ++i)
        options.command.push_back(argv[i]);
    if (options.command.empty())
        usage();
    options.command.push_back(nullptr);
    return options;
}

// "VmRSS:" and such from /proc/PID/status, in kB (0 when missing).
long statusKb(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    }
    return 0;
}

// User plus system time of the process (all its threads), in clock ticks.
long long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: the fields follow the last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::atoll(field.c_str());
        if (index == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Ends the program: SIGTERM, then SIGKILL after five seconds.
void end(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Notes for `ms` when new pictures of `window` reach the server and prints the times between
// them. One picture arrives as several drawing requests (one per rectangle of the window's
// shape, and the newly uncovered part again after a change of shape, a few ms later): requests
// less than 20 ms after the first of a picture count as part of it, so frames of 20 ms and
// more are told apart.
void printFrameIntervals(xcb_connection_t* x, uint8_t damageEvent, xcb_window_t window, int ms)
{
    constexpr uint32_t SamePictureMs = 20;
    const xcb_damage_damage_t raw = xcb_generate_id(x);
    xcb_damage_create(x, raw, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(x);
    std::vector<uint32_t> frames; // server times, ms
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    const Clock::time_point start = Clock::now();
    while (msSince(start) < ms && !xcb_connection_has_error(x)) {
        poll(&fd, 1, 50);
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if ((event->response_type & 0x7F) == damageEvent + XCB_DAMAGE_NOTIFY &&
                damaged->damage == raw &&
                (frames.empty() || damaged->timestamp - frames.back() >= SamePictureMs))
                frames.push_back(damaged->timestamp);
            std::free(event);
        }
    }
    xcb_damage_destroy(x, raw);
    // The first picture noted may be the tail of one that began before the watch did.
    std::printf(" frame_intervals_ms=");
    for (size_t i = 2; i < frames.size(); ++i)
        std::printf("%s%u", i > 2 ? "," : "", frames[i] - frames[i - 1]);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    const std::optional<WindowWatch> watch = watchNewWindows("first-frame-probe");
    if (!watch)
        return 2;
    xcb_connection_t* x = watch->x;

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO); // the probe's own output is the one line of figures
        execvp(options.command[0], options.command.data());
        std::fprintf(stderr, "first-frame-probe: cannot start %s: %s\n", options.command[0],
                     std::strerror(errno));
        _exit(127);
    }
    if (pid < 0)
        return 2;

    std::optional<double> firstFrameMs;
    long long firstFrameCpuTicks = 0; // the processor time it took to get there
    xcb_window_t wanted = XCB_WINDOW_NONE;
    std::set<xcb_window_t> others; // damaged windows of another title
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    while (!firstFrameMs) {
        const double left = options.timeoutMs - msSince(start);
        if (left <= 0 || waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        poll(&fd, 1, static_cast<int>(std::min(left, 100.0)) + 1);
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CREATE_NOTIFY) {
                // Before the window is mapped, so its first picture cannot be missed.
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                xcb_damage_create(x, xcb_generate_id(x), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(x);
            } else if (type == watch->damageEvent + XCB_DAMAGE_NOTIFY) {
                const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                const double at = msSince(start);
                if (!others.contains(damaged->drawable)) {
                    if (!options.title || watch->title(damaged->drawable) == *options.title) {
                        firstFrameMs = at;
                        firstFrameCpuTicks = cpuTicks(pid);
                        wanted = damaged->drawable;
                    } else {
                        others.insert(damaged->drawable);
                    }
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(x))
            break;
    }
    if (!firstFrameMs) {
        std::fputs("first-frame-probe: no frame arrived\n", stderr);
        end(pid);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(options.settleMs));
    std::printf("first_frame_ms=%.1f first_frame_cpu_ms=%.0f rss_kb=%ld hwm_kb=%ld", *firstFrameMs,
                1000.0 * double(firstFrameCpuTicks) / double(sysconf(_SC_CLK_TCK)),
                statusKb(pid, "VmRSS"), statusKb(pid, "VmHWM"));
    if (options.cpuMs > 0) {
        const long long before = cpuTicks(pid);
        const Clock::time_point from = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(options.cpuMs));
        const long long used = cpuTicks(pid) - before;
        const double seconds = msSince(from) / 1000;
        const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
        std::printf(" cpu_ms=%.0f cpu_percent=%.3f", 1000.0 * double(used) / ticksPerSecond,
                    100.0 * double(used) / ticksPerSecond / seconds);
    }
    if (options.framesMs > 0)
        printFrameIntervals(x, watch->damageEvent, wanted, options.framesMs);
    std::printf("\n");
    end(pid);
    xcb_disconnect(x);
    return 0;
}
