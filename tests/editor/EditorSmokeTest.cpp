// The editor tool in a window of an X server of the test's own, played by a script: the shown
// lane's first step switch and key area 1's scene switch clicked and a picture taken, while the
// audio thread plays the arpeggio.
#include <gtest/gtest.h>

#include "x11/XvfbServer.h"

#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(EditorSmoke, AScriptPlaysTheEditorInAWindow) {
    XvfbServer server;
    if (!server.Running()) GTEST_SKIP() << "no X server could be started";
    const std::string dir = QUILO_BUILD_DIR;
    const std::string script = dir + "/editor-smoke.script", out = dir + "/editor-smoke.txt",
                      picture = dir + "/editor-smoke.png";
    std::remove(picture.c_str());
    std::ofstream(script) << "tick\n"
                             "expect-param 30613 1\n"
                             "click 53 280\n"
                             "expect-param 30613 0\n"
                             "expect-param 21 0\n"
                             "click 300 150\n"
                             "expect-param 21 1\n"
                             "wait 700\n"
                             "snapshot " +
                                 picture + "\n";

    pid_t pid = 0;
    const char* argv[] = {QUILO_EDITOR, "--script", script.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(posix_spawn(&pid, QUILO_EDITOR, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The PNG signature, then the IHDR chunk's width 1000 and height 680.
    const std::string png = readFile(picture);
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x03\xe8\0\0\x02\xa8", 8));
    // The held chord is arpeggiated from its lowest key.
    const std::string played = readFile(out);
    EXPECT_NE(played.find("on     48 C3    100   1"), std::string::npos) << played;
}

} // namespace
