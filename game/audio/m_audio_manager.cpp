/*
 * Plays sounds by type through one audio source: a music type swaps the clip on the source, and an
 * effect type is laid over it as a one-shot. The source is unset until awake has found or made it,
 * and until then play and volume requests return without effect. Requests for music depend on the
 * clip the source holds at that moment, so that clip is the only record of which track is on. The
 * latest manager to be built or awakened is the one reached through the static pointer.
 */
#include "game/audio/m_audio_manager.hpp"

#include "platform/audio/audio_source.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/random.hpp"
#include "reward_sdk/base/log_sdk.hpp"

using Tarnvale::Sdk::Base::LogSdk;

M_AudioManager* M_AudioManager::ins = nullptr;

// The table is static, so the returned span stays valid after the call. A single-clip field left
// out of it would not be loaded by the template factory, and its key would be reported as unknown.
std::span<const M_AudioManager::ClipField> M_AudioManager::clipFields() {
    static constexpr ClipField fields[] = {
        {"idleBgm", &M_AudioManager::idleBgm},
        {"goldDurianBgm", &M_AudioManager::goldDurianBgm},
        {"buttonClick", &M_AudioManager::buttonClick},
        {"die", &M_AudioManager::die},
        {"fail", &M_AudioManager::fail},
        {"cutGoldDurian", &M_AudioManager::cutGoldDurian},
        {"startGame", &M_AudioManager::startGame},
        {"win", &M_AudioManager::win},
        {"end", &M_AudioManager::end},
        {"openShop", &M_AudioManager::openShop},
        {"buySuccess", &M_AudioManager::buySuccess},
        {"buyFail", &M_AudioManager::buyFail},
        {"stone", &M_AudioManager::stone},
        {"lightning", &M_AudioManager::lightning},
        {"goldDurian_In", &M_AudioManager::goldDurian_In},
        {"goldDurian_Start", &M_AudioManager::goldDurian_Start},
        {"goldDurian_End", &M_AudioManager::goldDurian_End},
        {"goldDurian_GetCoin", &M_AudioManager::goldDurian_GetCoin},
        {"loadingEnd", &M_AudioManager::loadingEnd},
        {"bomb", &M_AudioManager::bomb},
        {"cutPotion", &M_AudioManager::cutPotion},
        {"getSkin", &M_AudioManager::getSkin},
    };
    return fields;
}

M_AudioManager::M_AudioManager() { ins = this; }

// Clears the shared pointer only while it still points here; a manager built later keeps its place
// when an older one goes.
M_AudioManager::~M_AudioManager() {
    if (ins == this) ins = nullptr;
}

void M_AudioManager::awake() {
    // Claims the pointer again, since another manager may have been constructed between this one's
    // constructor and its awake.
    ins = this;
    audioSource = getComponent<platform::AudioSource>();
    // Without a source of its own the manager would go quiet for the whole run; one made here
    // plays just the same.
    if (!audioSource) {
        audioSource = object().addComponent<platform::AudioSource>();
        audioSource->playOnAwake(false);
        // Music is started once by playMusic and nothing here restarts it at the end, so the
        // source itself has to loop.
        audioSource->loop(true);
    }
}

// Dropping the source as well makes later play and volume calls return at once instead of using a
// component that may be gone.
void M_AudioManager::onDestroy() {
    if (ins == this) ins = nullptr;
    audioSource = nullptr;
}

ClipPtr M_AudioManager::pick(const std::vector<ClipPtr>& clips) {
    if (clips.empty()) return nullptr;
    return clips[std::size_t(engine().random().range(0, int(clips.size())))];
}

// A missing clip leaves the current track running; it does not stop the music.
void M_AudioManager::playMusic(const ClipPtr& clip) {
    if (!clip || !audioSource) return;
    audioSource->clip(clip);
    audioSource->play();
}

ClipPtr M_AudioManager::effectClip(AUDIOTYPE audioType) {
    switch (audioType) {
    case AUDIOTYPE::ButtonClick: return buttonClick;
    case AUDIOTYPE::Die: return die;
    case AUDIOTYPE::Fail: return fail;
    case AUDIOTYPE::CutFruit: return pick(cutFruits);
    case AUDIOTYPE::CutGoldDurian: return cutGoldDurian;
    case AUDIOTYPE::StartGame: return startGame;
    case AUDIOTYPE::Win: return win;
    case AUDIOTYPE::End: return end;
    case AUDIOTYPE::OpenShop: return openShop;
    case AUDIOTYPE::BuySuccess: return buySuccess;
    case AUDIOTYPE::BuyFail: return buyFail;
    case AUDIOTYPE::Stone: return stone;
    case AUDIOTYPE::Lightning: return lightning;
    case AUDIOTYPE::GoldDurian_In: return goldDurian_In;
    case AUDIOTYPE::GoldDurian_Start: return goldDurian_Start;
    case AUDIOTYPE::GoldDurian_End: return goldDurian_End;
    case AUDIOTYPE::GoldDurian_GetCoin: return goldDurian_GetCoin;
    case AUDIOTYPE::LoadingEnd: return loadingEnd;
    case AUDIOTYPE::Bomb: return bomb;
    case AUDIOTYPE::CutPotion: return cutPotion;
    case AUDIOTYPE::GetSkin: return getSkin;
    // The music types are named rather than left to a default, so a compiler can point out an
    // enumerator without a case. The return after the switch covers values outside the
    // enumeration.
    case AUDIOTYPE::IdleBGM:
    case AUDIOTYPE::PlayBGM:
    case AUDIOTYPE::GoldDurianBGM: return nullptr;
    }
    return nullptr;
}

void M_AudioManager::PlayAudio(AUDIOTYPE audioType) {
    if (!audioSource) return;
    const float v = audioSource->volume();
    const ClipPtr& current = audioSource->clip();
    switch (audioType) {
    case AUDIOTYPE::IdleBGM:
        // Asking for the track already on the source does nothing, so repeated requests do not
        // start it again from the beginning.
        if (idleBgm && current != idleBgm) playMusic(idleBgm);
        return;
    case AUDIOTYPE::PlayBGM:
        // Only the idle track gives way to a run's track: a second start of the run (a revive,
        // a skip) keeps the one already chosen.
        if (idleBgm && current == idleBgm) playMusic(pick(playBgms));
        return;
    case AUDIOTYPE::GoldDurianBGM:
        if (goldDurianBgm && current != goldDurianBgm) playMusic(goldDurianBgm);
        return;
    default: break;
    }
    ClipPtr clip = effectClip(audioType);
    if (!clip) return;
    // These three are played at scale 1; all other effects get the source's current volume as
    // their scale, for example 0.5 while the source stands at 0.5.
    const bool fullScale =
        audioType == AUDIOTYPE::StartGame || audioType == AUDIOTYPE::Win || audioType == AUDIOTYPE::End;
    audioSource->playOneShot(clip, fullScale ? 1.f : v);
}

// Closing only sets the source's volume to zero and leaves its clip alone, so opening again
// restores the configured volume without a new music request.
void M_AudioManager::OpenAudio(bool open) {
    if (!audioSource) return;
    if (open) {
        audioSource->volume(volume);
        LogSdk::LogError("open audio");
    } else {
        audioSource->volume(0.f);
        LogSdk::LogError("close audio");
    }
}
