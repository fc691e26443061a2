#include "platform/audio/sdl/sdl_mixer_backend.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/log.hpp"

namespace platform {

namespace {

constexpr int kVoiceGroup = 1;
constexpr int kOneShotGroup = 2;
constexpr int kGrowBy = 4;
constexpr int kBufferFrames = 1024; // ~23 ms at 44.1 kHz

std::atomic<bool> deviceTaken{false};

int mixVolume(float v) {
    if (!std::isfinite(v)) return 0;
    return int(std::lround(std::clamp(v, 0.f, 1.f) * float(MIX_MAX_VOLUME)));
}

struct ChunkFree {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;

// The fade of a stopped voice, run by the mixer's thread on that channel's samples before they
// are mixed. SDL_mixer's own fades step the volume once per device buffer, which is itself a
// click; this ramps every frame.
struct Ramp {
    std::atomic<int> remaining{0};
    int length = 1;
    int channels = 2;
    bool active = false; // main thread only: a fade was started and the channel not yet freed

    static void run(int, void* stream, int len, void* udata) {
        auto* r = static_cast<Ramp*>(udata);
        auto* s = static_cast<Sint16*>(stream);
        const int frames = len / int(sizeof(Sint16)) / r->channels;
        int left = r->remaining.load(std::memory_order_relaxed);
        for (int f = 0; f < frames; ++f) {
            const float g = left > 0 ? float(left) / float(r->length) : 0.f;
            for (int c = 0; c < r->channels; ++c) {
                Sint16& v = s[f * r->channels + c];
                v = Sint16(float(v) * g);
            }
            if (left > 0) --left;
        }
        r->remaining.store(left, std::memory_order_relaxed);
    }
};

} // namespace

struct SdlMixerBackend::Impl {
    int deviceChannels = 2;
    bool canRamp = false;
    std::unordered_map<AudioSourceId, int> voices; // source -> channel of its voice
    std::vector<AudioSourceId> oneShotOwner; // by channel; 0 for none
    std::vector<std::uint64_t> startedAt;     // by channel: order of the last start
    std::uint64_t starts = 0;
    std::vector<bool> isVoiceChannel;
    std::vector<std::unique_ptr<Ramp>> ramps;

    // The clip cache, shared with the loading thread.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::unordered_map<std::string, ChunkPtr> chunks; // null: the file could not be loaded
    // Long clips (the music) let go once their voice has moved on: a decoded track is megabytes,
    // and only one plays at a time. They are read when played instead of preloaded.
    std::vector<std::string> retired;

    static bool isLong(const std::string& file) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(file, ec);
        return !ec && bytes > kLongClipBytes;
    }

    // The voice on `ch` is being let go: its clip is dropped later if it is a long one.
    void retire(int ch) {
        Mix_Chunk* playing = Mix_GetChunk(ch);
        if (!playing) return;
        std::lock_guard lock(mutex);
        for (auto& [file, chunk] : chunks)
            if (chunk.get() == playing && isLong(file)) {
                retired.push_back(file);
                return;
            }
    }

    // Retired clips no channel plays any more are freed; one that became a voice again stays.
    void sweepRetired() {
        for (auto it = retired.begin(); it != retired.end();) {
            Mix_Chunk* chunk = nullptr;
            {
                std::lock_guard lock(mutex);
                auto c = chunks.find(*it);
                chunk = c == chunks.end() ? nullptr : c->second.get();
            }
            bool sounding = false, voice = false;
            for (int ch = 0; chunk && ch < channelCount(); ++ch)
                if (Mix_Playing(ch) && Mix_GetChunk(ch) == chunk) {
                    sounding = true;
                    for (auto& [source, vch] : voices) voice = voice || vch == ch;
                }
            if (voice || !chunk) {
                it = retired.erase(it);
            } else if (!sounding) {
                std::lock_guard lock(mutex);
                chunks.erase(*it);
                it = retired.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::deque<std::string> queue;
    std::unordered_set<std::string> queued;
    bool quit = false;
    // An SDL thread rather than a std::thread: SDL frees the per-thread error text of its own
    // threads only.
    SDL_Thread* worker = nullptr;
    std::size_t mainLoads = 0;

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_all();
        if (worker) SDL_WaitThread(worker, nullptr);
        // Channels first (they point into the chunks), then the chunks, then the device.
        Mix_HaltChannel(-1);
        chunks.clear();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceTaken = false;
    }

    int channelCount() const { return int(isVoiceChannel.size()); }

    void addChannels(int count, bool voice) {
        const int first = channelCount();
        Mix_AllocateChannels(first + count);
        for (int ch = first; ch < first + count; ++ch) {
            Mix_GroupChannel(ch, voice ? kVoiceGroup : kOneShotGroup);
            isVoiceChannel.push_back(voice);
            oneShotOwner.push_back(0);
            startedAt.push_back(0);
            auto ramp = std::make_unique<Ramp>();
            ramp->channels = deviceChannels;
            ramp->length = std::max(1, int(kStopRampSeconds * kFrequency));
            ramps.push_back(std::move(ramp));
        }
    }

    // One decode at a time, taken before `mutex` by both threads: a WAV decode touches nothing
    // shared, but other formats go through SDL_mixer's decoder table, which sets itself up on
    // first use without a lock. Decoding reads only the device format fixed at open and touches
    // no channel, so it may run beside the mixer's and the main thread's calls.
    std::mutex decoding;

    static ChunkPtr decode(const std::string& file) {
        // The file is opened and closed here rather than by Mix_LoadWAV: SDL_mixer 2.6 leaks its
        // reader when the file is empty or of an unknown kind.
        ChunkPtr chunk;
        if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
            chunk.reset(Mix_LoadWAV_RW(rw, 0));
            SDL_RWclose(rw);
        }
        if (!chunk) {
            Log::error(cat("audio: cannot load '", file, "': ", Mix_GetError(), "; it stays silent"));
        } else if (chunk->alen == 0) {
            Log::error(cat("audio: '", file, "' holds no sound; it stays silent"));
            chunk.reset();
        }
        return chunk;
    }

    // Decodes `file` unless it is known already; true when this call decoded it.
    bool loadOnce(const std::string& file) {
        std::lock_guard one(decoding);
        {
            std::lock_guard lock(mutex);
            if (chunks.count(file)) return false;
        }
        ChunkPtr chunk = decode(file);
        std::lock_guard lock(mutex);
        chunks.emplace(file, std::move(chunk));
        return true;
    }

    void runWorker() {
        for (;;) {
            std::string file;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return quit || !queue.empty(); });
                if (quit) return;
                file = std::move(queue.front());
                queue.pop_front();
            }
            loadOnce(file);
            std::lock_guard lock(mutex);
            queued.erase(file);
        }
    }

    Mix_Chunk* chunkFor(const AudioClip& clip) {
        if (clip.file.empty()) {
            Log::error(cat("audio: clip '", clip.name, "' has no file; not played"));
            return nullptr;
        }
        {
            std::lock_guard lock(mutex);
            if (auto it = chunks.find(clip.file); it != chunks.end()) return it->second.get();
        }
        // Played before the preload reached it (or never preloaded): read now.
        const bool decoded = loadOnce(clip.file);
        std::lock_guard lock(mutex);
        mainLoads += decoded;
        return chunks.at(clip.file).get();
    }

    bool fadeDone(int ch) const { return ramps[std::size_t(ch)]->remaining.load(std::memory_order_relaxed) == 0; }

    void halt(int ch) {
        Mix_HaltChannel(ch);
        ramps[std::size_t(ch)]->active = false;
    }

    // Silences a channel without a click: a ramp when it is audible, at once otherwise.
    void release(int ch) {
        Ramp& r = *ramps[std::size_t(ch)];
        if (r.active) return;
        if (!canRamp || !Mix_Playing(ch) || Mix_Paused(ch) || Mix_Volume(ch, -1) == 0) {
            halt(ch);
            return;
        }
        r.remaining.store(r.length, std::memory_order_relaxed);
        if (Mix_RegisterEffect(ch, &Ramp::run, nullptr, &r) == 0) {
            halt(ch);
            return;
        }
        r.active = true;
    }

    // Channels whose fade has ended are halted; a fade that the mixer is not running (a stalled
    // device) is not waited on for ever when the channel is needed.
    void reap(bool force) {
        for (int ch = 0; ch < channelCount(); ++ch) {
            Ramp& r = *ramps[std::size_t(ch)];
            if (!r.active) continue;
            if (!Mix_Playing(ch)) r.active = false;
            else if (force || fadeDone(ch)) halt(ch);
        }
    }

    bool ownedByVoice(int ch) const {
        for (const auto& [id, voice] : voices)
            if (voice == ch) return true;
        return false;
    }

    int freeVoiceChannel() {
        for (int pass = 0; pass < 2; ++pass) {
            for (int ch = 0; ch < channelCount(); ++ch)
                if (isVoiceChannel[std::size_t(ch)] && !Mix_Playing(ch) && !ramps[std::size_t(ch)]->active && !ownedByVoice(ch))
                    return ch;
            // A voice whose clip ran out holds its channel for nothing: let it go.
            std::erase_if(voices, [](const auto& kv) { return !Mix_Playing(kv.second); });
            reap(pass == 1);
        }
        const int first = channelCount();
        addChannels(kGrowBy, true);
        return first;
    }

    int freeOneShotChannel() {
        int ch = Mix_GroupAvailable(kOneShotGroup);
        if (ch >= 0 && !ramps[std::size_t(ch)]->active) return ch;
        reap(false);
        ch = Mix_GroupAvailable(kOneShotGroup);
        if (ch >= 0) return ch;
        // All busy: the sound that started first gives way. (Mix_GroupOldest goes by milliseconds
        // and, among sounds started in the same one, picks the newest.)
        ch = -1;
        for (int c = 0; c < channelCount(); ++c)
            if (!isVoiceChannel[std::size_t(c)] && (ch < 0 || startedAt[std::size_t(c)] < startedAt[std::size_t(ch)])) ch = c;
        halt(ch);
        return ch;
    }
};

namespace {

// ALSA prints its complaints (no card, no default device) straight to the terminal from inside
// SDL's probing. They go to the log file instead, where the one line that matters ("no sound
// device") is explained. libasound is reached the way SDL reaches it, by loading it: a machine
// without it has nothing to silence.
extern "C" void alsaToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    Log::info(cat("ALSA: ", text, " (", file ? file : "?", ":", line, " ", function ? function : "?",
                  err ? cat(", error ", err) : std::string(), ")"));
}

void quietAlsa() {
    static const bool done = [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
        if (!set) return false;
        set(&alsaToLog);
        return true; // the library stays loaded: SDL uses the same instance
    }();
    (void)done;
}

} // namespace

SdlMixerBackend::SdlMixerBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlMixerBackend::~SdlMixerBackend() = default;

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::create() {
    if (deviceTaken.exchange(true)) {
        Log::error("audio: the sound device is already open in this process; no second mixer");
        return nullptr;
    }
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(cat("audio: no sound device (", SDL_GetError(), "); the game plays silently"));
        deviceTaken = false;
        return nullptr;
    }
    // Every clip of the game is mono and nothing is panned: a mono device keeps each decoded clip
    // at half the memory of a stereo one (the music tracks are held whole, a few MB each).
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 1, kBufferFrames) != 0) {
        Log::warning(cat("audio: no sound device (", Mix_GetError(), "); the game plays silently"));
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceTaken = false;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    impl->deviceChannels = std::max(channels, 1);
    impl->canRamp = format == AUDIO_S16SYS;
    impl->addChannels(kVoiceChannels, true);
    impl->addChannels(kChannels - kVoiceChannels, false);
    Log::info(cat("audio: sound device open, ", freq, " Hz, ", channels, " channels"));
    return std::unique_ptr<SdlMixerBackend>(new SdlMixerBackend(std::move(impl)));
}

void SdlMixerBackend::play(AudioSourceId source, const AudioClip& clip, float volume, bool loop) {
    Impl& m = *impl_;
    // The old clip goes whether or not the new one can play: the source asked for a new one.
    if (auto it = m.voices.find(source); it != m.voices.end()) {
        m.retire(it->second);
        m.release(it->second);
        m.voices.erase(it);
    }
    Mix_Chunk* chunk = m.chunkFor(clip);
    if (!chunk) return;
    const int ch = m.freeVoiceChannel();
    Mix_Volume(ch, mixVolume(volume));
    if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
        Log::error(cat("audio: cannot play '", clip.name, "': ", Mix_GetError()));
        return;
    }
    m.voices[source] = ch;
}

void SdlMixerBackend::stop(AudioSourceId source) {
    Impl& m = *impl_;
    if (auto it = m.voices.find(source); it != m.voices.end()) {
        m.retire(it->second);
        m.release(it->second);
        m.voices.erase(it);
    }
    for (int ch = 0; ch < m.channelCount(); ++ch)
        if (m.oneShotOwner[std::size_t(ch)] == source) {
            if (Mix_Playing(ch)) m.release(ch);
            m.oneShotOwner[std::size_t(ch)] = 0;
        }
}

void SdlMixerBackend::pause(AudioSourceId source) {
    if (auto it = impl_->voices.find(source); it != impl_->voices.end()) Mix_Pause(it->second);
}

void SdlMixerBackend::resume(AudioSourceId source) {
    if (auto it = impl_->voices.find(source); it != impl_->voices.end()) Mix_Resume(it->second);
}

void SdlMixerBackend::setVolume(AudioSourceId source, float volume) {
    if (auto it = impl_->voices.find(source); it != impl_->voices.end()) Mix_Volume(it->second, mixVolume(volume));
}

void SdlMixerBackend::playOneShot(AudioSourceId source, const AudioClip& clip, float volume) {
    Impl& m = *impl_;
    Mix_Chunk* chunk = m.chunkFor(clip);
    if (!chunk) return;
    const int ch = m.freeOneShotChannel();
    Mix_Volume(ch, mixVolume(volume));
    if (Mix_PlayChannel(ch, chunk, 0) < 0) {
        Log::error(cat("audio: cannot play '", clip.name, "': ", Mix_GetError()));
        return;
    }
    m.oneShotOwner[std::size_t(ch)] = source;
    m.startedAt[std::size_t(ch)] = ++m.starts;
}

void SdlMixerBackend::update() {
    impl_->reap(false);
    impl_->sweepRetired();
}

void SdlMixerBackend::preload(const std::vector<std::string>& files) {
    Impl& m = *impl_;
    {
        std::lock_guard lock(m.mutex);
        for (const auto& f : files) {
            if (f.empty() || m.chunks.count(f) || m.queued.count(f) || Impl::isLong(f)) continue;
            m.queued.insert(f);
            m.queue.push_back(f);
        }
        if (m.queue.empty()) return;
    }
    if (!m.worker) {
        m.worker = SDL_CreateThread(
            [](void* impl) {
                static_cast<Impl*>(impl)->runWorker();
                return 0;
            },
            "clip loader", &m);
        if (!m.worker) {
            // Without a thread each clip is read when first played, as if never preloaded.
            Log::warning(cat("audio: no loading thread (", SDL_GetError(), "); clips load when first played"));
            std::lock_guard lock(m.mutex);
            m.queue.clear();
            m.queued.clear();
            return;
        }
    }
    m.wake.notify_one();
}

std::size_t SdlMixerBackend::pendingLoads() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->queued.size();
}

std::size_t SdlMixerBackend::mainThreadLoads() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->mainLoads;
}

std::vector<std::string> SdlMixerBackend::findClipFiles(const std::vector<std::string>& dirs) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const auto& dir : dirs) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const auto ext = it->path().extension().string();
            if (ext == ".wav" || ext == ".ogg") files.push_back(it->path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

int SdlMixerBackend::voiceChannel(AudioSourceId source) const {
    auto it = impl_->voices.find(source);
    return it == impl_->voices.end() ? -1 : it->second;
}

std::vector<int> SdlMixerBackend::oneShotChannels(AudioSourceId source) const {
    std::vector<int> out;
    for (int ch = 0; ch < impl_->channelCount(); ++ch)
        if (impl_->oneShotOwner[std::size_t(ch)] == source && Mix_Playing(ch) && !impl_->ramps[std::size_t(ch)]->active)
            out.push_back(ch);
    return out;
}

int SdlMixerBackend::channelCount() const { return impl_->channelCount(); }

} // namespace platform
