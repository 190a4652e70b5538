// check: loads every sound file of a folder through SDL_mixer, the way the game's audio backend
// does (the music names as music, everything else as an effect chunk), and fails when one does
// not load. Also fails when a name of the game's list has no file.
//
// Build:  g++ -std=c++20 -O2 tools/sound-gen/check.cpp -o /tmp/sound-check $(pkg-config --cflags --libs sdl2 SDL2_mixer)
// Run:    SDL_AUDIODRIVER=dummy /tmp/sound-check assets/sounds

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Names listed here get the music test in addition to the chunk test. The comparison is
// case-sensitive, so LevelWin must be spelled exactly like its file.
const std::set<std::string> kMusic = {"bg_menu", "bgm_game", "bgm_boss", "bgm_hero", "gameover", "LevelWin", "sfx_fail"};

const std::vector<std::string> kAll = {
    "bg_menu", "bgm_game", "bgm_boss", "bgm_hero", "gameover", "LevelWin", "sfx_fail",
    "ef_apple_three", "ef_orange_three", "ef_grape_three", "ef_strawberry_three", "ef_lemon_three",
    "ef_blueberry_three", "ef_fruitone_four", "ef_fruittwo_four", "ef_cross", "ef_bomb_broken",
    "ef_evoluation_butterfly", "ef_evoluation_cocoon", "ef_fruit_cleanone", "ef_fruit_cleantwo", "ef_fruit_dirty",
    "ef_ice_broken", "ef_flower_grow", "ef_blueberry_fly", "ef_blueberrybox_grow", "ef_fruit_exchange",
    "ef_pigeat_orange", "ef_eradicate", "ef_cart", "ef_fruit_addition", "ef_magic_one", "ef_magic_two",
    "ef_fonteffect_great", "ef_fonteffect_cool", "ef_fonteffect_good", "ef_fonteffect_prefect", "ef_boss_1",
    "ef_boss_2", "ef_boss_attacked", "ef_herofly_1", "ef_herofly_2", "ef_button", "ef_scroll", "ef_achieve_star",
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? argv[1] : "assets/sounds";
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "check: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    // Mix_Init returns a mask of the formats that are ready, so the MP3 bit is picked out instead
    // of comparing the whole value.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        std::fprintf(stderr, "check: no MP3 support in SDL_mixer: %s\n", Mix_GetError());
        return 1;
    }
    // The device has to be open before the loads below, because SDL_mixer converts chunks to the
    // format of the open device.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        std::fprintf(stderr, "check: Mix_OpenAudio failed: %s (run with SDL_AUDIODRIVER=dummy)\n", Mix_GetError());
        return 1;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The device may not have exactly the format that was asked for, so the real one is read back.
    // For 44100 Hz, stereo, 16 bits the rate is 44100 * 2 * 2 = 176400 bytes per second, which
    // turns a chunk's byte length into seconds.
    Mix_QuerySpec(&frequency, &format, &channels);
    const double bytesPerSecond = double(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);

    int passed = 0, failed = 0;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".mp3") files.push_back(e.path().stem().string());
    // A directory iterator has no fixed order; sorting makes two reports comparable line by line.
    std::sort(files.begin(), files.end());
    for (const std::string& name : kAll) {
        if (std::find(files.begin(), files.end(), name) == files.end()) {
            std::printf("MISSING %s.mp3\n", name.c_str());
            ++failed;
        }
    }
    for (const std::string& name : files) {
        const std::string path = (dir / (name + ".mp3")).string();
        bool ok = true;
        double seconds = 0.0;
        if (kMusic.count(name)) {
            Mix_Music* music = Mix_LoadMUS(path.c_str());
            if (!music) {
                std::printf("FAIL    %s: Mix_LoadMUS: %s\n", name.c_str(), Mix_GetError());
                ok = false;
            } else {
                seconds = Mix_MusicDuration(music);
                // A track must also start playing, looped as the game plays it.
                if (Mix_PlayMusic(music, -1) != 0) {
                    std::printf("FAIL    %s: Mix_PlayMusic: %s\n", name.c_str(), Mix_GetError());
                    ok = false;
                }
                // Playback is stopped before the track is freed, so the mixer no longer uses it at
                // that point.
                Mix_HaltMusic();
                Mix_FreeMusic(music);
            }
        }
        // This has no else in front of it, so music files are decoded as chunks as well, and the
        // check for empty audio covers them too.
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) {
            std::printf("FAIL    %s: Mix_LoadWAV: %s\n", name.c_str(), Mix_GetError());
            ok = false;
        } else {
            // Effects have no duration yet at this point and take it from the decoded size; a
            // music track keeps the one read above.
            if (seconds == 0.0) seconds = double(chunk->alen) / bytesPerSecond;
            if (chunk->alen == 0) {
                std::printf("FAIL    %s: decodes to no audio\n", name.c_str());
                ok = false;
            }
            Mix_FreeChunk(chunk);
        }
        if (ok) std::printf("ok      %-26s %7.3f s%s\n", name.c_str(), seconds, kMusic.count(name) ? "  (music)" : "");
        // A file counts once, however many FAIL lines it printed. Missing names were already added
        // to the same counter, so the total can exceed the number of files.
        ok ? ++passed : ++failed;
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
