#pragma once
// The game's music and sound effects through one audio source: one music track on the source
// itself, effects as one-shots over it. The source's volume is the game's single sound switch.
#include <memory>
#include <span>
#include <vector>

#include "game/audio/audio_type.hpp"
#include "platform/core/component.hpp"
#include "platform/core/resources.hpp"

namespace platform {
class AudioSource;
class ComponentRegistry;
} // namespace platform

using ClipPtr = std::shared_ptr<const platform::AudioClip>;

class M_AudioManager : public platform::Component {
public:
    M_AudioManager();
    ~M_AudioManager() override;

    static M_AudioManager* ins;

    float volume = 1.f;
    platform::AudioSource* audioSource = nullptr;

    ClipPtr idleBgm;
    std::vector<ClipPtr> playBgms;
    ClipPtr goldDurianBgm;
    ClipPtr buttonClick;
    ClipPtr die;
    ClipPtr fail;
    std::vector<ClipPtr> cutFruits;
    ClipPtr cutGoldDurian;
    ClipPtr startGame;
    ClipPtr win;
    ClipPtr end;
    ClipPtr openShop;
    ClipPtr buySuccess;
    ClipPtr buyFail;
    ClipPtr stone;
    ClipPtr lightning;
    ClipPtr goldDurian_In;
    ClipPtr goldDurian_Start;
    ClipPtr goldDurian_End;
    ClipPtr goldDurian_GetCoin;
    ClipPtr loadingEnd;
    ClipPtr bomb;
    ClipPtr cutPotion;
    ClipPtr getSkin;

    void PlayAudio(AUDIOTYPE audioType);
    void OpenAudio(bool open);

    // The effect clip of a type (null for the music types and for missing clips); CutFruit draws.
    ClipPtr effectClip(AUDIOTYPE audioType);

    // The single-clip fields by their scene-data names (the lists are playBgms and cutFruits),
    // for whatever reads or checks them by name.
    struct ClipField {
        const char* name;
        ClipPtr M_AudioManager::*field;
    };
    static std::span<const ClipField> clipFields();

protected:
    void awake() override;
    void onDestroy() override;

private:
    void playMusic(const ClipPtr& clip);
    ClipPtr pick(const std::vector<ClipPtr>& clips);
};

// "M_AudioManager": volume, one clip path per clip field (idleBgm, buttonClick, ...), and lists of
// clip paths for playBgms and cutFruits. An AudioSource on the same object is found at creation
// (one is added when the object has none).
void registerGameAudioComponents(platform::ComponentRegistry& registry);
