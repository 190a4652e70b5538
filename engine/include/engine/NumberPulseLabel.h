// The count-up action: a label's number runs in whole steps from what it shows to a target over a
// duration (score, percent and health readouts). Works on a DigitLabel, a Label or a
// BitmapFontLabel; text around the number ("x12", "45%") is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/Action.h"

namespace engine {

class Node;

/// The text of a Label, DigitLabel or BitmapFontLabel; nothing for other nodes.
std::optional<std::string> labelText(const Node* node);
/// Sets the text of a Label, DigitLabel or BitmapFontLabel (unchanged text is not re-laid out);
/// false for other nodes.
bool setLabelText(Node* node, const std::string& text);

class NumberPulseLabel : public ActionInterval {
public:
    NumberPulseLabel(float duration, int64_t target, bool pulse);
    /// Counts the target label from the number it shows (0 when it shows none) to `target`,
    /// up or down, over `duration` seconds. Only whole numbers are shown, every shown value lies
    /// between start and target, and the last one is exactly `target`. With `pulse` the label also
    /// swells (up to 1.2 ×) and settles back to its own scale by the end.
    static std::shared_ptr<NumberPulseLabel> create(float duration, int64_t target, bool pulse = false);

    void startWithTarget(Node* target) override;
    void update(float t) override;

    /// The number a text shows: its first run of digits, with a '-' right before it; the text before
    /// and after it come back in `prefix` / `suffix`. Nothing when the text holds no digit.
    static std::optional<int64_t> parseNumber(const std::string& text, std::string* prefix = nullptr,
                                              std::string* suffix = nullptr);
    /// The whole number shown at progress t: start + (target − start) × t rounded towards start.
    static int64_t valueAt(int64_t start, int64_t target, float t);

private:
    int64_t m_goal;
    bool m_pulse;
    int64_t m_start = 0;
    std::string m_prefix, m_suffix;
    float m_scaleX = 1.f, m_scaleY = 1.f;
    bool m_isLabel = false;
};

}  // namespace engine
