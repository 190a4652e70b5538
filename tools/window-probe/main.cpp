// window-probe: starts a windowed program under the X display in DISPLAY and measures it from the
// outside, the same way for any program (ours or another game), so figures can be compared:
//   - when its window is mapped (shown), in ms since exec;
//   - when that window first shows a drawn picture (more than a few colours in it);
//   - the processor time it used in given intervals, as a percentage of one core;
//   - its peak memory (the kernel's high-water mark of its resident set).
//
// window-probe [--name TEXT] [--quit-after S] [--cpu A:B]... [--grab T:FILE]... -- COMMAND [ARG...]
//
//   --name TEXT     only a window whose title contains TEXT counts (default: the first top-level
//                   window of at least 100 × 100 pixels)
//   --quit-after S  ends the program (SIGTERM, then SIGKILL 2 s later) S seconds after exec
//   --cpu A:B       prints the processor time used from A to B seconds after exec
//   --grab T:FILE   saves the window's pixels as read from the X server (binary PPM) the moment
//                   the program prints the line "screenshot T ..." (this game's --screenshot T:F),
//                   so the test can hold what X shows against what the game saved; the program's
//                   output passes through the probe then
//
// Prints one line per figure: "mapped ms M", "drawn ms D", "cpu A-B percent P", "peak MiB K",
// "exit N" (or "signal N"). Exit code: 0 when the program ran and was measured, 1 when something
// could not be measured (no display, no window), 2 on a bad command line.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Interval {
    double from = 0, to = 0;
    std::optional<double> startCpu;
    bool done = false;
};

struct Options {
    std::string name;
    double quitAfter = -1;
    std::vector<Interval> cpu;
    std::vector<std::pair<std::string, std::string>> grabs;  // screenshot time as printed, file
    std::vector<char*> command;
};

int usage(const char* why) {
    std::fprintf(stderr,
                 "window-probe: %s\nusage: window-probe [--name TEXT] [--quit-after S] [--cpu A:B]... "
                 "[--grab T:FILE]... -- COMMAND [ARG...]\n",
                 why);
    return 2;
}

std::optional<double> number(const char* s) {
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (!end || *end || v < 0 || v > 3600) return std::nullopt;
    return v;
}

// Processor time of every thread of `pid`, in seconds (nanosecond counts from schedstat).
std::optional<double> cpuSeconds(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return std::nullopt;
    double total = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream f(dir + "/" + e->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (f >> ns) total += static_cast<double>(ns) / 1e9;
    }
    closedir(d);
    return total;
}

std::string windowTitle(Display* dpy, Window w) {
    static const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(dpy, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// A picture is drawn once a few strips across the window hold more than a handful of colours
// (a cleared window has one or two).
bool looksDrawn(Display* dpy, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable || a.width < 8 || a.height < 8) return false;
    std::set<unsigned long> colours;
    for (int i = 1; i <= 8; ++i) {
        const int y = a.height * i / 9;
        XImage* img = XGetImage(dpy, w, 0, y, static_cast<unsigned>(a.width), 1, AllPlanes, ZPixmap);
        if (!img) continue;
        for (int x = 0; x < a.width; x += 2)
            colours.insert(XGetPixel(img, x, 0) & 0xffffffu);
        XDestroyImage(img);
        if (colours.size() > 8) return true;
    }
    return false;
}

// Writes the window's pixels to `path` as a binary PPM; false when they cannot be read or written.
bool grabWindow(Display* dpy, Window w, const std::string& path) {
    XWindowAttributes a;
    if (!w || !XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return false;
    XImage* img = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap);
    if (!img) return false;
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return 0ul;
        while (!(mask & 1)) {
            mask >>= 1;
            pixel >>= 1;
        }
        return (pixel & mask) * 255 / mask;
    };
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 3);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            rgb.push_back(static_cast<unsigned char>(channel(p, img->red_mask)));
            rgb.push_back(static_cast<unsigned char>(channel(p, img->green_mask)));
            rgb.push_back(static_cast<unsigned char>(channel(p, img->blue_mask)));
        }
    XDestroyImage(img);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << a.width << " " << a.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(out);
}

int xErrors(Display*, XErrorEvent*) { return 0; }  // a window gone between two calls is no error here

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) return usage(("missing value for " + a).c_str());
        if (a == "--name") {
            o.name = argv[++i];
        } else if (a == "--quit-after") {
            auto v = number(argv[++i]);
            if (!v) return usage("bad --quit-after");
            o.quitAfter = *v;
        } else if (a == "--cpu") {
            const std::string v = argv[++i];
            const auto colon = v.find(':');
            if (colon == std::string::npos) return usage("--cpu wants A:B");
            auto from = number(v.substr(0, colon).c_str()), to = number(v.substr(colon + 1).c_str());
            if (!from || !to || *to <= *from) return usage("bad --cpu interval");
            o.cpu.push_back({*from, *to, std::nullopt, false});
        } else if (a == "--grab") {
            const std::string v = argv[++i];
            const auto colon = v.find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == v.size()) return usage("--grab wants T:FILE");
            o.grabs.emplace_back(v.substr(0, colon), v.substr(colon + 1));
        } else {
            return usage(("unknown option " + a).c_str());
        }
    }
    for (; i < argc; ++i)
        o.command.push_back(argv[i]);
    if (o.command.empty()) return usage("no command");
    o.command.push_back(nullptr);

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "window-probe: cannot open the display '%s'\n", std::getenv("DISPLAY"));
        return 1;
    }
    XSetErrorHandler(xErrors);
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    // With grabs the program's output comes through a pipe, read line by line.
    int out[2] = {-1, -1};
    if (!o.grabs.empty() && pipe(out) != 0) {
        std::perror("window-probe: pipe");
        return 1;
    }
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("window-probe: fork");
        return 1;
    }
    if (pid == 0) {
        if (out[1] >= 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
        }
        execvp(o.command[0], o.command.data());
        std::perror("window-probe: exec");
        _exit(127);
    }
    auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    std::optional<double> mapped, drawn;
    Window shown = 0;
    std::set<Window> candidates;  // top-level windows not yet matched
    bool termSent = false, killSent = false;
    int status = 0;
    rusage usage{};
    const int fd = ConnectionNumber(dpy);
    if (out[1] >= 0) close(out[1]);
    std::string pending;  // the program's output not yet ended by a newline
    bool grabFailed = false;
    // Passes the program's output on; a screenshot line of a grab takes the window's pixels now.
    auto readOutput = [&] {
        char buf[4096];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) {
            close(out[0]);
            out[0] = -1;
            return;
        }
        pending.append(buf, static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
            const std::string line = pending.substr(0, eol);
            std::printf("%s\n", line.c_str());
            for (const auto& [time, file] : o.grabs) {
                if (line.rfind("screenshot " + time + " ", 0) != 0) continue;
                if (!grabWindow(dpy, shown, file)) {
                    std::fprintf(stderr, "window-probe: could not grab the window into %s\n", file.c_str());
                    grabFailed = true;
                }
            }
        }
        std::fflush(stdout);
    };
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        const double now = since();
        for (auto& c : o.cpu) {
            if (!c.startCpu && !c.done && now >= c.from) c.startCpu = cpuSeconds(pid);
            if (c.startCpu && !c.done && now >= c.to) {
                if (auto end = cpuSeconds(pid))
                    std::printf("cpu %g-%g percent %.2f\n", c.from, c.to, 100.0 * (*end - *c.startCpu) / (now - c.from));
                c.done = true;
            }
        }
        if (o.quitAfter >= 0 && now >= o.quitAfter && !termSent) {
            kill(pid, SIGTERM);
            termSent = true;
        }
        if (termSent && !killSent && now >= o.quitAfter + 2.0) {
            kill(pid, SIGKILL);
            killSent = true;
        }
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
                candidates.insert(e.xcreatewindow.window);
                XSelectInput(dpy, e.xcreatewindow.window, StructureNotifyMask | PropertyChangeMask);
            } else if (e.type == DestroyNotify) {
                candidates.erase(e.xdestroywindow.window);
            }
        }
        if (!mapped) {
            for (Window w : candidates) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable || a.c_class != InputOutput)
                    continue;
                const bool fits = o.name.empty() ? (a.width >= 100 && a.height >= 100)
                                                 : windowTitle(dpy, w).find(o.name) != std::string::npos;
                if (!fits) continue;
                mapped = since();
                shown = w;
                std::printf("mapped ms %.1f\n", *mapped * 1000.0);
                std::fflush(stdout);
                break;
            }
        }
        if (mapped && !drawn && looksDrawn(dpy, shown)) {
            drawn = since();
            std::printf("drawn ms %.1f\n", *drawn * 1000.0);
            std::fflush(stdout);
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {out[0], POLLIN, 0}};
        poll(p, out[0] >= 0 ? 2 : 1, mapped && !drawn ? 1 : 2);  // X events and output wake it at once
        if (out[0] >= 0 && (p[1].revents & (POLLIN | POLLHUP))) readOutput();
    }
    while (out[0] >= 0)
        readOutput();
    if (!pending.empty()) std::printf("%s\n", pending.c_str());
    std::printf("peak MiB %.1f\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    if (WIFEXITED(status))
        std::printf("exit %d\n", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        std::printf("signal %d\n", WTERMSIG(status));
    XCloseDisplay(dpy);
    return mapped && drawn && !grabFailed ? 0 : 1;
}
