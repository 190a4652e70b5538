// Win certificates: one won game per stage (its seed and swaps), made by the stage generator from
// the bots' play and replayed through the game's real turn driver, which must win it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "StageRecord.h"

struct Certificate {
    int id = 0;
    std::string fingerprint;  // of the stage record it was won on (lab::fingerprintText)
    std::uint64_t seed = 0;
    std::vector<std::pair<int, int>> swaps;
};

/// The certificates of a file ({"stages": [{"id", "fingerprint", "seed", "swaps": [[a, b]...]}...]}),
/// or nothing with the reason in `error`.
std::optional<std::vector<Certificate>> readCertificates(const std::string& path, std::string* error);

/// What replaying a certificate came to.
struct ReplayResult {
    bool won = false;       // the targets were met (the stage settled as won, or hero mode began)
    int swapsPlayed = 0;
    std::string problem;    // why not, when not
};

/// Replays a certificate on the real turn driver: the stage from its seed, each swap by touch after
/// the board has waited for the player, until the swaps run out or the stage is settled.
ReplayResult replayCertificate(const StageRecord& stage, const Certificate& certificate);
