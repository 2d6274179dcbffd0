#include "host/Sound.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

namespace platform::host {

namespace {

// Time allowed beyond the sound's own length: connecting, and the output's own latency, which the
// final drain waits out (up to two seconds on outputs that cannot lower it).
constexpr pa_usec_t kDeadlineMargin = 5 * PA_USEC_PER_SEC;
// How much sound the server is asked to keep queued.
constexpr pa_usec_t kBufferLength = 100 * PA_USEC_PER_MSEC;

// Interleaved 16-bit frames, pulled as the server asks for them.
class PcmSource {
public:
    virtual ~PcmSource() = default;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    virtual std::uint64_t frames() const = 0;
    // Fills up to `count` frames; fewer (0 at the end) when the sound runs out.
    virtual std::size_t read(std::int16_t* out, std::size_t count) = 0;
};

class FileSource : public PcmSource {
public:
    // The file is opened and checked here; ok() tells whether it is a playable wave file.
    explicit FileSource(const std::filesystem::path& file)
    {
        m_file = sf_open(file.c_str(), SFM_READ, &m_info);
    }
    ~FileSource() override
    {
        if (m_file)
            sf_close(m_file);
    }
    bool ok() const
    {
        const int major = m_info.format & SF_FORMAT_TYPEMASK;
        return m_file && (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) && m_info.channels >= 1 &&
               static_cast<unsigned>(m_info.channels) <= PA_CHANNELS_MAX && m_info.samplerate >= 1 &&
               static_cast<std::uint32_t>(m_info.samplerate) <= PA_RATE_MAX && m_info.frames >= 0;
    }
    int rate() const override { return m_info.samplerate; }
    int channels() const override { return m_info.channels; }
    std::uint64_t frames() const override { return static_cast<std::uint64_t>(m_info.frames); }
    std::size_t read(std::int16_t* out, std::size_t count) override
    {
        const sf_count_t got = sf_readf_short(m_file, out, static_cast<sf_count_t>(count));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

private:
    SF_INFO m_info{};
    SNDFILE* m_file = nullptr;
};

class MemorySource : public PcmSource {
public:
    MemorySource(std::vector<std::int16_t> samples, int rate) : m_samples(std::move(samples)), m_rate(rate) {}
    int rate() const override { return m_rate; }
    int channels() const override { return 1; }
    std::uint64_t frames() const override { return m_samples.size(); }
    std::size_t read(std::int16_t* out, std::size_t count) override
    {
        const std::size_t n = std::min(count, m_samples.size() - m_pos);
        std::memcpy(out, m_samples.data() + m_pos, n * sizeof(std::int16_t));
        m_pos += n;
        return n;
    }

private:
    std::vector<std::int16_t> m_samples;
    int m_rate;
    std::size_t m_pos = 0;
};

// One playback on a private main loop: connect, open a stream, feed it until the source runs dry,
// drain it, done. Every callback runs inside pa_mainloop_iterate on this thread. The stream is an
// event sound, named `name`: the desktop's volume and mute for alerts apply to it, as to the system
// sounds the programs were written for, not those for music and films.
class Playback {
public:
    Playback(PcmSource& source, std::string name) : m_source(source), m_name(std::move(name)) {}

    ~Playback()
    {
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        if (m_deadline)
            m_api->time_free(m_deadline);
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    SoundResult run()
    {
        m_loop = pa_mainloop_new();
        if (!m_loop)
            return SoundResult::NoDevice;
        m_api = pa_mainloop_get_api(m_loop);
        m_context = pa_context_new(m_api, "Pelmora");
        if (!m_context)
            return SoundResult::NoDevice;
        pa_context_set_state_callback(m_context, &Playback::contextState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return SoundResult::NoDevice;

        const pa_usec_t length =
            m_source.frames() * PA_USEC_PER_SEC / static_cast<pa_usec_t>(std::max(1, m_source.rate()));
        m_deadline = pa_context_rttime_new(m_context, pa_rtclock_now() + length + kDeadlineMargin,
                                           &Playback::deadlinePassed, this);
        while (!m_done) {
            if (pa_mainloop_iterate(m_loop, 1, nullptr) < 0)
                break;
        }
        return m_result;
    }

private:
    void finish(SoundResult result)
    {
        if (m_done)
            return;
        m_done = true;
        m_result = result;
    }

    static void contextState(pa_context* context, void* self)
    {
        auto* p = static_cast<Playback*>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            p->openStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            p->finish(SoundResult::NoDevice);
            break;
        default:
            break;
        }
    }

    void openStream()
    {
        pa_sample_spec format{};
        format.format = PA_SAMPLE_S16NE;
        format.rate = static_cast<std::uint32_t>(m_source.rate());
        format.channels = static_cast<std::uint8_t>(m_source.channels());
        pa_channel_map map;
        pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
        pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, m_name.c_str());
        m_stream = pa_stream_new_with_proplist(m_context, m_name.c_str(), &format, &map, properties);
        pa_proplist_free(properties);
        if (!m_stream) {
            finish(SoundResult::NoDevice);
            return;
        }
        m_frameBytes = pa_frame_size(&format);
        pa_stream_set_state_callback(m_stream, &Playback::streamState, this);
        pa_stream_set_write_callback(m_stream, &Playback::streamWritable, this);
        // A short buffer: with the server's default of two seconds, playback would not begin before
        // two seconds of sound were queued, and a short sound would wait out the whole of it.
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferLength, &format));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
            finish(SoundResult::NoDevice);
    }

    static void streamState(pa_stream* stream, void* self)
    {
        auto* p = static_cast<Playback*>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            p->finish(SoundResult::NoDevice);
    }

    static void streamWritable(pa_stream* stream, std::size_t bytes, void* self)
    {
        static_cast<Playback*>(self)->feed(stream, bytes);
    }

    void feed(pa_stream* stream, std::size_t bytes)
    {
        if (m_draining || m_done)
            return;
        void* buffer = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer) {
            finish(SoundResult::NoDevice);
            return;
        }
        const std::size_t wanted = size / m_frameBytes;
        const std::size_t got = wanted ? m_source.read(static_cast<std::int16_t*>(buffer), wanted) : 0;
        if (got > 0)
            pa_stream_write(stream, buffer, got * m_frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
        else
            pa_stream_cancel_write(stream);
        if (got < wanted || wanted == 0) {
            // The sound has run out: start playing what is queued even if it is less than the
            // buffer, and wait until the server has played it all.
            m_draining = true;
            if (pa_operation* op = pa_stream_trigger(stream, nullptr, nullptr))
                pa_operation_unref(op);
            if (pa_operation* op = pa_stream_drain(stream, &Playback::drained, this))
                pa_operation_unref(op);
            else
                finish(SoundResult::NoDevice);
        }
    }

    static void drained(pa_stream*, int success, void* self)
    {
        static_cast<Playback*>(self)->finish(success ? SoundResult::Played : SoundResult::NoDevice);
    }

    static void deadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
    {
        static_cast<Playback*>(self)->finish(SoundResult::NoDevice);
    }

    PcmSource& m_source;
    pa_mainloop* m_loop = nullptr;
    pa_mainloop_api* m_api = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::string m_name;
    pa_time_event* m_deadline = nullptr;
    std::size_t m_frameBytes = 2;
    bool m_draining = false;
    bool m_done = false;
    SoundResult m_result = SoundResult::NoDevice;
};

}  // namespace

SoundResult HostSound::playFile(const std::filesystem::path& file)
{
    FileSource source(file);
    if (!source.ok())
        return SoundResult::BadFile;
    return Playback(source, file.filename().string()).run();
}

SoundResult HostSound::playDefault()
{
    MemorySource source(defaultTone(), defaultToneRate);
    return Playback(source, "Default sound").run();
}

std::vector<std::int16_t> HostSound::defaultTone()
{
    // A 0.22 s bell-like ping: 988 Hz with a quieter octave above, a 4 ms rise and an exponential fall,
    // so it is heard without startling.
    constexpr double seconds = 0.22;
    const std::size_t count = static_cast<std::size_t>(seconds * defaultToneRate);
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / defaultToneRate;
        const double rise = std::min(1.0, t / 0.004);
        const double fall = std::exp(-t * 18.0);
        const double wave = std::sin(2 * std::numbers::pi * 988.0 * t) +
                            0.25 * std::sin(2 * std::numbers::pi * 1976.0 * t);
        samples[i] = static_cast<std::int16_t>(std::lround(0.3 / 1.25 * 32767.0 * rise * fall * wave));
    }
    return samples;
}

}  // namespace platform::host
