/*
 * Turns command-line arguments into checked game options: strings go in, and a result comes out
 * holding the options, the arguments left for another reader, and an error text. takeGameOptions
 * walks the list once and passes each value to a small parser that returns an empty optional for
 * bad input, so the wording of every error stays in that one function. Parsing stops at the first
 * bad value, and options read before it stay filled in, so a caller must look at the error first.
 * The parsers keep no state between calls.
 */
#include "GameOptions.h"

#include <charconv>
#include <cmath>

#include "engine/Clock.h"
#include "engine/RunOptions.h"

namespace {

// The whole string must be one int: from_chars stops at the first odd character, so "12x" fails
// the end test, while "+5", a leading blank or an overflow sets an error code. "-3" does parse, so
// callers check the range themselves.
std::optional<int> wholeNumber(const std::string& s) {
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// Digits only, exactly `width` of them (no sign, no blanks).
std::optional<int> fixedDigits(const std::string& s, size_t at, size_t width) {
    // At most four digits are asked for here, so n cannot overflow: "07" gives 0, then 7.
    if (at + width > s.size()) return std::nullopt;
    int n = 0;
    for (size_t i = at; i < at + width; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

// "T:N": T game seconds within the run's limit, N whatever follows the first ':'.
std::optional<TimedReward> timedReward(const std::string& s) {
    const auto colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    double t = 0.0;
    const char* first = s.data();
    const auto [end, ec] = std::from_chars(first, first + colon, t);
    // from_chars also accepts "inf" and "nan", and NaN would pass both range comparisons, hence
    // isfinite. "12.5:25" gives 12.5 and the text "25"; the part after the colon is not checked
    // here.
    if (ec != std::errc() || end != first + colon || !std::isfinite(t) || t < 0.0 ||
        t > engine::RunOptions::kMaxGameSeconds)
        return std::nullopt;
    return TimedReward{t, s.substr(colon + 1)};
}

}  // namespace

std::optional<int64_t> parseLocalTime(const std::string& text) {
    // YYYY-MM-DD[THH:MM[:SS]]
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
    // The length test has to come first, as it keeps these fixed positions inside the string.
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = fixedDigits(text, 0, 4), month = fixedDigits(text, 5, 2), day = fixedDigits(text, 8, 2);
    // A date without a time means midnight, and a time without seconds means second 0.
    std::optional<int> hour = 0, minute = 0, second = 0;
    if (text.size() >= 16) {
        if (text[10] != 'T' || text[13] != ':') return std::nullopt;
        hour = fixedDigits(text, 11, 2);
        minute = fixedDigits(text, 14, 2);
    }
    if (text.size() == 19) {
        if (text[16] != ':') return std::nullopt;
        second = fixedDigits(text, 17, 2);
    }
    // The null tests must precede the dereference of year here and of all six fields below.
    if (!year || !month || !day || !hour || !minute || !second || *year < 1971) return std::nullopt;
    const int64_t t = engine::fromLocalTime(*year, *month, *day, *hour, *minute, *second);
    // mktime moves a date that does not exist (30 February, 25:00) on to one that does: refuse it.
    const engine::LocalDate back = engine::toLocalDate(t);
    if (back.year != *year || back.month != *month || back.day != *day || back.hour != *hour ||
        back.minute != *minute || back.second != *second)
        return std::nullopt;
    return t;
}

GameOptionsParse takeGameOptions(const std::vector<std::string>& args, int stageCount) {
    GameOptionsParse out;
    bool stageGiven = false;
    bool bonusGiven = false;
    bool clockGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Both "--stage=5" and "--stage 5" work. "--stage=" yields an empty value rather than
        // none, so the next argument is not consumed and the number parser refuses it.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name != "--stage" && name != "--bonus" && name != "--test-clock" && name != "--reward-at") {
            // Passed on whole and in order, with any "=value" still attached.
            out.rest.push_back(args[i]);
            continue;
        }
        // The next argument is taken whatever it looks like: "--stage --bonus" reads "--bonus" as
        // the stage number and ends in the --stage error.
        if (!value && i + 1 < args.size()) value = args[++i];
        if (name == "--reward-at") {
            const std::optional<TimedReward> reward = value ? timedReward(*value) : std::nullopt;
            if (!reward) {
                out.error = "--reward-at needs T:N, N diamonds at T seconds of game time (0 to 3600)";
                return out;
            }
            // Leaves the loop body before the duplicate check, so this option may be repeated;
            // rewards keep their command-line order.
            out.options.rewardsAt.push_back(*reward);
            continue;
        }
        // A second value would silently replace the first: say so instead.
        bool& given = name == "--stage" ? stageGiven : name == "--bonus" ? bonusGiven : clockGiven;
        if (given) {
            out.error = name + " is given twice";
            return out;
        }
        given = true;
        if (name == "--test-clock") {
            const std::optional<int64_t> t = value ? parseLocalTime(*value) : std::nullopt;
            if (!t) {
                out.error = "--test-clock needs a local date and time: YYYY-MM-DD, YYYY-MM-DDTHH:MM or "
                            "YYYY-MM-DDTHH:MM:SS";
                return out;
            }
            out.options.testClock = *t;
            continue;
        }
        const std::optional<int> n = value ? wholeNumber(*value) : std::nullopt;
        if (name == "--stage") {
            if (!n || *n < 1 || *n > stageCount) {
                out.error = "--stage needs a stage number from 1 to " + std::to_string(stageCount);
                return out;
            }
            out.options.stage = *n;
        } else {
            if (!n || *n < 0 || *n > 2) {
                out.error = "--bonus needs a boss bonus level: 0, 1 or 2";
                return out;
            }
            out.options.bonus = *n;
        }
    }
    // Checked only after the loop, so --bonus may come before --stage.
    if (bonusGiven && !out.options.stage) out.error = "--bonus needs --stage";
    return out;
}

std::string gameOptionsHelp() {
    return "  --stage N           open stage N (1 to 160) right after start-up, instead of the title\n"
           "  --bonus B           the boss bonus level of that stage: 0, 1 or 2\n"
           "For tests (a player's run needs neither):\n"
           "  --test-clock WHEN   play the run on a set local date and time (YYYY-MM-DD[THH:MM[:SS]]):\n"
           "                      the wall clock starts there and runs on with game time, so tasks,\n"
           "                      login days and hearts follow that day\n"
           "  --reward-at T:N     deliver an offer-wall reward of N diamonds at T seconds of game time\n"
           "                      (repeatable), as --reward does after start-up\n";
}
