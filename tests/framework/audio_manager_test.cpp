// The audio manager on the mixer's dummy driver: music that fades in and
// loops, sound effects that play once, the once-a-frame queue, the volumes
// and their persistence, pause and resume.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "framework/core/internal_gobal_define.h"
#include "framework/managers/audio_manager.h"
#include "gameengine/assets/resources.h"
#include "gameengine/audio/audio_clip.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/testing/testing.h"

namespace {

using namespace PirnEngine;

// A mono 16-bit WAV of a quiet tone.
std::string Tone(float seconds) {
    const uint32_t rate = 22050;
    // Truncated to whole samples: 0.25 s gives 5512, 0.15 s gives 3307.
    const uint32_t samples = static_cast<uint32_t>(seconds * rate);
    std::string out;
    // Writes the lowest byte first, as WAV requires: put(22050, 4) gives 22 56 00 00 in hex.
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    out += "RIFF";
    // The size of what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data header, then two bytes a sample. For 0.25 s that is 36 + 11024 = 11060.
    put(36 + samples * 2, 4);
    out += "WAVEfmt ";
    // The format chunk has 16 bytes: PCM, one channel, the rate, bytes per second, 2 bytes per
    // frame and 16 bits per sample. The byte rate must match the others: 22050 * 2 = 44100.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put(samples * 2, 4);
    // A step of 0.05 radians makes about 175 Hz. The cast goes through int16_t because converting
    // a negative floating-point value straight to an unsigned type is undefined.
    for (uint32_t i = 0; i < samples; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>(2000 * std::sin(i * 0.05))), 2);
    return out;
}

class Audio : public ::testing::Test {
protected:
    // world is already built when this body runs, so the clips can be written into its content,
    // ready for Make to load.
    Audio() {
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        world.WriteContent("Resources/Audio/music.wav", Tone(0.25f));
        world.WriteContent("Resources/Audio/click.wav", Tone(0.15f));
    }
    // Runs before the members are destroyed, so world still exists while the framework's globals
    // are cleared.
    ~Audio() override { InternalGobalDefine::Clear(); }

    // The manager on an engine-like object, loaded, with the clips cached.
    AudioManager* Make() {
        ge::GameObject* host = ge::GameObject::Create("Engine");
        auto* m = host->AddComponent<AudioManager>();
        // Has to come before the test uses the sources, since loading creates them.
        m->Load(nullptr, {});
        m->CacheAudioClip("music", ge::Resources::Load<ge::AudioClip>("Audio/music"));
        m->CacheAudioClip("click", ge::Resources::Load<ge::AudioClip>("Audio/click"));
        return m;
    }
    // Counts the sounds of the whole audio system, music included, so the effect tests play no
    // music.
    int Voices() { return ge::AudioSystem::Get().voiceCount(); }

    ge::testing::World world;
};

TEST_F(Audio, LoadMakesTheSourcesAndFindsTheListener) {
    // Created before the manager loads, which then takes this listener and adds none to its own
    // object.
    ge::GameObject::Create("Camera")->AddComponent<ge::AudioListener>();
    AudioManager* m = Make();
    EXPECT_EQ(m->bgmSource()->gameObject()->name(), "audiomanager_bgnaudiosource");
    EXPECT_EQ(m->sfxSource()->gameObject()->name(), "audiomanager_sfxaudiosource");
    EXPECT_EQ(m->bgmSource()->transform()->parent(), m->transform());
    EXPECT_EQ(m->listener()->gameObject()->name(), "Camera");
    EXPECT_FALSE(m->GetComponent<ge::AudioListener>());
    ASSERT_TRUE(m->FindAudioClip("click"));
    m->RemoveAudioClip("click");
    EXPECT_FALSE(m->FindAudioClip("click"));
}

TEST_F(Audio, StoredVolumesAreReadBackClamped) {
    struct Case {
        int stored;  // < 0: absent
        float volume;
    } cases[] = {{-1, 1.0f}, {55, 0.55f}, {250, 1.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ge::PlayerPrefs::DeleteAll();
        // The manager reads the volumes while loading, so they must be stored before Make. They
        // are whole percentages: 55 becomes 0.55, and 250 is clamped to 1. Without a stored key
        // the volume is 1.
        if (c.stored >= 0) {
            ge::PlayerPrefs::SetInt(AudioManager::kBgmVolumeKey, c.stored);
            ge::PlayerPrefs::SetInt(AudioManager::kSfxVolumeKey, c.stored);
        }
        AudioManager* m = Make();
        EXPECT_FLOAT_EQ(m->GetVolomeBgm(), c.volume);
        EXPECT_FLOAT_EQ(m->GetVolomeSfx(), c.volume);
        EXPECT_FLOAT_EQ(m->sfxSource()->volume(), c.volume);
        // The next row needs a manager that loads anew, so this one goes first.
        ge::DestroyImmediate(m->gameObject());
    }
}

TEST_F(Audio, VolumesPersistOnlyThroughSaveConfig) {
    AudioManager* m = Make();
    m->SetMusicVolume(0.5f);
    // 0.555 * 100 = 55.5, which is saved as 55.
    m->SetSfxVolume(0.555f);
    EXPECT_FALSE(ge::PlayerPrefs::HasKey(AudioManager::kBgmVolumeKey));
    m->SaveConfig();
    EXPECT_EQ(ge::PlayerPrefs::GetInt(AudioManager::kBgmVolumeKey), 50);
    // Whole percentages, truncated toward zero.
    EXPECT_EQ(ge::PlayerPrefs::GetInt(AudioManager::kSfxVolumeKey), 55);
}

TEST_F(Audio, SettingVolumes) {
    AudioManager* m = Make();
    // Values are clamped to 0..1 before they are kept. The music volume also drives the mute flag:
    // -1 ends as 0 and muted, 0.3 lifts an earlier mute. The effects volume leaves the flag alone,
    // so 0.3 on a muted source stays muted.
    struct Case {
        bool music;
        float value;
        bool mutedBefore;
        float stored;
        bool mutedAfter;
    } cases[] = {
        {true, 1.5f, false, 1.0f, false},  {true, -1.0f, true, 0.0f, true},
        {true, 0.3f, true, 0.3f, false},   {false, 0.3f, true, 0.3f, true},
        {false, 1.5f, false, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.music) + " " + std::to_string(c.value));
        ge::AudioSource* source = c.music ? m->bgmSource() : m->sfxSource();
        source->SetMute(c.mutedBefore);
        if (c.music)
            m->SetMusicVolume(c.value);
        else
            m->SetSfxVolume(c.value);
        EXPECT_FLOAT_EQ(c.music ? m->GetVolomeBgm() : m->GetVolomeSfx(), c.stored);
        EXPECT_EQ(source->mute(), c.mutedAfter);
    }
}

TEST_F(Audio, MusicFadesInLoopsAndStartsOncePerName) {
    AudioManager* m = Make();
    m->SetMusicVolume(0.8f);
    m->PlayBgm("music", true);
    EXPECT_EQ(m->bgmPlayingName(), "music");
    EXPECT_EQ(m->bgmSource()->volume(), 0) << "fades in from silence";
    world.StepSeconds(0.25);
    const float halfway = m->bgmSource()->volume();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 0.8f);
    m->PlayBgm("music", true);
    // A restart would have set the volume back to 0.
    EXPECT_GE(m->bgmSource()->volume(), halfway) << "the same name does not restart it";
    world.StepSeconds(0.3);
    // After 0.25 + 0.3 = 0.55 s the fade is over, and it ends at the set volume, not at 1.
    EXPECT_FLOAT_EQ(m->bgmSource()->volume(), 0.8f);
    EXPECT_TRUE(m->bgmSource()->loop());
    // Past the clip's length in real time it is still playing: it loops.
    EXPECT_FALSE(world.StepUntil([&] { return !m->bgmSource()->isPlaying(); }, 400));

    // Stopping also forgets the name; otherwise the PlayBgm below would be taken for a repeat and
    // do nothing.
    m->StopBgm();
    EXPECT_EQ(m->bgmPlayingName(), "");
    EXPECT_FALSE(m->bgmSource()->clip());
    m->PlayBgm("music", false);
    EXPECT_EQ(m->bgmSource()->volume(), 0) << "started again";
    EXPECT_TRUE(world.StepUntil([&] { return !m->bgmSource()->isPlaying(); }, 1000))
        << "without loop it ends";
}

TEST_F(Audio, AMusicNameWithoutAClipIsStillRecorded) {
    AudioManager* m = Make();
    m->PlayBgm("later", true);
    EXPECT_EQ(m->bgmPlayingName(), "later");
    m->CacheAudioClip("later", m->FindAudioClip("music"));
    // The name was recorded by the first call, so this one counts as a repeat although a clip now
    // exists. StopBgm clears the name.
    m->PlayBgm("later", true);
    EXPECT_FALSE(m->bgmSource()->isPlaying()) << "the same name does nothing";
}

TEST_F(Audio, SoundEffectsPlayOnceAndTheQueuePlaysEachNameOnce) {
    AudioManager* m = Make();
    world.Step();
    // Moved away first, so the zero position below must come from PlaySfx itself.
    m->sfxSource()->transform()->SetPosition({5, 5, 0});
    m->PlaySfx("click");
    EXPECT_EQ(m->sfxSource()->transform()->position(), ge::Vector3::zero());
    m->PlaySfx("nothing cached");
    world.Step();
    // The uncached name added no voice and raised no error.
    EXPECT_EQ(Voices(), 1);
    EXPECT_TRUE(world.StepUntil([&] { return Voices() == 0; }, 1000)) << "played once";

    m->PlaySfx("click", ge::Vector3(3, 4, 0));
    EXPECT_EQ(m->sfxSource()->transform()->position(), ge::Vector3(3, 4, 0));
    EXPECT_TRUE(world.StepUntil([&] { return Voices() == 0; }, 1000));

    for (const char* name : {"click", "music", "click", "click"})
        m->PlaySfxWithoutOverlay(name);
    // Four requests leave two names, in the order they first came.
    EXPECT_EQ(m->queuedSfx(), (std::vector<std::string>{"click", "music"}));
    world.Step();
    EXPECT_TRUE(m->queuedSfx().empty());
    // One voice for each queued name; the earlier effect had already ended.
    EXPECT_EQ(Voices(), 2);
}

TEST_F(Audio, PauseFadesOutAndMutesAndResumeCancelsIt) {
    AudioManager* m = Make();
    m->PlayBgm("music", true);
    // Lets the fade-in finish, so the pause starts from full volume.
    world.StepSeconds(0.6);
    m->Pause();
    // Long enough for the fade-out, after which both sources are muted.
    world.StepSeconds(0.5);
    EXPECT_TRUE(m->bgmSource()->mute());
    EXPECT_TRUE(m->sfxSource()->mute());
    m->Resume();
    EXPECT_FALSE(m->bgmSource()->mute());
    world.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(m->bgmSource()->volume(), 1.0f);

    // Resumed within the fade-out: never muted, back to the volumes.
    m->Pause();
    world.StepSeconds(0.2);
    m->Resume();
    world.StepSeconds(0.1);
    EXPECT_FALSE(m->bgmSource()->mute());
    EXPECT_FALSE(m->sfxSource()->mute());
    world.StepSeconds(0.5);
    // By now 0.2 + 0.1 + 0.5 = 0.8 s have passed since Pause, more than the 0.5 s that muted the
    // sources above. A mute still pending from the fade-out would have shown.
    EXPECT_FALSE(m->sfxSource()->mute());
    EXPECT_FLOAT_EQ(m->bgmSource()->volume(), 1.0f);
    EXPECT_FLOAT_EQ(m->sfxSource()->volume(), 1.0f);
}

}  // namespace
