// Synthesises confirmation.wav, the sound the tray monitor plays before a recovery: two soft bell-like
// notes a fourth apart (G5, then C6), 16-bit mono at 22050 Hz, a little over half a second.
// Usage: make-sound OUTPUT.wav
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kLength = 0.62;  // seconds

struct Note {
    double start;     // seconds
    double frequency; // Hz
    double decay;     // time constant of the fall, seconds
    double level;
};

// A sine with two faint overtones, a 6 ms raised-cosine rise and an exponential fall.
double note(const Note& n, double t)
{
    const double local = t - n.start;
    if (local < 0)
        return 0;
    const double rise = local < 0.006 ? 0.5 - 0.5 * std::cos(std::numbers::pi * local / 0.006) : 1.0;
    const double fall = std::exp(-local / n.decay);
    const double w = 2 * std::numbers::pi * n.frequency * local;
    return n.level * rise * fall * (std::sin(w) + 0.18 * std::sin(2 * w) + 0.05 * std::sin(3 * w));
}

void put16(std::FILE* f, std::uint16_t v)
{
    std::fputc(v & 0xff, f);
    std::fputc(v >> 8, f);
}
void put32(std::FILE* f, std::uint32_t v)
{
    put16(f, static_cast<std::uint16_t>(v));
    put16(f, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sound OUTPUT.wav\n");
        return 2;
    }
    const Note notes[] = {{0.00, 783.99, 0.09, 0.8}, {0.13, 1046.50, 0.15, 1.0}};
    const std::size_t count = static_cast<std::size_t>(kLength * kRate);
    std::vector<double> mix(count);
    double peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        for (const Note& n : notes)
            mix[i] += note(n, t);
        // The last 30 ms fade to silence, so the sound ends without a click.
        const double tail = (kLength - t) / 0.03;
        if (tail < 1)
            mix[i] *= tail;
        peak = std::max(peak, std::abs(mix[i]));
    }
    const double gain = 0.45 * 32767.0 / peak;  // soft: well below full scale

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(count * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);            // fmt chunk size
    put16(f, 1);             // PCM
    put16(f, 1);             // mono
    put32(f, kRate);
    put32(f, kRate * 2);     // bytes per second
    put16(f, 2);             // bytes per frame
    put16(f, 16);            // bits per sample
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (double v : mix)
        put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * gain))));
    if (std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
