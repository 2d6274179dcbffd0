// The confirmation sound that ships beside the programs: a short, soft, 16-bit mono wave file at
// 22050 Hz that starts and ends in silence.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b.at(at + i);
    return v;
}

TEST(ConfirmationSound, IsAShortSoftMonoWave)
{
    const char* bin = std::getenv("PELMORA_BIN_DIR");
    if (!bin)
        GTEST_SKIP() << "PELMORA_BIN_DIR is not set";
    const auto file = std::filesystem::path(bin) / "confirmation.wav";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file << " (built by the confirmation-sound target)";
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};

    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le(b, 20, 2), 1u);      // PCM
    EXPECT_EQ(le(b, 22, 2), 1u);      // mono
    EXPECT_EQ(le(b, 24, 4), 22050u);  // samples per second
    EXPECT_EQ(le(b, 34, 2), 16u);     // bits per sample
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    const std::uint32_t bytes = le(b, 40, 4);
    ASSERT_EQ(bytes, b.size() - 44);

    const std::size_t samples = bytes / 2;
    EXPECT_GT(samples, 22050u / 4);  // long enough to be heard
    EXPECT_LT(samples, 22050u);      // under a second
    int peak = 0;
    for (std::size_t i = 0; i < samples; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(le(b, 44 + 2 * i, 2)))));
    EXPECT_GT(peak, 8000);
    EXPECT_LT(peak, 24000);  // soft: well below full scale
    EXPECT_EQ(le(b, 44, 2), 0u);                       // starts in silence
    EXPECT_LT(std::abs(static_cast<std::int16_t>(le(b, 44 + 2 * (samples - 1), 2))), 100);  // and ends there
}

}  // namespace
