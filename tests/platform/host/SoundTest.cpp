// The host's sounds where no sound server can be reached: files are judged before any output is
// opened, and the playing itself fails at once instead of waiting or starting a server.
#include "host/Sound.h"

#include "Machine.h"
#include "Prefix.h"
#include "win32/Mmsystem.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <thread>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::SoundResult;
using platform::host::HostSound;

void put(std::ofstream& out, std::uint32_t v, int bytes, bool bigEndian = false)
{
    for (int i = 0; i < bytes; ++i) {
        const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        out.put(static_cast<char>(v >> shift));
    }
}

// A 16-bit mono wave file of `frames` silent frames.
void writeWave(const std::filesystem::path& file, std::uint32_t frames)
{
    std::ofstream out(file, std::ios::binary);
    out.write("RIFF", 4);
    put(out, 36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, 22050, 4);
    put(out, 44100, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        put(out, 0, 2);
}

// The same samples as a Sun audio file: a sound libsndfile reads, but not a wave file.
void writeSunAudio(const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary);
    out.write(".snd", 4);
    for (std::uint32_t v : {24u, 200u, 3u, 8000u, 1u})
        put(out, v, 4, true);
    for (int i = 0; i < 100; ++i)
        put(out, 0, 2);
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class HostSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-sound-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    // No server: the one named does not exist, the session's own is not looked for, and no X display
    // can point anywhere else.
    ScopedEnv server{"PULSE_SERVER", "unix:/nonexistent/pelmora-test/native"};
    ScopedEnv display{"DISPLAY", nullptr};
    HostSound sound;
};

TEST_F(HostSoundTest, FilesAreJudgedBeforeAnyOutput)
{
    writeWave(dir / "good.wav", 2205);
    writeSunAudio(dir / "sun.au");
    std::ofstream(dir / "text.wav") << "not a sound at all";
    std::ofstream(dir / "empty.wav");
    std::filesystem::create_directory(dir / "folder.wav");

    struct Case {
        const char* name;
        SoundResult result;
    };
    const Case table[] = {
        {"good.wav", SoundResult::NoDevice},  // a fine file, and nowhere to play it
        {"missing.wav", SoundResult::BadFile},
        {"text.wav", SoundResult::BadFile},
        {"empty.wav", SoundResult::BadFile},
        {"sun.au", SoundResult::BadFile},     // a sound, but not a wave file
        {"folder.wav", SoundResult::BadFile},
    };
    for (const Case& c : table)
        EXPECT_EQ(sound.playFile(dir / c.name), c.result) << c.name;
}

TEST_F(HostSoundTest, DefaultSoundFailsWithoutAServer)
{
    EXPECT_EQ(sound.playDefault(), SoundResult::NoDevice);
}

// The Windows "Z:\..." form of a host path.
std::string onZ(const std::filesystem::path& path)
{
    std::string out = "Z:" + path.string();
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// Through sndPlaySoundA, as the recovery calls it: nothing can be played, so FALSE whether the file
// is there or the default sound stands in for it.
TEST_F(HostSoundTest, SndPlaySoundAWithoutAServerReturnsFalse)
{
    writeWave(dir / "good.wav", 2205);
    platform::setCurrentPrefix(platform::Prefix(dir / "prefix"));
    platform::Machine m;
    m.sound = &sound;
    platform::installMachine(m);
    EXPECT_EQ(sndPlaySoundA(onZ(dir / "good.wav").c_str(), SND_SYNC), FALSE);
    EXPECT_EQ(sndPlaySoundA(onZ(dir / "missing.wav").c_str(), SND_SYNC), FALSE);
    platform::installMachine(platform::Machine{});
}

TEST_F(HostSoundTest, ShippedConfirmationSoundIsAPlayableWave)
{
    const char* bin = std::getenv("PELMORA_BIN_DIR");
    if (!bin)
        GTEST_SKIP() << "PELMORA_BIN_DIR is not set";
    const auto file = std::filesystem::path(bin) / "confirmation.wav";
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " (built by the confirmation-sound target)";
    EXPECT_EQ(sound.playFile(file), SoundResult::NoDevice);
}

// A sound server of the test's own (PulseAudio with a null output, on a socket in a temporary folder),
// where one is installed: sounds are played to their end and reported as played.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const std::filesystem::path& dir) : m_socket(dir / "native")
    {
        const std::string program = "/usr/bin/pulseaudio";
        if (access(program.c_str(), X_OK) != 0)
            return;
        std::filesystem::create_directories(dir / "home");
        std::filesystem::create_directories(dir / "runtime");
        const std::string home = "HOME=" + (dir / "home").string();
        const std::string runtime = "XDG_RUNTIME_DIR=" + (dir / "runtime").string();
        const std::string protocol = "module-native-protocol-unix socket=" + m_socket.string() + " auth-anonymous=1";
        std::vector<std::string> args = {program, "-n", "--daemonize=no", "--exit-idle-time=-1",
                                         "--use-pid-file=no", "--log-target=stderr", "--log-level=0",
                                         "-L", "module-null-sink", "-L", protocol};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envs = {home, runtime, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& e : envs)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = -1;
            return;
        }
        // Ready once its socket exists; a server that dies or never gets there counts as absent.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(m_socket) && std::chrono::steady_clock::now() < until &&
               waitpid(m_pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~PrivateSoundServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool running() const { return m_pid > 0 && std::filesystem::exists(m_socket); }
    std::string address() const { return "unix:" + m_socket.string(); }

private:
    std::filesystem::path m_socket;
    pid_t m_pid = -1;
};

TEST_F(HostSoundTest, PlaysToTheEndThroughAServer)
{
    PrivateSoundServer server(dir / "server");
    if (!server.running())
        GTEST_SKIP() << "no PulseAudio server to start here";
    ScopedEnv reachable("PULSE_SERVER", server.address().c_str());
    writeWave(dir / "short.wav", 2205);
    EXPECT_EQ(sound.playFile(dir / "short.wav"), SoundResult::Played);

    // A missing file: the default sound plays in its place, and that counts as played.
    platform::setCurrentPrefix(platform::Prefix(dir / "prefix"));
    platform::Machine m;
    m.sound = &sound;
    platform::installMachine(m);
    EXPECT_EQ(sndPlaySoundA(onZ(dir / "missing.wav").c_str(), SND_SYNC), TRUE);
    platform::installMachine(platform::Machine{});
}

// The desktop's alert volume and mute apply to the sound: the server sees an event stream named after
// the file while it plays.
TEST_F(HostSoundTest, PlaysAsANamedEventSound)
{
    PrivateSoundServer server(dir / "server");
    if (!server.running() || access("/usr/bin/pactl", X_OK) != 0)
        GTEST_SKIP() << "no PulseAudio server or pactl here";
    ScopedEnv reachable("PULSE_SERVER", server.address().c_str());
    writeWave(dir / "alert.wav", 22050 * 3);
    std::thread playing([&] { EXPECT_EQ(sound.playFile(dir / "alert.wav"), SoundResult::Played); });
    std::string inputs;
    bool seen = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!seen && std::chrono::steady_clock::now() < until) {
        inputs.clear();
        const std::string command = "/usr/bin/pactl --server=" + server.address() + " list sink-inputs 2>&1";
        if (FILE* pactl = popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t n = fread(buffer, 1, sizeof buffer, pactl))
                inputs.append(buffer, n);
            pclose(pactl);
        }
        seen = inputs.find("media.role = \"event\"") != std::string::npos;
    }
    playing.join();
    EXPECT_TRUE(seen) << inputs;
    EXPECT_NE(inputs.find("media.name = \"alert.wav\""), std::string::npos) << inputs;
}

TEST(HostSoundTone, DefaultToneIsShortAndSoft)
{
    const auto tone = HostSound::defaultTone();
    ASSERT_FALSE(tone.empty());
    EXPECT_LT(tone.size(), static_cast<std::size_t>(HostSound::defaultToneRate / 2));
    int peak = 0;
    for (std::int16_t s : tone)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 3000);
    EXPECT_LT(peak, 16384);  // at most half of full scale
    EXPECT_EQ(tone.front(), 0);  // starts from silence: no click
}

}  // namespace
