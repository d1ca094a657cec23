// An Xvfb server of the test's own, on a display it picks itself (-displayfd), so that test
// programs running side by side never share one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class XvfbServer {
public:
    // Starts the server and points DISPLAY at it until the server stops; Running() is false when
    // none could start.
    XvfbServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        // -noreset: by default the server resets when its last client leaves, and a connection
        // made during that reset is refused, as a test that closes one connection and opens the
        // next would find on a busy machine.
        const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen",  "0",
                              "1024x768x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        // Xvfb writes the display number once it accepts connections; a server that cannot start
        // closes the pipe.
        while (pid && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return;
        }
        display = ":" + number;
        if (const char* before = std::getenv("DISPLAY")) previousDisplay = before;
        hadDisplay = std::getenv("DISPLAY") != nullptr;
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~XvfbServer() { Stop(); }

    bool Running() const { return !display.empty(); }

    // Stops the server (its clients lose their connections) and gives DISPLAY back the value it
    // had before.
    void Stop() {
        if (!pid) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = 0;
        if (display.empty()) return;
        if (hadDisplay)
            setenv("DISPLAY", previousDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
        display.clear();
    }

private:
    pid_t pid = 0;
    std::string display;
    bool hadDisplay = false;
    std::string previousDisplay;
};
