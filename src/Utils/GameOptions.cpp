#include "GameOptions.h"

#include <charconv>

namespace {

std::optional<int> wholeNumber(const std::string& s) {
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

}  // namespace

GameOptionsParse takeGameOptions(const std::vector<std::string>& args, int stageCount) {
    GameOptionsParse out;
    bool stageGiven = false;
    bool bonusGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name != "--stage" && name != "--bonus") {
            out.rest.push_back(args[i]);
            continue;
        }
        // A second value would silently replace the first: say so instead.
        bool& given = name == "--stage" ? stageGiven : bonusGiven;
        if (given) {
            out.error = name + " is given twice";
            return out;
        }
        given = true;
        if (!value && i + 1 < args.size()) value = args[++i];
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
    if (bonusGiven && !out.options.stage) out.error = "--bonus needs --stage";
    return out;
}

std::string gameOptionsHelp() {
    return "  --stage N           open stage N (1 to 160) right after start-up, instead of the title\n"
           "  --bonus B           the boss bonus level of that stage: 0, 1 or 2\n";
}
