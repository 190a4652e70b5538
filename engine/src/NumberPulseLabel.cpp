/*
 * An interval action that counts the number in a label towards a goal and keeps the text around
 * it. startWithTarget() reads the label once for prefix, suffix, starting value and scale;
 * update() then writes the value for each moment and, when asked, swells the scale. Text goes
 * through labelText() and setLabelText(), which know three label classes.
 */
#include "engine/NumberPulseLabel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/BitmapFontLabel.h"
#include "engine/DigitLabel.h"
#include "engine/Label.h"
#include "engine/Log.h"

namespace engine {

std::optional<std::string> labelText(const Node* node) {
    if (auto* l = dynamic_cast<const Label*>(node)) return l->getString();
    if (auto* d = dynamic_cast<const DigitLabel*>(node)) return d->getString();
    if (auto* b = dynamic_cast<const BitmapFontLabel*>(node)) return b->getString();
    return std::nullopt;
}

bool setLabelText(Node* node, const std::string& text) {
    if (auto* l = dynamic_cast<Label*>(node)) {
        // Unchanged text is not set again: a slow count yields the same number for many frames.
        if (l->getString() != text) l->setString(text);
        return true;
    }
    if (auto* d = dynamic_cast<DigitLabel*>(node)) {
        if (d->getString() != text) d->setString(text);
        return true;
    }
    if (auto* b = dynamic_cast<BitmapFontLabel*>(node)) {
        if (b->getString() != text) b->setString(text);
        return true;
    }
    return false;
}

NumberPulseLabel::NumberPulseLabel(float duration, int64_t target, bool pulse)
    : ActionInterval(duration), m_goal(target), m_pulse(pulse) {}

std::shared_ptr<NumberPulseLabel> NumberPulseLabel::create(float duration, int64_t target, bool pulse) {
    return std::make_shared<NumberPulseLabel>(duration, target, pulse);
}

std::optional<int64_t> NumberPulseLabel::parseNumber(const std::string& text, std::string* prefix,
                                                     std::string* suffix) {
    size_t first = 0;
    while (first < text.size() && !std::isdigit(static_cast<unsigned char>(text[first]))) ++first;
    // Without a digit the outputs stay untouched, so startWithTarget() clears its strings
    // beforehand.
    if (first == text.size()) return std::nullopt;
    size_t last = first;
    int64_t value = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 10 - 9;
    while (last < text.size() && std::isdigit(static_cast<unsigned char>(text[last]))) {
        if (value < kMax) value = value * 10 + (text[last] - '0');  // absurd lengths saturate
        ++last;
    }
    // Only the first run of digits counts: "Lv 3/10" gives 3, prefix "Lv " and suffix "/10". A
    // minus directly before it belongs to the number, so "x-12" gives -12 and prefix "x".
    const bool negative = first > 0 && text[first - 1] == '-';
    const size_t begin = negative ? first - 1 : first;
    if (prefix) *prefix = text.substr(0, begin);
    if (suffix) *suffix = text.substr(last);
    return negative ? -value : value;
}

int64_t NumberPulseLabel::valueAt(int64_t start, int64_t target, float t) {
    if (t >= 1.f) return target;
    if (t <= 0.f) return start;
    // From 10 to 20 at t = 0.55, v is 15.5 and 15 is shown; from 20 to 10 it is 14.5 and 15 is
    // shown too.
    const double v = static_cast<double>(start) + static_cast<double>(target - start) * static_cast<double>(t);
    // Towards the start: a shown number is always one the count has really reached.
    const double r = target >= start ? std::floor(v) : std::ceil(v);
    const auto lo = std::min(start, target), hi = std::max(start, target);
    return std::clamp(static_cast<int64_t>(r), lo, hi);
}

void NumberPulseLabel::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_prefix.clear();
    m_suffix.clear();
    m_start = 0;
    const auto text = labelText(target);
    m_isLabel = text.has_value();
    if (!m_isLabel) {
        logWarning("NumberPulseLabel: the target is not a label; nothing is counted");
        return;
    }
    // Without digits the count starts at 0 and the old text is replaced by the bare number.
    if (auto n = parseNumber(*text, &m_prefix, &m_suffix)) m_start = *n;
    m_scaleX = target ? target->getScaleX() : 1.f;
    m_scaleY = target ? target->getScaleY() : 1.f;
}

void NumberPulseLabel::update(float t) {
    if (!m_target || !m_isLabel) return;
    setLabelText(m_target, m_prefix + std::to_string(valueAt(m_start, m_goal, t)) + m_suffix);
    if (m_pulse) {
        // Half a sine wave, with its peak of 1.2 at t = 0.5. The end uses exactly 1, so the
        // captured scale returns without rounding error.
        const float k = t >= 1.f ? 1.f : 1.f + 0.2f * std::sin(std::clamp(t, 0.f, 1.f) * 3.14159265f);
        m_target->setScale(m_scaleX * k, m_scaleY * k);
    }
}

}  // namespace engine
