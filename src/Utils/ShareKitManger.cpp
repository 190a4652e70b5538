/*
 * Records calls meant for the native side as JSON lines and takes offer-wall rewards back in. A
 * reward passes checkGemsReward, then the wallet, then the log, and the display comes last. Wallet
 * and display are held weakly: without a living wallet a reward is refused, without a display it
 * is still credited. Callers share one replaceable instance.
 */
#include "ShareKitManger.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/FileSystem.h"
#include "engine/Log.h"

namespace {
std::shared_ptr<ShareKitManger>& installedBridge() {
    static std::shared_ptr<ShareKitManger> bridge;
    return bridge;
}
}  // namespace

ShareKitManger::ShareKitManger(std::string writableDir) {
    if (writableDir.empty()) return;
    if (writableDir.back() != '/') writableDir += '/';
    m_logPath = writableDir + std::string(kLogFileName);
}

std::shared_ptr<ShareKitManger> ShareKitManger::getInstance() {
    auto& bridge = installedBridge();
    // Also reached after setInstance was given null. The new bridge has no wallet, so it refuses
    // rewards until setGemsWallet is called.
    if (!bridge) bridge = std::make_shared<ShareKitManger>(engine::FileSystem::writableDir());
    return bridge;
}

void ShareKitManger::setInstance(std::shared_ptr<ShareKitManger> bridge) { installedBridge() = std::move(bridge); }

void ShareKitManger::AnalysisUMData(std::string_view eventName) {
    write({{"call", "AnalysisUMData"}, {"event", std::string(eventName)}});
}

void ShareKitManger::requestPushApplication(int kind, int argument) {
    write({{"call", "requestPushApplication"}, {"kind", kind}, {"argument", argument}});
}

std::optional<int> ShareKitManger::checkGemsReward(const nlohmann::json& count, std::string* reason) {
    auto refuse = [&](const char* why) -> std::optional<int> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    if (!count.is_number()) return refuse("not a number");
    // Unsigned comes first because is_number_integer is true for unsigned values too, and one
    // above the int64_t range would change in that read. The cap is compared before the cast:
    // 4294967301 would otherwise narrow to 5.
    if (count.is_number_unsigned()) {
        const auto n = count.get<uint64_t>();
        if (n == 0) return refuse("not positive");
        if (n > static_cast<uint64_t>(kMaxRewardGems)) return refuse("above the cap");
        return static_cast<int>(n);
    }
    if (count.is_number_integer()) {
        const auto n = count.get<int64_t>();
        if (n <= 0) return refuse("not positive");
        if (n > kMaxRewardGems) return refuse("above the cap");
        return static_cast<int>(n);
    }
    // A float passes when it has no fraction: 25.0 gives 25, while 2.5 is refused. Infinity equals
    // its own floor, so the finite test goes before that comparison.
    const double d = count.get<double>();
    if (!std::isfinite(d)) return refuse("not a number");
    if (d != std::floor(d)) return refuse("not a whole number");
    if (d <= 0) return refuse("not positive");
    if (d > kMaxRewardGems) return refuse("above the cap");
    return static_cast<int>(d);
}

bool ShareKitManger::receiveGemsReward(const nlohmann::json& count) {
    std::string reason;
    std::optional<int> gems = checkGemsReward(count, &reason);
    const std::shared_ptr<GemsWallet> wallet = m_wallet.lock();
    if (gems && !wallet) {
        reason = "no player record to credit";
        gems.reset();
    }
    nlohmann::json line = {{"call", "GF_CallbackGems"}, {"count", count}, {"credited", gems.has_value()}};
    if (!gems) {
        line["reason"] = reason;
        write(line);
        engine::logWarning("GF_CallbackGems: offer-wall reward ",
                           count.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), " refused (", reason,
                           "; a reward is a whole number from 1 to ", kMaxRewardGems, ")");
        return false;
    }
    // A failed save still counts as credited: the method returns true, and only lastRewardSaved
    // and the log line tell. A refused reward leaves the flag unchanged.
    m_lastRewardSaved = wallet->addRewardGolds(*gems);
    if (!m_lastRewardSaved) line["saved"] = false;
    write(line);
    // Before the world map exists there is nothing to refresh: it reads the balance when it is made.
    if (const auto display = m_display.lock()) {
        display->initBeansAndDiamon();
        display->showGemsRewardTip(*gems);
    }
    return true;
}

void ShareKitManger::write(const nlohmann::json& line) {
    // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Capped: a long session must not fill the disk. Opening never waits (a FIFO there is refused).
    if (!m_logPath.empty() && !engine::FileSystem::appendRotating(m_logPath, text + "\n", kLogRotateBytes) &&
        !m_warnedWrite) {
        // Losing the desktop log never stops the game; say so once.
        m_warnedWrite = true;
        engine::logWarning("ShareKitManger: cannot append to ", m_logPath, "; bridge calls are not logged");
    }
    // Trimmed in batches: at 2000 held lines the erase leaves the newest 1000, so the remaining
    // lines are not shifted on every call.
    if (m_lines.size() >= 2 * kKeptLines) m_lines.erase(m_lines.begin(), m_lines.end() - kKeptLines);
    m_lines.push_back(std::move(text));
}

bool GF_CallbackGems(const nlohmann::json& count) { return ShareKitManger::getInstance()->receiveGemsReward(count); }

nlohmann::json gemsRewardFromText(std::string_view text) {
    // The JSON reader skips blanks around a number; a reward text is the number alone.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    if (text.empty() || blank(text.front()) || blank(text.back())) return std::string(text);
    nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    // A failed parse yields a discarded value instead of an exception. "1e3" passes as the number
    // 1000.0, while "true" parses but stays text.
    if (parsed.is_discarded() || !parsed.is_number()) return std::string(text);
    return parsed;
}
