#include "engine/Assets.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace engine::assets {

namespace fs = std::filesystem;

namespace {

#ifndef PLOVENDA_COOKED_DIR
#define PLOVENDA_COOKED_DIR "cooked"
#endif
#ifndef PLOVENDA_ASSET_DIR
#define PLOVENDA_ASSET_DIR "assets"
#endif

std::mutex s_mutex;
std::vector<fs::path> s_override;
// What lookups found (or did not), for the roots in force: the game asks for the same few hundred
// names over and over (every turn builds fruit and effect layouts), and each search touches the
// file system several times. Changing the roots forgets them.
std::optional<std::vector<fs::path>> s_roots;
std::unordered_map<std::string, std::optional<fs::path>> s_found;
std::atomic<uint64_t> s_generation{1};

// Empty parts are dropped, so "a::b:" gives a and b, and ":" gives an empty list, which makes
// searchRoots fall back to the built-in folders.
std::vector<fs::path> splitList(const char* text) {
    std::vector<fs::path> out;
    std::string s(text);
    size_t start = 0;
    while (start <= s.size()) {
        const size_t colon = s.find(':', start);
        const std::string part = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!part.empty()) out.emplace_back(part);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return out;
}

// The executable does not move while it runs.
const fs::path& executableDir() {
    static const fs::path dir = [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : exe.parent_path();
    }();
    return dir;
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Under s_mutex.
const std::vector<fs::path>& rootsLocked() {
    if (s_roots) return *s_roots;
    std::vector<fs::path> roots = s_override;
    if (roots.empty()) {
        if (const char* env = std::getenv("PLOVENDA_ASSETS"); env && *env) roots = splitList(env);
    }
    if (roots.empty()) roots = {cookedDir(), sourceDir()};
    if (const fs::path& exe = executableDir(); !exe.empty()) {
        roots.push_back(exe / "cooked");
        roots.push_back(exe / "assets");
        roots.push_back(exe);
    }
    s_roots = std::move(roots);
    return *s_roots;
}

std::optional<fs::path> search(const std::string& relative, const std::vector<fs::path>& roots) {
    const fs::path rel(relative);
    if (rel.is_absolute()) {
        if (isFile(rel)) return rel;
    } else {
        // The game names whole images, fonts, particle files and sounds by bare file name
        // ("shuzi_18.png", "Fruit_shu_Font.fnt"); those live in a folder of their kind.
        std::vector<fs::path> candidates{rel};
        if (!rel.has_parent_path())
            for (const char* folder : {"images", "fonts", "particles", "sounds"})
                candidates.push_back(fs::path(folder) / rel);
        for (const auto& candidate : candidates)
            for (const auto& root : roots)
                if (isFile(root / candidate)) return root / candidate;
        if (rel.extension() == ".png") {
            for (auto candidate : candidates) {
                candidate.replace_extension(".svg");
                for (const auto& root : roots)
                    if (isFile(root / candidate)) return root / candidate;
            }
        }
        if (isFile(rel)) return rel;  // relative to the working folder, last
    }
    if (rel.extension() == ".png") {
        fs::path svg = rel;
        svg.replace_extension(".svg");
        if (isFile(svg)) return svg;
    }
    return std::nullopt;
}

}  // namespace

fs::path cookedDir() { return PLOVENDA_COOKED_DIR; }
fs::path sourceDir() { return PLOVENDA_ASSET_DIR; }

std::vector<fs::path> searchRoots() {
    std::lock_guard lock(s_mutex);
    return rootsLocked();
}

void setSearchRoots(std::vector<fs::path> roots) {
    std::lock_guard lock(s_mutex);
    s_override = std::move(roots);
    s_roots.reset();
    s_found.clear();
    ++s_generation;
}

uint64_t rootsGeneration() { return s_generation.load(); }

std::optional<fs::path> find(const std::string& relative) {
    if (relative.empty()) return std::nullopt;
    std::lock_guard lock(s_mutex);
    if (auto it = s_found.find(relative); it != s_found.end()) return it->second;
    std::optional<fs::path> found = search(relative, rootsLocked());
    s_found.emplace(relative, found);
    return found;
}

}  // namespace engine::assets
