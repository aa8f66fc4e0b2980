// Clips, sources and the mixer on SDL's dummy driver, which plays in real
// time into nothing.

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "gameengine/assets/resources.h"
#include "gameengine/audio/audio_clip.h"
#include "gameengine/audio/audio_source.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/api.h"
#include "gameengine/testing/testing.h"
#include "gameengine/tween/shortcuts.h"

namespace {

using ge::AudioClip;
using ge::AudioSource;
using ge::AudioSystem;
using Clock = std::chrono::steady_clock;

// A mono 16-bit PCM WAV file of a quiet tone.
std::string Wav(int milliseconds, int rate = 22050) {
    // Multiplied before dividing so that short clips keep their frames: 22050 x 60 / 1000 gives
    // 1323 frames for 60 ms.
    const uint32_t frames =
        static_cast<uint32_t>(rate) * static_cast<uint32_t>(milliseconds) / 1000;
    std::string out;
    // WAV numbers are little-endian. Writing the low byte first by shifts gives the same file on
    // any machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    // The size counts what follows this field: 36 bytes of header and two bytes for each frame.
    u32(36 + frames * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame, then bits per sample. All three follow from one
    // channel of two-byte samples and must agree with the rate.
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(frames * 2);
    // The sine goes through a signed type first, because turning a negative floating value
    // straight into an unsigned one is undefined.
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(1000 * std::sin(i * 0.1))));
    return out;
}

// Opens the mixer with four voices on the dummy driver and writes the clips that the tests share.
// Sounds run on real time while the world runs on frames, so the tests wait by the clock for a
// sound to end and count steps for everything else.
class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        // Has to come before the mixer opens; after that a call is only logged and changes
        // nothing.
        AudioSystem::Get().Configure({.driver = "dummy", .voices = 4, .bufferFrames = 512});
        world.WriteContent("Resources/Audios/short.wav", Wav(60));
        world.WriteContent("Resources/Audios/long.wav", Wav(2000));
        world.WriteContent("Resources/Audios/broken.wav", "RIFF but not a sound at all");
        shortClip = ge::Resources::Load<AudioClip>("Audios/short");
        longClip = ge::Resources::Load<AudioClip>("Audios/long");
    }
    // A track over the streaming size that lasts `ms` (a high rate makes a
    // short file big enough).
    std::shared_ptr<AudioClip> Track(const std::string& name, int ms = 400) {
        // At 192000 Hz even 400 ms comes to 76800 frames, or 153600 bytes of samples. The
        // two-second clip at the default rate has only 88200 and is not streamed.
        world.WriteContent("Resources/Audios/" + name + ".wav", Wav(ms, 192000));
        return ge::Resources::Load<AudioClip>("Audios/" + name);
    }

    AudioSource* MakeSource(const char* name = "speaker") {
        return ge::GameObject::Create(name)->AddComponent<AudioSource>();
    }
    // Frames until pred holds or about `ms` of real time passed.
    bool StepUntil(const std::function<bool()>& pred, int ms = 3000) {
        return world.StepUntil(pred, ms);
    }
    // Steps frames for `ms` of real time.
    void StepFor(int ms) {
        // Goes by the clock and not by a number of frames, since the length of a sound does not
        // depend on how fast the world is stepped.
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Counts the music stream together with the mixer's channels, so a streamed track alone gives
    // 1 while no channel is playing.
    static int Voices() { return AudioSystem::Get().voiceCount(); }

    // Declared before the clips so that it is destroyed after them.
    ge::testing::World world;
    std::shared_ptr<AudioClip> shortClip;
    std::shared_ptr<AudioClip> longClip;
};

TEST_F(AudioTest, ClipsLoadByPathOnTheDummyDriverAndAreCached) {
    ASSERT_TRUE(shortClip);
    EXPECT_EQ(AudioSystem::Get().driver(), "dummy");
    EXPECT_EQ(shortClip->name(), "short");
    EXPECT_NEAR(shortClip->length(), 0.060, 0.002);
    EXPECT_NEAR(longClip->length(), 2.0, 0.002);
    // Compares pointers: a second load must hand back the same clip object.
    EXPECT_EQ(ge::Resources::Load<AudioClip>("Audios/short"), shortClip);

    struct Case {
        const char* path;
        const char* logged;
    };
    const Case cases[] = {
        {"Audios/missing", "no resource at 'Audios/missing'"},
        {"Audios/broken", "Resources.Load 'Audios/broken': broken: not a sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A failed load returns null and logs the reason; it does not throw.
        EXPECT_EQ(ge::Resources::Load<AudioClip>(c.path), nullptr);
        EXPECT_TRUE(world.log().Contains(c.logged));
    }
}

TEST_F(AudioTest, AClipThatDoesNotLoopStopsPlayingWhenItEnds) {
    AudioSource* source = MakeSource();
    source->SetClip(shortClip);
    source->Play();
    // The source reports that it is playing as soon as Play is called, although no voice is taken
    // until the frame ends.
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(Voices(), 0);  // it sounds from the end of the frame
    world.Step();
    EXPECT_EQ(Voices(), 1);
    EXPECT_TRUE(StepUntil([&] { return !source->isPlaying(); }));
    EXPECT_EQ(Voices(), 0);
}

TEST_F(AudioTest, LoopingFollowsTheLoopFlagWhenEverItIsSet) {
    struct Case {
        const char* name;
        std::function<void(AudioSource&)> start;
    };
    // The flag must work whether it is set before Play, between Play and the end of that frame, or
    // while the sound is already running on its voice.
    const Case cases[] = {
        {"loop, then play", [](AudioSource& s) { s.SetLoop(true), s.Play(); }},
        {"play, then loop in the same frame", [](AudioSource& s) { s.Play(), s.SetLoop(true); }},
        {"loop turned on during the first pass",
         [this](AudioSource& s) {
             s.Play();
             world.Step();
             s.SetLoop(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* source = MakeSource(c.name);
        source->SetClip(shortClip);
        c.start(*source);
        StepFor(300);  // five passes
        EXPECT_TRUE(source->isPlaying());
        // Repeating must reuse the same voice; starting a new sound for each pass could leave more
        // than one.
        EXPECT_EQ(Voices(), 1);
        source->Stop();
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(Voices(), 0);
    }

    AudioSource* source = MakeSource("loop turned off");
    source->SetClip(shortClip);
    source->SetLoop(true);
    source->Play();
    StepFor(100);
    // By now the 60 ms clip is in a later pass. Clearing the flag must let it run out by itself,
    // with no call to Stop.
    source->SetLoop(false);
    EXPECT_TRUE(StepUntil([&] { return !source->isPlaying(); }, 1000));
}

TEST_F(AudioTest, OneShotsOverlapAndLeaveIsPlayingAlone) {
    AudioSource* source = MakeSource();
    source->PlayOneShot(shortClip, 0.5f);
    source->PlayOneShot(shortClip);
    // Unlike Play, one-shots take their voices at once, with no step in between, and do not make
    // the source count as playing.
    EXPECT_EQ(Voices(), 2);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(StepUntil([] { return Voices() == 0; }));

    // Emptied first so that the messages checked below can only come from the refused calls.
    world.log().Clear();
    source->PlayOneShot(nullptr);
    source->SetEnabled(false);
    source->PlayOneShot(shortClip);
    source->Play();
    EXPECT_EQ(Voices(), 0);
    EXPECT_TRUE(world.log().Contains("AudioSource.PlayOneShot: no clip given"));
    EXPECT_TRUE(
        world.log().Contains("AudioSource.Play: the audio source on 'speaker' is disabled"));
}

TEST_F(AudioTest, TheReportOfAStoppedSoundNeverEndsTheNextOneOnItsVoice) {
    AudioSource* source = MakeSource();
    source->SetClip(longClip);
    source->Play();
    world.Step();
    // The stop's report arrives next frame, when a one-shot already holds
    // the same voice.
    source->Stop();
    source->PlayOneShot(longClip);
    // Enough frames for the late report to arrive. If it were matched by voice alone it would end
    // the one-shot, and the count would drop to 0.
    world.Step(3);
    EXPECT_EQ(Voices(), 1);
}

TEST_F(AudioTest, PauseHoldsTheClipUntilUnPause) {
    AudioSource* source = MakeSource();
    source->SetClip(shortClip);
    source->Play();
    world.Step();
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    // More than three times the clip's length. Had the sound gone on under the pause, its voice
    // would be free by now.
    StepFor(200);
    EXPECT_EQ(Voices(), 1);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(StepUntil([&] { return !source->isPlaying(); }));
}

TEST_F(AudioTest, VolumeMuteScaleAndListenerReachTheMixer) {
    AudioSource* source = MakeSource();
    source->SetClip(longClip);
    source->Play();
    world.Step();
    source->PlayOneShot(longClip, 0.5f);
    ASSERT_EQ(Voices(), 2);
    // The clip takes the first voice, the one-shot the second.
    struct Case {
        const char* name;
        std::function<void(AudioSource&)> set;
        float volume;
        int clipLevel;
        int oneShotLevel;
    };
    // The mixer's scale runs to 128, so half volume is 64 and a one-shot played at 0.5 gets half
    // of that, 32. The cases build on each other: "muted" first sets the volume back to 1, and
    // "unmuted" relies on the mute left by the case before it.
    const Case cases[] = {
        {"half", [](AudioSource& s) { s.SetVolume(0.5f); }, 0.5f, 64, 32},
        {"above 1 is 1", [](AudioSource& s) { s.SetVolume(1.5f); }, 1, 128, 64},
        {"below 0 is 0", [](AudioSource& s) { s.SetVolume(-1); }, 0, 0, 0},
        {"muted", [](AudioSource& s) { s.SetVolume(1), s.SetMute(true); }, 1, 0, 0},
        {"unmuted", [](AudioSource& s) { s.SetMute(false); }, 1, 128, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*source);
        // Out-of-range values are clamped when set, and muting leaves the volume itself as it was.
        EXPECT_EQ(source->volume(), c.volume);
        // Passing -1 reads the level without changing it.
        EXPECT_EQ(Mix_Volume(0, -1), c.clipLevel);
        EXPECT_EQ(Mix_Volume(1, -1), c.oneShotLevel);
    }
    ge::AudioListener::SetVolume(0.25f);
    // The listener's volume goes to the mixer's master level, 0.25 x 128 = 32.
    EXPECT_EQ(Mix_MasterVolume(-1), 32);
    EXPECT_EQ(ge::AudioListener::volume(), 0.25f);
}

TEST_F(AudioTest, AVolumeFadeIsATween) {
    AudioSource* source = MakeSource();
    source->SetClip(longClip);
    source->Play();
    int completedAt = -1;
    // At 60 frames a second 0.4 s is 24 frames, so the first 12 steps stop half way and the next
    // 12 finish the fade in frame 24.
    ge::DOFade(source, 0, 0.4f).OnComplete([&] { completedAt = ge::Time::frameCount(); });
    world.Step(12);
    EXPECT_GT(source->volume(), 0);
    EXPECT_LT(source->volume(), 1);
    world.Step(12);
    EXPECT_EQ(source->volume(), 0);
    EXPECT_EQ(completedAt, 24);
    EXPECT_EQ(Mix_Volume(0, -1), 0);
    // Fading to silence does not stop the source; it still holds its voice at level 0.
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, TheLeastImportantSoundGivesUpItsVoice) {
    AudioSystem::Get().Configure({});  // too late: logged, no change
    EXPECT_TRUE(world.log().Contains("AudioSystem.Configure: the mixer has already opened"));
    struct Case {
        const char* name;
        int priority;
    };
    // A lower number matters more: 0 comes first and 256 last.
    const Case sources[] = {{"low", 200}, {"normal", 128}, {"high", 0}, {"lowest", 256}};
    std::vector<AudioSource*> made;
    for (const Case& c : sources) {
        AudioSource* s = MakeSource(c.name);
        s->SetClip(longClip);
        s->SetPriority(c.priority);
        made.push_back(s);
    }
    // Four voices: two taken by one-shots of middling importance.
    AudioSource* other = MakeSource("one-shots");
    // Lies between "normal" (128) and "low" (200), so "low" has to give way before either one-shot
    // does.
    other->SetPriority(150);
    other->PlayOneShot(longClip);
    other->PlayOneShot(longClip);
    // A sound claims its voice at the end of the frame, so a step after each Play makes the
    // sources compete one by one in the order of the table.
    for (AudioSource* s : made) {
        s->Play();
        world.Step();
    }
    // "low" and "normal" took the free voices; "high" took the voice of the
    // least important sound, "low"; nothing matters as little as "lowest".
    EXPECT_FALSE(made[0]->isPlaying());
    EXPECT_TRUE(made[1]->isPlaying());
    EXPECT_TRUE(made[2]->isPlaying());
    EXPECT_FALSE(made[3]->isPlaying());
    EXPECT_EQ(Voices(), 4);
    // Made important, it takes a one-shot's voice and leaves "normal" alone.
    made[3]->SetPriority(0);
    made[3]->Play();
    world.Step();
    EXPECT_TRUE(made[3]->isPlaying());
    EXPECT_TRUE(made[1]->isPlaying());
    EXPECT_TRUE(made[2]->isPlaying());
    EXPECT_EQ(Voices(), 4);
}

TEST_F(AudioTest, DisablingOrDestroyingASourceSilencesIt) {
    struct Case {
        const char* name;
        std::function<void(AudioSource&)> end;
    };
    const Case cases[] = {
        {"disabled", [](AudioSource& s) { s.SetEnabled(false); }},
        {"object deactivated", [](AudioSource& s) { s.gameObject()->SetActive(false); }},
        {"destroyed", [](AudioSource& s) { ge::DestroyImmediate(s.gameObject()); }},
        {"destroyed at the end of the frame",
         [this](AudioSource& s) {
             // This kind of destruction waits for the end of the frame, so the case steps once;
             // the other three must be silent without a step.
             ge::Destroy(s.gameObject());
             world.Step();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* source = MakeSource(c.name);
        source->SetClip(longClip);
        source->Play();
        // A one-shot does not count as the source's clip, but it has to end with the source all
        // the same.
        source->PlayOneShot(longClip);
        world.Step();
        EXPECT_EQ(Voices(), 2);
        c.end(*source);
        EXPECT_EQ(Voices(), 0);
    }
}

TEST_F(AudioTest, ALongClipStreamsOnTheMusicStreamWithVolumePauseAndStop) {
    auto track = Track("track", 2000);
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->streamed());
    EXPECT_FALSE(shortClip->streamed());
    EXPECT_FALSE(longClip->streamed());
    EXPECT_NEAR(track->length(), 2.0, 0.002);

    AudioSource* source = MakeSource();
    source->SetClip(track);
    source->Play();
    world.Step();
    EXPECT_EQ(Voices(), 1);
    // The track plays on the mixer's single music stream and takes none of its channels, though it
    // still counts as one voice.
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_Playing(-1), 0);
    struct Case {
        const char* name;
        std::function<void(AudioSource&)> set;
        int level;
    };
    // Each case keeps what the earlier ones set. Muting leaves the volume at 0.5 behind it, and
    // the last case multiplies both factors: 0.5 x 0.25 x 128 = 16.
    const Case cases[] = {
        {"half", [](AudioSource& s) { s.SetVolume(0.5f); }, 64},
        {"muted", [](AudioSource& s) { s.SetMute(true); }, 0},
        {"unmuted, full", [](AudioSource& s) { s.SetMute(false), s.SetVolume(1); }, 128},
        // The master volume does not reach the mixer's music by itself.
        {"listener at a quarter", [](AudioSource&) { ge::AudioListener::SetVolume(0.25f); }, 32},
        {"half of a quarter", [](AudioSource& s) { s.SetVolume(0.5f); }, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*source);
        EXPECT_EQ(Mix_VolumeMusic(-1), c.level);
    }

    source->Pause();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    StepFor(100);
    // A paused track keeps its voice, just as a paused clip on a channel does.
    EXPECT_EQ(Voices(), 1);
    source->UnPause();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(Voices(), 0);
}

TEST_F(AudioTest, AStreamedTrackLoopsAsTheLoopFlagSays) {
    auto track = Track("track");  // 0.4 s
    struct Case {
        const char* name;
        std::function<void(AudioSource&)> start;
    };
    const Case cases[] = {
        {"loop, then play", [](AudioSource& s) { s.SetLoop(true), s.Play(); }},
        {"loop turned on during the first pass",
         [this](AudioSource& s) {
             s.Play();
             world.Step();
             s.SetLoop(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* source = MakeSource(c.name);
        source->SetClip(track);
        c.start(*source);
        // At 0.4 s a pass this is two and a half passes, so the track has to have started over at
        // least twice.
        StepFor(1000);  // two passes and more
        EXPECT_TRUE(source->isPlaying());
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        source->Stop();
        EXPECT_EQ(Voices(), 0);
    }

    AudioSource* once = MakeSource("once");
    once->SetClip(track);
    once->Play();
    // Without the flag the same track ends after one pass and gives its voice back.
    EXPECT_TRUE(StepUntil([&] { return !once->isPlaying(); }, 1000));
    EXPECT_EQ(Voices(), 0);

    AudioSource* source = MakeSource("loop turned off");
    source->SetClip(track);
    source->SetLoop(true);
    source->Play();
    // About 0.1 s into the second pass, which leaves roughly 0.3 s to play.
    StepFor(500);  // into the second pass
    source->SetLoop(false);
    // Taken just after the flag is cleared. Some 0.3 s should pass before the end, so the bound of
    // 100 ms leaves room for timing drift but still catches a track that is cut off at once.
    const auto off = Clock::now();
    EXPECT_TRUE(StepUntil([&] { return !source->isPlaying(); }, 1000));
    // It ends with the pass, not at once.
    EXPECT_GT(Clock::now() - off, std::chrono::milliseconds(100));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(Voices(), 0);
}

TEST_F(AudioTest, SwitchingTracksKeepsOneStreamAndASecondTrackPlaysDecoded) {
    auto first = Track("first", 2000);
    auto second = Track("second", 2000);
    AudioSource* music = MakeSource("music");
    music->SetClip(first);
    music->Play();
    world.Step();
    // Giving a playing source another clip stops the old track right away, which frees the stream
    // for the next Play.
    music->SetClip(second);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    music->Play();
    world.Step(3);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(Voices(), 1);
    EXPECT_EQ(Mix_PlayingMusic(), 1);

    // The stream is taken: another source, and a one-shot of a track, play
    // it decoded on voices, and both end with their sources.
    AudioSource* other = MakeSource("other");
    other->SetClip(first);
    other->Play();
    other->PlayOneShot(second);
    world.Step();
    EXPECT_TRUE(other->isPlaying());
    // Counts channels only: the clip and the one-shot of the second source. The music stream is
    // the third voice in the total below.
    EXPECT_EQ(Mix_Playing(-1), 2);
    EXPECT_EQ(Voices(), 3);
    // One Stop ends both the clip and the one-shot of this source, and leaves the other source's
    // stream to its own Stop.
    other->Stop();
    music->Stop();
    EXPECT_EQ(Voices(), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

}  // namespace
