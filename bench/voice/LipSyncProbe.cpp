// lip-sync-probe: records what a speaking character shows and what is heard, on one clock, so
// that the two can be compared afterwards (bench/lip_sync.py).
//
//   parec ... --raw | lip-sync-probe --title TEXT --out DIR [--tail MS] -- PROGRAM ARGS...
//
// Standard input is the sound heard, raw samples as the recorder gives them; each read is noted
// with the monotonic time it arrived. The program is started on the X display; its window
// titled TEXT gets a Damage object before it is mapped, and every time the X server reports a
// drawing into it, the window's picture is read back and noted with the server's time stamp
// (the X server's clock is monotonic milliseconds; the time each notice arrived is kept too, so
// the two clocks can be lined up). Runs until the program exits, then records MS (300) more of
// sound. Writes into DIR: audio.raw (the samples), reads.txt ("arrival_ns bytes_so_far" per
// read), pictures.txt ("server_ms arrival_ns picture" per drawing) and picture-N.ppm for each
// different picture.

#include "startup/WindowWatch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

[[noreturn]] void usage()
{
    std::fputs("usage: lip-sync-probe --title TEXT --out DIR [--tail MS] -- PROGRAM ARGS...\n",
               stderr);
    std::exit(2);
}

int64_t nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The window's picture as PPM (24-bit Z pixmaps come as BGRX); empty when it is gone.
std::string picture(xcb_connection_t* x, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr), &std::free);
    if (!geometry || geometry->depth < 24)
        return {};
    const Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(x,
                            xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          geometry->width, geometry->height, ~0U),
                            nullptr),
        &std::free);
    const size_t pixels = size_t{geometry->width} * geometry->height;
    if (!image || size_t(xcb_get_image_data_length(image.get())) < pixels * 4)
        return {};
    std::string ppm = "P6\n" + std::to_string(geometry->width) + " " +
                      std::to_string(geometry->height) + "\n255\n";
    const uint8_t* data = xcb_get_image_data(image.get());
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* bgrx = data + i * 4;
        ppm += {char(bgrx[2]), char(bgrx[1]), char(bgrx[0])};
    }
    return ppm;
}

struct Drawing
{
    uint32_t serverMs;
    int64_t arrivalNs;
    size_t picture;
};

} // namespace

int main(int argc, char** argv)
{
    std::string wanted;
    std::string out;
    int64_t tailMs = 300;
    int i = 1;
    for (; i + 1 < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (std::strcmp(argv[i], "--title") == 0)
            wanted = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--tail") == 0)
            tailMs = std::atoll(argv[i + 1]);
        else
            usage();
    }
    if (wanted.empty() || out.empty() || i + 1 >= argc || std::strcmp(argv[i], "--") != 0)
        usage();
    std::vector<char*> command(argv + i + 1, argv + argc);
    command.push_back(nullptr);

    const std::optional<WindowWatch> watch = watchNewWindows("lip-sync-probe");
    if (!watch)
        return 2;
    xcb_connection_t* x = watch->x;
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO); // the sound is ours, not the program's
        execvp(command[0], command.data());
        std::fprintf(stderr, "lip-sync-probe: cannot start %s: %s\n", command[0],
                     std::strerror(errno));
        _exit(127);
    }
    if (pid < 0)
        return 2;

    std::string audio;
    std::vector<std::pair<int64_t, size_t>> reads;
    std::vector<Drawing> drawings;
    std::map<std::string, size_t> pictures; // each different picture once, numbered
    std::map<xcb_window_t, xcb_damage_damage_t> watched;
    xcb_window_t window = XCB_WINDOW_NONE;
    int status = 0;
    int64_t endAt = 0; // when the program has exited: the time to stop recording
    pollfd fds[2] = {{xcb_get_file_descriptor(x), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    while (!xcb_connection_has_error(x)) {
        if (!endAt && waitpid(pid, &status, WNOHANG) == pid)
            endAt = nowNs() + tailMs * 1'000'000;
        if (endAt && nowNs() >= endAt)
            break;
        poll(fds, 2, 20);
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[65536];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            const int64_t at = nowNs();
            if (got > 0) {
                audio.append(buffer, size_t(got));
                reads.emplace_back(at, audio.size());
            } else if (got == 0) {
                fds[1].fd = -1; // the recorder ended
            }
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const int64_t at = nowNs();
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CREATE_NOTIFY && window == XCB_WINDOW_NONE) {
                // Before the window is mapped, so its first picture cannot be missed.
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                const xcb_damage_damage_t id = xcb_generate_id(x);
                xcb_damage_create(x, id, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                watched.emplace(created->window, id);
                xcb_flush(x);
            } else if (type == watch->damageEvent + XCB_DAMAGE_NOTIFY) {
                const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                const auto found = watched.find(damaged->drawable);
                if (found != watched.end()) {
                    // Cleared first: a drawing after it is told again.
                    xcb_damage_subtract(x, found->second, XCB_NONE, XCB_NONE);
                    if (window == XCB_WINDOW_NONE && watch->title(found->first) == wanted)
                        window = found->first;
                    if (found->first == window) {
                        const std::string shown = picture(x, window);
                        if (!shown.empty()) {
                            const size_t number =
                                pictures.emplace(shown, pictures.size()).first->second;
                            drawings.push_back({damaged->timestamp, at, number});
                        }
                    }
                }
            }
            std::free(event);
        }
        xcb_flush(x);
    }
    if (!endAt) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    xcb_disconnect(x);

    std::ofstream(out + "/audio.raw", std::ios::binary) << audio;
    std::ofstream readsFile(out + "/reads.txt");
    for (const auto& [at, bytes] : reads)
        readsFile << at << ' ' << bytes << '\n';
    std::ofstream drawingsFile(out + "/pictures.txt");
    for (const Drawing& drawing : drawings)
        drawingsFile << drawing.serverMs << ' ' << drawing.arrivalNs << ' ' << drawing.picture
                     << '\n';
    for (const auto& [shown, number] : pictures)
        std::ofstream(out + "/picture-" + std::to_string(number) + ".ppm", std::ios::binary)
            << shown;
    std::fprintf(stderr, "lip-sync-probe: %zu drawings, %zu pictures, %zu bytes of sound\n",
                 drawings.size(), pictures.size(), audio.size());
    if (window == XCB_WINDOW_NONE) {
        std::fprintf(stderr, "lip-sync-probe: no window titled \"%s\" was drawn\n", wanted.c_str());
        return 1;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
