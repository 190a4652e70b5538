/*
 * Turns certificate JSON into checked records and plays one back on a DriverGame. Reading is all
 * or nothing: the first bad row or swap drops the entire list. A replay builds a new game from the
 * stage and the stored seed, then for each swap waits, checks both cells and touches, stopping at
 * the first obstacle. Fingerprints are not compared here, so the caller has to pass the stage the
 * certificate belongs to.
 */
#include "Certificates.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "DriverGame.h"

std::optional<std::vector<Certificate>> readCertificates(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<Certificate>> {
        if (error) *error = path + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(path);
    if (!in) return fail("cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check turns into an ordinary error.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("stages") || !doc["stages"].is_array())
        return fail("is not a certificate file");
    std::vector<Certificate> out;
    for (const nlohmann::json& row : doc["stages"]) {
        Certificate c;
        // value() throws on anything but an object, so is_object() has to come first. A missing
        // field falls back to null and fails its type test.
        if (!row.is_object() || !row.value("id", nlohmann::json()).is_number_integer() ||
            !row.value("seed", nlohmann::json()).is_number_unsigned() ||
            !row.value("fingerprint", nlohmann::json()).is_string() || !row.value("swaps", nlohmann::json()).is_array())
            return fail("a certificate needs an id, a fingerprint, a seed and swaps");
        c.id = row["id"].get<int>();
        c.fingerprint = row["fingerprint"].get<std::string>();
        c.seed = row["seed"].get<std::uint64_t>();
        for (const nlohmann::json& s : row["swaps"]) {
            if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer())
                return fail("stage " + std::to_string(c.id) + ": a swap is two cells");
            const int a = s[0].get<int>(), b = s[1].get<int>();
            // Cells count from 1, so 0 and 65 both refuse the file.
            if (a < 1 || a > 64 || b < 1 || b > 64) return fail("stage " + std::to_string(c.id) + ": a swap names no cell");
            c.swaps.emplace_back(a, b);
        }
        out.push_back(std::move(c));
    }
    return out;
}

ReplayResult replayCertificate(const StageRecord& stage, const Certificate& certificate) {
    ReplayResult r;
    DriverGame game(stage, certificate.seed);
    for (const auto& [a, b] : certificate.swaps) {
        if (game.settled()) break;
        // idle() may run the clock, so it comes before the swappable test, which must see the
        // board the touch will meet.
        if (!game.idle()) {
            r.problem = "the board never came to rest before swap " + std::to_string(r.swapsPlayed + 1);
            return r;
        }
        if (!game.board().isSwappable(a) || !game.board().isSwappable(b)) {
            r.problem = "swap " + std::to_string(r.swapsPlayed + 1) + " (" + std::to_string(a) + " " +
                        std::to_string(b) + ") is refused by the board";
            return r;
        }
        if (!game.playSwap(a, b)) {
            r.problem = "the board never came to rest after swap " + std::to_string(r.swapsPlayed + 1);
            return r;
        }
        ++r.swapsPlayed;
    }
    r.won = game.won() || game.board().checkFinishMission();
    if (!r.won) r.problem = "the swaps ran out with the targets unmet";
    return r;
}
