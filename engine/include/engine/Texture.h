// A picture the renderer can draw: its pixel size and the renderer's own handle, kept opaque so no
// SDL type leaks out. Only a renderer makes textures.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Types.h"

namespace engine {

class Texture : public std::enable_shared_from_this<Texture> {
public:
    /// The renderer's private part (defined where the renderer lives).
    struct Impl;

    /// Wraps a renderer handle of the given pixel size (renderers only).
    Texture(std::unique_ptr<Impl> impl, int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Width in pixels.
    int width() const { return m_width; }
    /// Height in pixels.
    int height() const { return m_height; }
    /// Size in pixels.
    Size size() const { return {static_cast<float>(m_width), static_cast<float>(m_height)}; }
    /// The renderer's handle; for the renderer only.
    Impl* impl() const { return m_impl.get(); }
    /// A number no other texture of this process has, ever (a new picture is a new texture).
    uint64_t id() const { return m_id; }

private:
    std::unique_ptr<Impl> m_impl;
    uint64_t m_id;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace engine
