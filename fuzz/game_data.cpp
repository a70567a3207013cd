#include "fuzz/game_data.h"

#include "fuzz/d3d_stand.h"
#include "fuzz/dsound_stand.h"
#include "kernel/abstract.h"
#include "kernel/scripts.h"
#include "services/manager_font.h"
#include "services/manager_model.h"
#include "services/manager_sound.h"
#include "services/manager_texture.h"
#include "services/manager_texture_files.h"
#include "services/srvc_d3d.h"
#include "services/srvc_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// An empty 8 x 8 texture of the device's format, with alpha when the name says "alpha".
class blank_texture_data_c : public texture_data_c
{
public:
    blank_texture_data_c(manager_texture_c *manager, const char *name)
        : texture_data_c(manager, "bitmap_texture_tpl", name)
    {
        m_info.alpha = std::string(name).find("alpha") != std::string::npos ? 1 : 0;
        m_info.format = m_d3d->get_texture_format(m_info.alpha);
        m_info.width = m_info.height = 8;
        m_info.mipmap_levels = 1;
        m_info.texture = m_d3d->create_texture(8, 8, m_info.format, 1);
    }
    resource_entity_c *create_resource(int) override { return new texture_resource_c(m_manager, this); }
};

// The texture manager with a blank texture behind every name: no image is read, and what the
// font manager and the screens make of their own (own_texture_c) is the real manager's.
class texture_stand_c : public manager_texture_c
{
public:
    explicit texture_stand_c(abstract_c *parent) : manager_texture_c(parent, nullptr) {}
    data_entity_c *create_data(const char *name, int) override { return new blank_texture_data_c(this, name); }
};

void put_game_data()
{
    const fs::path from = FUZZ_GAME_DATA;
    if (!fs::is_regular_file(from / "fonts" / "main.bmp") || !fs::is_directory(from / "locations" / "studio")) {
        std::fprintf(stderr, "fuzz: no game data in %s (build the target fuzz_seeds)\n", from.c_str());
        std::abort();
    }
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(from, "data", options);
    fs::copy("data/locations/studio", "data/scripts/studio", options);
    fs::copy("data/locations/studio", "data/scripts", options);
}

} // namespace

abstract_c *game_services()
{
    static abstract_c *root = [] {
        abstract_c *r = d3d_stand()->parent();
        new texture_stand_c(r);
        new manager_model_c(r, nullptr);
        auto *fonts = new manager_font_c(r, nullptr);
        // The game's fonts stay loaded for the life of the process: they never change, and a
        // font built afresh for every screen would take most of an input's time.
        put_game_data();
        scripts_c templates;
        templates.execute_script("scripts/templates.isc", nullptr, 1);
        for (const char *name : {"main", "small", "big"}) {
            abstract_c *kept = nullptr;
            fonts->message(MSG_VAR(mgr_load_res), 0, nullptr, MSG_ARG((void *)&kept), MSG_ARG(name), MSG_ARG(0),
                           MSG_ARGS_END);
        }
        new dinput_c(r, nullptr);
        start_manual_dsound(r);
        new manager_sound_c(r, nullptr);
        return r;
    }();
    return root;
}

} // namespace fuzz
