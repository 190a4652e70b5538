// The one place that turns asset names ("sheets/fruit.json", "images/bg.png") into files.
//
// Search order: the cooked folder and the source assets folder of the build (or, when set, the
// roots from the setter or from PLOVENDA_ASSETS, a ':'-separated list), then the folders next to
// the executable (<exe dir>/cooked, <exe dir>/assets, <exe dir>).
//
// Lookups are remembered: a name is searched for once (found or not) while the roots stay as they
// are, so asking again costs no file-system call. setSearchRoots forgets every answer (also when
// given the same roots) and PLOVENDA_ASSETS is read again at the next lookup.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine::assets {

/// The first existing file for a relative name; absolute names are answered as they are.
/// A bare file name is also looked for in images/, fonts/, particles/ and sounds/ of each root;
/// a ".png" that exists nowhere is also looked for as the ".svg" it would be cooked from.
std::optional<std::filesystem::path> find(const std::string& relative);
/// Every folder searched, in order (existing or not).
std::vector<std::filesystem::path> searchRoots();
/// Replaces the build's roots (the folders next to the executable still follow); empty restores
/// PLOVENDA_ASSETS or the build's folders.
void setSearchRoots(std::vector<std::filesystem::path> roots);
/// A number that changes whenever the roots do: caches built on lookups compare it.
uint64_t rootsGeneration();
/// The folder the build cooks into.
std::filesystem::path cookedDir();
/// The source assets folder of the build.
std::filesystem::path sourceDir();

}  // namespace engine::assets
