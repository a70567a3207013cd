// A location on the recording Direct3D device and the real model manager, whose models are
// figures of the test's own: they record what the location asks of them (gestures, parts,
// visibility, alpha) and report gestures passed when the test says so. Scripts are written
// into a temporary data directory; location_feedback sent to the root is recorded.
#pragma once

#include "tests/services/models/model_manager_fixture.h"

#include "basics/helpers.h"
#include "basics/vaultfile_obj.h"
#include "kernel/root.h"
#include "kernel/scripts.h"
#include "scenes/creators.h"
#include "scenes/locator.h"
#include "scenes/model_drivers.h"
#include "tests/services/models/texture_stub.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

// The entries joined by blanks; the list is emptied.
inline std::string take_joined(std::vector<std::string> &entries)
{
    // A blank goes in only once s already holds text, so {"a", "b", "c"} gives "a b c" and an
    // empty list gives ""; the clear lets the next take see only later entries.
    std::string s;
    for (const std::string &e : entries)
        s += (s.empty() ? "" : " ") + e;
    entries.clear();
    return s;
}

// Probe model that turns the location's requests into journal entries such as "play:wave" or
// "show:0" and hands out queued gesture names as passed; take_journal empties the journal, so each
// check sees only what happened since the last one.
class figure_c : public probe_model_c
{
public:
    figure_c(manager_model_c *manager, model_data_c *data, std::string name)
        : probe_model_c(manager, data, nullptr, std::move(name))
    {
    }
    // Gesture, part, shadow and passed-gesture requests are answered here with 1 and never reach
    // probe_model_c; show and alpha are logged and then still passed on to it.
    int handle_message(const msg_c *message, abstract_c *sender) override
    {
        if (*message == MSG_VAR(model_play_gesture)) {
            log("play:" + std::string(msg_arg(0)->get_const_pchar()));
            return 1;
        }
        if (*message == MSG_VAR(model_switch_part)) {
            // The second argument is logged as an integer, e.g. part "cap" set to 1 gives
            // "part:cap=1".
            log("part:" + std::string(msg_arg(0)->get_const_pchar()) + "=" + std::to_string(msg_arg(1)->get_int()));
            return 1;
        }
        if (*message == MSG_VAR(model_accept_shadows)) {
            accepts_shadows = true;
            return 1;
        }
        if (*message == MSG_VAR(model_get_passed_gesture)) {
            // The first argument carries the address of the caller's const char pointer; it is set
            // to null first so that an empty queue reads as no gesture passed.
            const char **out = (const char **)msg_arg(0)->get_ptr();
            *out = nullptr;
            if (!passed.empty()) {
                // The name is copied into last_passed before the pop, so the returned pointer
                // stays valid after the deque drops the entry, up to the next gesture handed out.
                last_passed = passed.front();
                passed.pop_front();
                *out = last_passed.c_str();
            }
            return 1;
        }
        if (*message == MSG_VAR(model_show))
            log("show:" + std::to_string(msg_arg(0)->get_int()));
        if (*message == MSG_VAR(model_set_alpha)) {
            std::ostringstream s;
            // The stream prints in its default float format, so 0.5 logs as "alpha:0.5" and 1.0 as
            // "alpha:1".
            s << "alpha:" << msg_arg(0)->get_float();
            log(s.str());
        }
        return probe_model_c::handle_message(message, sender);
    }
    void log(const std::string &entry) { journal.push_back(entry); }
    std::string take_journal() { return take_joined(journal); }

    std::vector<std::string> journal;
    std::deque<std::string> passed;
    std::string last_passed;
    bool accepts_shadows = false;
};

// Model data whose resources are new figure_c objects named after the data plus a running count:
// the first two made for "player" are "player#1" and "player#2".
class figure_data_c : public model_data_c
{
public:
    figure_data_c(manager_model_c *manager, const char *name) : model_data_c(manager, nullptr, name) {}
    resource_entity_c *create_resource(int) override
    {
        // The pre-increment makes the count start at 1.
        return new figure_c(m_manager, this, std::string(name()) + "#" + std::to_string(++m_made));
    }
    int m_made = 0;
};

// Records every location_feedback as "id|event|parameter"; answers like the vote picker.
class feedback_recorder_c : public abstract_c
{
public:
    explicit feedback_recorder_c(abstract_c *parent) : abstract_c(parent) {}
    int handle_message(const msg_c *message, abstract_c *) override
    {
        // Other messages are declined with 0 and nothing is recorded.
        if (!(*message == MSG_VAR(location_feedback)))
            return 0;
        const std::string id = msg_arg(0)->get_const_pchar();
        const int index = msg_arg(2)->get_int();
        // E.g. id "door", event "open" and parameter 2 record "door|open|2".
        entries.push_back(id + "|" + msg_arg(1)->get_const_pchar() + "|" + std::to_string(index));
        // Only a picker message with an index other than -1 is answered and its index kept in
        // picked; every other feedback is recorded and declined.
        if (id == "picker" && index != -1) {
            picked = index;
            return 1;
        }
        return 0;
    }
    std::string take() { return take_joined(entries); }
    std::vector<std::string> entries;
    int picked = -1;
};

// Answers get_sound_mgr, as positioned sounds ask when they are made; it plays nothing.
class sound_manager_stand_in_c : public abstract_c
{
public:
    using abstract_c::abstract_c;
    int handle_message(const msg_c *message, abstract_c *) override
    {
        if (!(*message == MSG_VAR(get_sound_mgr)))
            return 0;
        *(abstract_c **)msg_arg(0)->get_ptr() = this;
        return 1;
    }
};

class scene_fixture : public model_manager_fixture
{
protected:
    void SetUp() override
    {
        // Creator registration is process-wide, so the function-local flag runs it once for the
        // whole test program rather than once per test.
        static bool registered = false;
        if (!registered) {
            registered = true;
            kernel_register_creators();
            scenes_register_creators();
        }
        // mkdtemp replaces the trailing XXXXXX in place, so pattern then names the new directory;
        // null means none was made and the test stops here.
        std::string pattern = (std::filesystem::temp_directory_path() / "engine_scenes_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_old_dir = std::filesystem::current_path();
        // With the temporary directory current, the relative data directory "data" and the scripts
        // written below resolve inside it.
        std::filesystem::current_path(m_dir);
        set_data_directory("data");
        model_manager_fixture::SetUp();
        scripts = std::make_unique<scripts_c>();
        recorder = new feedback_recorder_c(root);
        // A fixed seed makes random choices repeat from run to run.
        engine_srand(1);
    }
    void TearDown() override
    {
        // The old working directory is restored before remove_all, so the process is never left
        // inside the directory being deleted.
        model_manager_fixture::TearDown();
        scripts.reset();
        std::filesystem::current_path(m_old_dir);
        std::filesystem::remove_all(m_dir);
    }

    void write_location(const std::string &name, const std::string &text)
    {
        // E.g. name "test" is written to <temp>/data/locations/test.isc; binary mode keeps the
        // text byte for byte.
        std::filesystem::path path = m_dir / "data" / "locations" / (name + ".isc");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The data is made with new and not kept by the fixture; make it before the location that
    // names it.
    figure_data_c *figures(const char *name) { return new figure_data_c(mgr, name); }
    // The game's own templates (scripts/templates.isc of the source tree) and a texture manager
    // stand-in, for locations whose entities load textures and instances of the model manager;
    // made once, later calls give the same stand-in.
    texture_stub_c *use_game_templates_and_textures()
    {
        if (m_texture_stub)
            return m_texture_stub;
        std::filesystem::create_directories(m_dir / "data" / "scripts");
        std::filesystem::copy_file(std::filesystem::path(ENGINE_SOURCE_DIR) / "data" / "scripts" / "templates.isc",
                                   m_dir / "data" / "scripts" / "templates.isc",
                                   std::filesystem::copy_options::overwrite_existing);
        // The path is relative to the data directory set in SetUp.
        scripts->execute_script("scripts/templates.isc", nullptr, 1);
        return m_texture_stub = new texture_stub_c(root);
    }
    location_c *make_location(const std::string &text, std::vector<location_player> players = {})
    {
        // Every call writes the same "test" script, replacing the one before, and location then
        // points at the newest location.
        write_location("test", text);
        location = new location_c(root, "test", players);
        return location;
    }
    // The program's demo location, its players three "player" figures with part "cap".
    location_c *load_demo()
    {
        std::ifstream demo(std::string(ENGINE_SOURCE_DIR) + "/data/locations/demo.isc", std::ios::binary);
        // EXPECT, not ASSERT: a missing file only marks the test failed, and an empty script is
        // written.
        EXPECT_TRUE(demo) << "the demo location script";
        std::stringstream text;
        text << demo.rdbuf();
        write_location("demo", text.str());
        use_game_templates_and_textures();
        figures("player");
        figures("models/studio");
        new sound_manager_stand_in_c(root);
        // Three copies of the same player, each a "player" model with part "cap".
        const std::vector<location_player> players(3, make_location_player("player", "cap"));
        location = new location_c(root, "demo", players);
        return location;
    }
    template <class T = location_entity_c> T *entity(const char *id)
    {
        location_entity_c *found = nullptr;
        // The location fills found through the pointer argument; it stays null when no entity has
        // that id.
        location->message(MSG_VAR(location_get_ent), 0, nullptr, MSG_ARG((void *)&found), MSG_ARG(id), MSG_ARGS_END);
        // dynamic_cast also gives null when the entity is not a T.
        return dynamic_cast<T *>(found);
    }
    // Goes from the entity's model to its resource; the result is null when that resource is not a
    // figure_c.
    figure_c *figure(const char *id) { return dynamic_cast<figure_c *>(entity<location_model_c>(id)->model()->resource()); }
    void tick(float time, float frame_time = 0.04f)
    {
        // Sends the time and the frame length, 0.04 by default, to root in one tick message.
        root->message(MSG_VAR(tick), 0, nullptr, MSG_ARG(time), MSG_ARG(frame_time), MSG_ARGS_END);
    }

    std::filesystem::path m_dir, m_old_dir;
    std::unique_ptr<scripts_c> scripts;
    feedback_recorder_c *recorder = nullptr;
    location_c *location = nullptr;
    texture_stub_c *m_texture_stub = nullptr;
};

// Attribute blocks of script entities, so that the tests show only what they are about.
inline std::string model_block(const std::string &id, const std::string &extra, const char *name = "figure",
                               const char *position = "[0 0 0]")
{
    // E.g. model_block("a", "") yields one "create model { ... };" line with id "a", model
    // "figure" at [0 0 0]; extra lands just before the closing brace.
    return "create model { string id = \"" + id + "\"; vec3 position = " + position +
           "; vec3 angles = [0 0 0]; string model_name = \"" + name +
           "\"; int accept_shadows = 0; float shadow_size = 0; int visible = 1; int lighting = 1; " + extra + " };\n";
}
