// The size an SVG is drawn at by the cook step, shared with the tools that must draw it the same way.
#pragma once

#include <regex>
#include <string>
#include <utility>

namespace atlas {

// Own size of an SVG: width/height of the root element (unit-less or px), else its viewBox.
inline std::pair<int, int> svgOwnSize(const std::string& text) {
    const auto start = text.find("<svg");
    if (start == std::string::npos) return {0, 0};
    const auto end = text.find('>', start);
    const std::string tag = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto attr = [&](const char* name) {
        const std::regex re(std::string("\\s") + name + "\\s*=\\s*[\"']\\s*([0-9.]+)(px)?\\s*[\"']");
        std::smatch m;
        if (std::regex_search(tag, m, re)) return static_cast<int>(std::stod(m[1].str()) + 0.5);
        return 0;
    };
    int w = attr("width"), h = attr("height");
    if (w <= 0 || h <= 0) {
        const std::regex vb("viewBox\\s*=\\s*[\"']\\s*[-0-9.]+[\\s,]+[-0-9.]+[\\s,]+([0-9.]+)[\\s,]+([0-9.]+)");
        std::smatch m;
        if (std::regex_search(tag, m, vb)) {
            w = static_cast<int>(std::stod(m[1].str()) + 0.5);
            h = static_cast<int>(std::stod(m[2].str()) + 0.5);
        }
    }
    return {w, h};
}

}  // namespace atlas
