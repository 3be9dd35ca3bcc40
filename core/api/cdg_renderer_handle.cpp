#include "core/api/fenk_api.h"

#include "core/api/core_handle.h"
#include "core/api/cdg_renderer_handle.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

fenk_cdg_renderer* fenk_cdg_renderer_create(void)
{
    try {
        return new fenk_cdg_renderer;
    } catch (...) {
        return nullptr;
    }
}

void fenk_cdg_renderer_destroy(fenk_cdg_renderer* renderer) { delete renderer; }

int fenk_cdg_renderer_load(fenk_cdg_renderer* renderer, const char* path)
{
    if (renderer == nullptr) {
        return 0;
    }
    const std::optional<std::string_view> file = fenk::core::boundedExternalPathString(path);
    if (!file) {
        return 0;
    }
    try {
        return renderer->renderer.load(std::string(*file)) ? 1 : 0;
    } catch (...) {
        // Only memory exhaustion gets here; clearing allocates nothing.
        renderer->renderer.clear();
        return 0;
    }
}

void fenk_cdg_renderer_clear(fenk_cdg_renderer* renderer)
{
    if (renderer != nullptr) {
        renderer->renderer.clear();
    }
}

int fenk_cdg_renderer_prepare_seek_checkpoints(fenk_cdg_renderer* renderer,
                                               fenk_cdg_renderer_cancel_callback cancel, void* user)
{
    if (renderer == nullptr) {
        return 0;
    }
    try {
        std::function<bool()> asked;
        if (cancel != nullptr) {
            asked = [cancel, user] { return cancel(user) != 0; };
        }
        return renderer->renderer.prepareSeekCheckpoints(asked) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int fenk_cdg_renderer_render(fenk_cdg_renderer* renderer, double seconds)
{
    if (renderer == nullptr) {
        return 0;
    }
    try {
        return renderer->renderer.render(seconds) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

uint64_t fenk_cdg_renderer_frame_version(const fenk_cdg_renderer* renderer)
{
    return renderer == nullptr ? 0 : renderer->renderer.frameVersion();
}

int fenk_cdg_renderer_content_pixels(const fenk_cdg_renderer* renderer)
{
    if (renderer == nullptr) {
        return 0;
    }
    // At most 300 x 216; the clamp only keeps the narrowing well defined.
    return static_cast<int>(std::min<std::uint64_t>(renderer->renderer.contentPixels(),
                                                    std::numeric_limits<int>::max()));
}

int fenk_cdg_renderer_width(const fenk_cdg_renderer* renderer)
{
    return renderer == nullptr ? 0 : static_cast<int>(fenk::core::kCdgWidth);
}

int fenk_cdg_renderer_height(const fenk_cdg_renderer* renderer)
{
    return renderer == nullptr ? 0 : static_cast<int>(fenk::core::kCdgHeight);
}

int fenk_cdg_renderer_rgba_size(const fenk_cdg_renderer* renderer)
{
    return renderer == nullptr ? 0 : static_cast<int>(renderer->renderer.rgba().size());
}

const uint8_t* fenk_cdg_renderer_rgba(const fenk_cdg_renderer* renderer)
{
    if (renderer == nullptr || renderer->renderer.rgba().empty()) {
        return nullptr;
    }
    return renderer->renderer.rgba().data();
}
