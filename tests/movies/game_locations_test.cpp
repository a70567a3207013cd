// The game's own locations (data/locations of the program, with the parts the generators add
// to the demo data), loaded through the movie loader the way the game loads them: every entity
// the game activates by name is there, and the steps it plays in a sequence come to an end;
// the set-up location as well.
#include "movie_fixture.h"

#include "scenes/camera.h"
#include "scenes/loctn_light.h"
#include "scenes/particles.h"
#include "services/srvc_d3d.h"
#include "services/manager_sound_files.h"
#include "tools/locationgen/studio_seats.h"
#include "tools/soundgen/cues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

namespace fs = std::filesystem;

// The sound manager's side: a sound as long as its cue (tools/soundgen/cues.h), music or not as
// its description in data/sounds says; it plays from sound_play until it ends (never, when
// looped), sound_stop or its release. Music that starts while other music plays is noted.
class cue_sound_c : public abstract_c
{
public:
    cue_sound_c(abstract_c *parent, std::string name, const float &now, std::vector<std::string> &overlaps,
                std::vector<std::string> &started)
        : abstract_c(parent), m_name(std::move(name)), m_now(now), m_overlaps(overlaps), m_started(started)
    {
        const sound_descr d = load_sound_descr(m_name.c_str());
        m_music = (d.flags & SOUND_MUSIC) != 0;
        m_looped = (d.flags & SOUND_LOOPED) != 0;
        for (const soundgen::cue &c : soundgen::demo_cues())
            if (m_name == std::string("sounds/") + c.name)
                m_seconds = (float)c.seconds;
    }
    bool music_playing() const { return m_music && m_start >= 0.0f && (m_looped || m_now < m_start + m_seconds); }
    int handle_message(const msg_c *message, abstract_c *) override
    {
        if (*message == MSG_VAR(sound_play)) {
            if (m_music) {
                // Music that starts while other music plays is the fault this looks for.
                for (abstract_c *c = parent()->first_child(); c; c = c->next_sibling())
                    if (auto *other = dynamic_cast<cue_sound_c *>(c); other && other != this && other->music_playing())
                        m_overlaps.push_back(m_name + " over " + other->m_name);
                m_started.push_back(m_name);
            }
            m_start = m_now;
            return 1;
        }
        if (*message == MSG_VAR(sound_stop)) {
            m_start = -1.0f;
            return 1;
        }
        if (*message == MSG_VAR(sound_is_playing))
            return m_start >= 0.0f && (m_looped || m_now < m_start + m_seconds);
        if (*message == MSG_VAR(sound_3d_params))
            return 1;
        if (*message == MSG_VAR(mgr_release_res)) {
            m_start = -1.0f;
            shutdown_tree();
            return 1;
        }
        return 0;
    }

    std::string m_name;
    const float &m_now;
    std::vector<std::string> &m_overlaps, &m_started;
    bool m_music = false, m_looped = false;
    float m_seconds = 0.5f, m_start = -1.0f;
};

class cue_sound_manager_c : public abstract_c
{
public:
    using abstract_c::abstract_c;
    int handle_message(const msg_c *message, abstract_c *) override
    {
        if (*message == MSG_VAR(tick)) {
            now = msg_arg(0)->get_float();
            return 0;
        }
        if (*message == MSG_VAR(get_sound_mgr)) {
            *(abstract_c **)msg_arg(0)->get_ptr() = this;
            return 1;
        }
        if (*message == MSG_VAR(mgr_load_res)) {
            *(abstract_c **)msg_arg(0)->get_ptr() =
                new cue_sound_c(this, msg_arg(1)->get_const_pchar(), now, overlaps, started);
            return 1;
        }
        return 0;
    }
    // The names of the music cues that play now.
    std::vector<std::string> music() const
    {
        std::vector<std::string> out;
        for (abstract_c *c = first_child(); c; c = c->next_sibling())
            if (auto *sound = dynamic_cast<cue_sound_c *>(c); sound && sound->alive() && sound->music_playing())
                out.push_back(sound->m_name);
        return out;
    }
    float now = 0.0f;
    std::vector<std::string> overlaps, started;
};

// The clock's side: entities of a location loaded between ticks count from the last tick.
class clock_stand_in_c : public abstract_c
{
public:
    using abstract_c::abstract_c;
    int handle_message(const msg_c *message, abstract_c *) override
    {
        if (!(*message == MSG_VAR(get_common_time)))
            return 0;
        *(double *)msg_arg(0)->get_ptr() = journal().now;
        return 1;
    }
};

class game_locations : public movie_fixture
{
protected:
    void SetUp() override
    {
        movie_fixture::SetUp();
        const fs::path target = m_dir / "data" / "locations";
        fs::create_directories(target);
        fs::copy(fs::path(ENGINE_SOURCE_DIR) / "data" / "locations", target,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The seats and the choosers' views as tools/locationgen made them for the demo data
        // (the choosers' views take a search of some seconds, too long to repeat for each test).
        fs::create_directories(target / "studio");
        fs::copy(fs::path(ENGINE_BINARY_DIR) / "demo" / "data" / "locations" / "studio", target / "studio",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        use_game_templates_and_textures();
        // Held, so that their data stays while locations come and go.
        for (const char *name : {"models/studio", "models/pillar", "models/lamp_green", "models/lamp_red", "models/lamp_white",
                                 "models/trap", "models/spot_beam", "models/backdrop", "models/show_screen", "models/audience",
                                 "models/light_rig"})
            held_figures(name);
        for (int i = 0; i < 24; ++i)
            held_figures(("model" + std::to_string(i)).c_str());
        fs::create_directories(m_dir / "data" / "sounds");
        fs::copy(fs::path(ENGINE_SOURCE_DIR) / "data" / "sounds", m_dir / "data" / "sounds", fs::copy_options::recursive);
        sounds_heard = new cue_sound_manager_c(root);
        new clock_stand_in_c(root);
        make_loader(8);
    }
    cue_sound_manager_c *sounds_heard = nullptr;
    using names = std::vector<std::string>;
    void start_sequence(const char *step)
    {
        send(MSG_VAR(add_to_sequence), step, 1);
        send(MSG_VAR(activate_sequence));
    }
    void reload(const msg_c &message, const char *name)
    {
        send(MSG_VAR(free_location));
        root->collect_dead_children();
        open(message, name);
    }

    // Loads a location with `message` and makes it the fixture's location.
    void open(const msg_c &message, const char *name)
    {
        send(message, value_c(name, value_c::STRING));
        location = loader->location();
        ASSERT_NE(nullptr, location) << name;
    }
    // The ids of the list that the location has no entity for.
    std::vector<std::string> missing(const std::vector<std::string> &ids)
    {
        std::vector<std::string> out;
        for (const std::string &id : ids)
            if (!entity(id.c_str()))
                out.push_back(id);
        return out;
    }
    static std::vector<std::string> numbered(const char *format, int first, int last)
    {
        std::vector<std::string> out;
        for (int i = first; i <= last; ++i) {
            char id[64];
            std::snprintf(id, sizeof id, format, i);
            out.push_back(id);
        }
        return out;
    }
    // Whether the model entity was last shown (or hidden).
    bool shown(const char *id)
    {
        std::string last;
        for (const std::string &entry : figure(id)->journal)
            if (entry.rfind("show:", 0) == 0)
                last = entry;
        return last == "show:1";
    }
    // Plays one step as the game queues it; true when the sequence ended within `seconds`.
    bool play(const char *step, int value, float seconds)
    {
        const int before = game->finished;
        send(MSG_VAR(add_to_sequence), step, value);
        send(MSG_VAR(activate_sequence));
        run(seconds);
        return game->finished == before + 1 && !loader->running();
    }
};

TEST_F(game_locations, menu_space_flies_the_camera_in_at_its_start)
{
    // The main menu: no game, so no players.
    open(MSG_VAR(load_location), "menu_space");
    EXPECT_EQ(std::vector<std::string>{}, missing({"start_relay", "camera"}));
    const vec3 start = entity<locator_c>("camera")->get_placement().position;

    // The start also starts the theme through a relay, which reports no end: the menu's step
    // stays open, the flight ends.
    game->watched_id = "start_flight";
    play("start_relay", 1, 8.0f);
    EXPECT_NE(std::string::npos, journal().take().find("start_flight:finish"));
    const vec3 end = entity<locator_c>("camera")->get_placement().position;
    EXPECT_GT((end - start).length(), 20.0f) << "the camera flew in";
    EXPECT_LT(end.length(), 16.0f) << "and stands near the studio";
}

// The ids the game activates in a round location showing `shown` players, by model number.
std::vector<std::string> round_ids(int shown, bool final_round)
{
    std::vector<std::string> ids = {final_round ? "path_mover0" : "start_relay", "picker"};
    if (!final_round)
        ids.push_back("cue_vote"); // a vote may follow any round
    for (int m = 0; m < shown; ++m)
        for (const char *format : {"player%d", "pillar%d_slideout_go", "lamp_green%d_relay", "lamp_red%d_relay", "revealer%d",
                                   "cam_player%d", "accel_mover%d_y", "gest_press_player%d", "gest_correct_player%d",
                                   "gest_incorrect_player%d"}) {
            char id[64];
            std::snprintf(id, sizeof id, format, m);
            ids.push_back(id);
        }
    return ids;
}

// The camera moves a question of round `round` queues for the player with model number m: from
// his own PC, or from another (the final asks with interp_mover, every other round, the
// super-final too, with path_mover).
std::vector<std::string> camera_steps(int m, int round)
{
    char own[32], other[32];
    std::snprintf(own, sizeof own, "accel_mover%d_y", m);
    if (round == 7)
        std::snprintf(other, sizeof other, "interp_mover%d", m % 7);
    else
        std::snprintf(other, sizeof other, "path_mover%d", (m + 7) % 8 + 1);
    return {own, other};
}

TEST_F(game_locations, every_studio_has_what_the_game_activates_and_its_camera_moves_end)
{
    // Each round's studio with the players the round plan leaves in the game; the final studio
    // with those in the game first and those who left after them (two finalists, or three in
    // the super-final).
    const struct {
        const char *name;
        int round;
        int in_game;
    } cases[] = {{"studio", 1, 8},  {"studio2", 2, 7}, {"studio3", 3, 6},      {"studio4", 4, 5},
                 {"studio5", 5, 4}, {"studio6", 6, 3}, {"final_studio", 7, 2}, {"final_studio", 8, 3}};
    for (const auto &c : cases) {
        const bool final_round = c.round >= 7;
        SCOPED_TRACE("round " + std::to_string(c.round) + " in " + c.name);
        game->seats.clear();
        for (int slot = 0; slot < 8; ++slot)
            game->seats.push_back({7 - slot, slot < c.in_game});
        send(MSG_VAR(free_location));
        root->collect_dead_children();
        open(final_round ? MSG_VAR(load_final_location) : MSG_VAR(load_location), c.name);
        const int shown = final_round ? 8 : c.in_game;
        ASSERT_EQ((size_t)shown, loader->selected_models().size());
        EXPECT_EQ(std::vector<std::string>{}, missing(round_ids(shown, final_round)));
        // A question's camera move ends, or the question behind it would never come.
        for (int m = 0; m < c.in_game; ++m)
            for (const std::string &step : camera_steps(m, c.round))
                EXPECT_TRUE(play(step.c_str(), 1, 4.0f)) << step;
    }
}

TEST_F(game_locations, the_studio_lights_the_answer_lamps_lets_a_pillar_slide_out_and_introduces_the_round)
{
    for (int slot = 0; slot < 8; ++slot)
        game->seats.push_back({slot, true});
    open(MSG_VAR(load_location), "studio");
    const vec3 hall_camera = entity<locator_c>("camera")->get_placement().position;
    EXPECT_FALSE(shown("lamp_green3"));
    EXPECT_FALSE(shown("lamp_red3"));

    send(MSG_VAR(activate), "lamp_green3_relay", 1);
    run(0.5f);
    EXPECT_TRUE(shown("lamp_green3"));
    EXPECT_FALSE(shown("lamp_green2")) << "only the answerer's lamp";
    send(MSG_VAR(activate), "lamp_red3_relay", 1);
    run(0.5f);
    EXPECT_TRUE(shown("lamp_red3"));
    EXPECT_FALSE(shown("lamp_green3")) << "one lamp at a time";
    run(3.0f);
    EXPECT_FALSE(shown("lamp_red3")) << "the lamp goes out by itself";

    // A dark lamp stays dark, never shown nor faded, while the other colour lights: not when it
    // was never lit, not when it went out by itself, not when the other put it out before its
    // own going-out was due.
    const struct
    {
        int seat;
        const char *before;
        float gap;
    } lit_before[] = {{1, nullptr, 0}, {2, "green", 3.0f}, {4, "green", 0.5f}, {6, "red", 0.5f}};
    for (const auto &c : lit_before) {
        const std::string n = std::to_string(c.seat);
        const std::string after = c.before && std::string(c.before) == "green" ? "red" : "green";
        const std::string dark = "lamp_" + std::string(c.before ? c.before : "red") + n;
        SCOPED_TRACE(dark + " then lamp_" + after + n);
        if (c.before) {
            send(MSG_VAR(activate), ("lamp_" + std::string(c.before) + n + "_relay").c_str(), 1);
            run(c.gap);
        }
        figure(dark.c_str())->journal.clear();
        send(MSG_VAR(activate), ("lamp_" + after + n + "_relay").c_str(), 1);
        run(0.1f);
        EXPECT_TRUE(shown(("lamp_" + after + n).c_str()));
        run(3.0f);
        for (const std::string &entry : figure(dark.c_str())->journal)
            EXPECT_TRUE(entry == "show:0" || entry == "alpha:0") << entry;
        EXPECT_FALSE(shown(dark.c_str()));
    }

    send(MSG_VAR(activate), "pillar5_slideout_go", 1);
    run(3.5f);
    EXPECT_LT(entity<locator_c>("pillar5")->get_placement().position.z, -3.0f);
    EXPECT_LT(entity<locator_c>("player5")->get_placement().position.z, -2.0f) << "the figure goes down with its pillar";
    EXPECT_EQ(0.0f, entity<locator_c>("pillar4")->get_placement().position.z);

    // The camera turned to the one who left.
    const vec3 seat5 = entity<locator_c>("pillar5")->get_placement().position;
    const vec3 seen = entity<locator_c>("camera")->get_placement().position;
    EXPECT_LT(std::hypot(seen.x - seat5.x, seen.y - seat5.y), 5.0f) << "across the circle from him";
    // The exit ends within the 8 seconds before the game's next round.
    run(4.5f);

    // The introduction: the wide shot, an orbit of the circle, and back to the wide shot (where
    // the hall's camera stands at first) within the 20 seconds before the round's first question.
    const vec3 home = hall_camera;
    game->watched_id = "intro_flight";
    send(MSG_VAR(activate), "start_relay", 1);
    run(8.0f);
    EXPECT_GT((entity<locator_c>("camera")->get_placement().position - home).length(), 5.0f) << "the orbit";
    run(11.5f);
    EXPECT_LT((entity<locator_c>("camera")->get_placement().position - home).length(), 0.01f);
    const std::string reports = journal().take();

    // The picker names the model number under the cursor: from the wide shot the figure
    // nearest to the camera, seat 4's, is a little below the middle of the screen.
    run(0.1f);
    root->message(MSG_VAR(render), 0, nullptr, MSG_ARGS_END);
    d3d->end_scene();
    recorder->take();
    send(MSG_VAR(activate), "picker", (512 << 16) | 470);
    EXPECT_EQ("picker||4", recorder->take());
    send(MSG_VAR(activate), "picker", (512 << 16) | 20);
    EXPECT_EQ("picker||-1", recorder->take()) << "the sky above them";
    EXPECT_NE(std::string::npos, reports.find("intro_flight:finish")) << reports;
}

TEST_F(game_locations, the_setup_location_shows_only_the_chosen_portrait_and_turns_the_camera_to_it)
{
    // Every portrait's model, as the game lists them.
    loader->shutdown_tree();
    make_loader(24);
    open(MSG_VAR(load_command_location), "player_3");
    std::vector<std::string> ids = {"sound_menu", "round_players"};
    for (const char *format : {"player%d", "revealer%d", "cam_player%d"})
        for (const std::string &id : numbered(format, 0, 23))
            ids.push_back(id);
    EXPECT_EQ(std::vector<std::string>{}, missing(ids));

    // The set-up screen's refresh for portrait 17: every revealer off, the portrait's on, then
    // the camera.
    for (const std::string &id : numbered("revealer%d", 0, 23))
        send(MSG_VAR(activate), id.c_str(), 0);
    send(MSG_VAR(activate), "revealer17", 1);
    send(MSG_VAR(activate), "round_players", 1);
    send(MSG_VAR(activate), "cam_player17", 1);
    run(1.5f);
    std::vector<std::string> visible;
    for (const std::string &id : numbered("player%d", 0, 23))
        if (shown(id.c_str()))
            visible.push_back(id);
    EXPECT_EQ(std::vector<std::string>{"player17"}, visible);
    // The whole figure in view: its feet and the top of its head within the camera's view.
    auto *camera = entity<camera_c>("camera");
    const placement &view = camera->get_placement();
    const vec3 feet = entity<locator_c>("player17")->get_placement().position;
    const float half = camera->fov() * 0.5f * 0.5f * ENGINE_PI / 180.0f;
    for (const float height : {0.0f, 2.3f}) {
        const vec3 d = feet + vec3{0, 0, height} - view.position;
        const float up = std::atan2(d.z, std::hypot(d.x, d.y)) - view.angles.x;
        EXPECT_LT(std::fabs(up), half) << "height " << height;
    }
}

// A figure stands on the top of its podium, turned as it is.
std::string standing_apart(location_entity_c *figure, location_entity_c *podium)
{
    const placement &f = dynamic_cast<locator_c *>(figure)->get_placement();
    const placement &p = dynamic_cast<locator_c *>(podium)->get_placement();
    const vec3 d = f.position - p.position - vec3{0, 0, locationgen::PODIUM_TOP};
    if (d.length() > 0.01f || std::fabs(f.angles.y - p.angles.y) > 0.01f)
        return figure->id() + std::string(" apart from its podium");
    return "";
}

// The distance from p to the figure standing at `feet`, taken as its upright axis up to the top
// of its head; within FIGURE_REACH of that axis the camera would be inside or at the figure.
constexpr float FIGURE_HEIGHT = 2.3f, FIGURE_REACH = 0.3f + 0.5f;
float distance_to_figure(const vec3 &p, const vec3 &feet)
{
    const float z = std::clamp(p.z, feet.z, feet.z + FIGURE_HEIGHT);
    return (p - vec3{feet.x, feet.y, z}).length();
}

TEST_F(game_locations, every_figure_stands_on_its_podium_and_no_camera_move_comes_near_a_figure)
{
    const struct {
        const char *name;
        int shown;
        bool final_round;
    } cases[] = {{"studio", 8, false},  {"studio2", 7, false}, {"studio3", 6, false},     {"studio4", 5, false},
                 {"studio5", 4, false}, {"studio6", 3, false}, {"final_studio", 8, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        game->seats.clear();
        for (int slot = 0; slot < 8; ++slot)
            game->seats.push_back({slot, slot < (c.final_round ? 2 : c.shown)});
        send(MSG_VAR(free_location));
        root->collect_dead_children();
        open(c.final_round ? MSG_VAR(load_final_location) : MSG_VAR(load_location), c.name);
        std::vector<vec3> feet;
        for (int i = 0; i < c.shown; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_EQ("", standing_apart(entity(("player" + n).c_str()), entity(("pillar" + n).c_str())));
            feet.push_back(entity<locator_c>(("player" + n).c_str())->get_placement().position);
        }
        // Every camera move of the location, flown: each starts with a cut to its first view, so
        // where the camera was before does not matter.
        std::vector<std::string> moves = {"intro_flight"};
        for (int i = 0; i < c.shown; ++i) {
            moves.push_back("path_mover" + std::to_string((i + 7) % 8 + 1));
            moves.push_back("accel_mover" + std::to_string(i) + "_y");
            if (i < 7)
                moves.push_back("interp_mover" + std::to_string(i));
            // The winner's push-in, on the final's finalists; the views of one who leaves a round.
            if (c.final_round && i < 2)
                moves.push_back("winner_push" + std::to_string(i));
            if (!c.final_round) {
                moves.push_back("leave_view" + std::to_string(i));
                moves.push_back("stay_view" + std::to_string(i));
            }
        }
        auto *camera = entity<locator_c>("camera");
        float worst = 1e9f;
        std::string where;
        for (const std::string &move : moves) {
            send(MSG_VAR(add_to_sequence), move.c_str(), 1);
            send(MSG_VAR(activate_sequence));
            for (int step = 0; step < 1500 && (step == 0 || loader->running()); ++step) {
                run(0.02f);
                const vec3 at = camera->get_placement().position;
                for (size_t k = 0; k < feet.size(); ++k)
                    if (const float d = distance_to_figure(at, feet[k]); d < worst) {
                        worst = d;
                        where = move + " near player" + std::to_string(k);
                    }
            }
        }
        EXPECT_GE(worst, FIGURE_REACH) << where;
        for (int i = 0; i < c.shown; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_EQ("", standing_apart(entity(("player" + n).c_str()), entity(("pillar" + n).c_str())))
                << "after the camera moves";
        }
    }
}

// The angle between the camera's view and the direction from it to p.
float off_view(const placement &camera, const vec3 &p)
{
    const vec3 d = p - camera.position;
    const float pitch = camera.angles.x, yaw = camera.angles.y;
    const vec3 ahead{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
    return std::acos(std::clamp(dot(ahead, d) / d.length(), -1.0f, 1.0f));
}

// At 50, 9 and 5 frames a second (the slowest the game keeps its moments' times at): the trap
// closes over his head within a beat of its going under, and the camera cuts to those who stay
// within a beat of the trap's closing, whatever the frame rate; and so when the frame after
// the go is a long one, as a starved machine's screen change makes it, which starts the sink
// late.
TEST_F(game_locations, a_player_sinks_with_his_whole_podium_through_a_trap_watched_and_then_the_camera_turns_to_those_who_stay)
{
    constexpr float HEAD = 2.3f, DEGREE = ENGINE_PI / 180.0f, BEAT = 0.5f;
    for (int slot = 0; slot < 8; ++slot)
        game->seats.push_back({slot, true});
    const struct {
        float frame, first;
    } rates[] = {{0.02f, 0.02f}, {0.11f, 0.11f}, {0.2f, 0.2f}, {0.2f, 2.0f}};
    for (const auto [frame, first] : rates) {
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s, the first after the go " + std::to_string(first) + " s");
        if (location)
            reload(MSG_VAR(load_location), "studio");
        else
            open(MSG_VAR(load_location), "studio");
        ASSERT_EQ(std::vector<std::string>{}, missing({"trap5"})) << "the trap that opens under his podium";
        EXPECT_FALSE(shown("trap5")) << "closed until he leaves";
        const vec3 seat = entity<locator_c>("pillar5")->get_placement().position;
        for (const char *id : {"pillar5", "player5", "lamp_white5", "lamp_green5", "lamp_red5", "trap5"})
            figure(id)->journal.clear();

        send(MSG_VAR(activate), "pillar5_slideout_go", 1);
        auto z = [&](const char *id) { return entity<locator_c>(id)->get_placement().position.z; };
        // Sampled frame by frame through the 8 seconds before the game goes on to the next round.
        float sink_start = -1.0f, head_under = -1.0f, trap_open = -1.0f, trap_closed = -1.0f, cut = -1.0f, on_empty_floor = 0.0f;
        float watched_from = -1.0f, watched_until = -1.0f, turned_early = -1.0f;
        std::string apart;
        for (float t = first, step = first; t < 8.0f; step = frame, t += frame) {
            run(step, step);
            const float podium = z("pillar5");
            if (sink_start < 0.0f && podium < 0.0f)
                sink_start = t;
            if (apart.empty())
                apart = standing_apart(entity("player5"), entity("pillar5"));
            for (const char *lamp : {"lamp_white5", "lamp_green5", "lamp_red5"})
                if (apart.empty() && std::fabs(z(lamp) - podium) > 0.001f)
                    apart = std::string(lamp) + " apart from its podium at " + std::to_string(t);
            const float head = z("player5") + HEAD;
            if (head_under < 0.0f && head < 0.0f)
                head_under = t;
            if (shown("trap5") && trap_open < 0.0f)
                trap_open = t;
            if (!shown("trap5") && trap_open >= 0.0f && trap_closed < 0.0f)
                trap_closed = t;
            // The camera on him: his head and the trap in view while he goes down.
            const placement &camera = entity<locator_c>("camera")->get_placement();
            const bool on_him = off_view(camera, seat) < 30.0f * DEGREE &&
                                (head < 0.0f || off_view(camera, seat + vec3{0, 0, head}) < 30.0f * DEGREE);
            if (sink_start >= 0.0f && head_under < 0.0f) {
                if (on_him && watched_from < 0.0f)
                    watched_from = t;
                if (on_him)
                    watched_until = t;
            }
            // The empty place alone: none of those who stay near the middle of the picture.
            bool stayer_shown = false;
            for (int i = 0; i < 8; ++i) {
                const vec3 chest = entity<locator_c>(("player" + std::to_string(i)).c_str())->get_placement().position +
                                   vec3{0, 0, 1.5f};
                stayer_shown = stayer_shown || (i != 5 && off_view(camera, chest) < 20.0f * DEGREE);
            }
            if (head_under < 0.0f && stayer_shown && turned_early < 0.0f)
                turned_early = t;
            if (head_under >= 0.0f && off_view(camera, seat) < 30.0f * DEGREE && !stayer_shown)
                on_empty_floor += frame;
            else if (head_under >= 0.0f && cut < 0.0f)
                cut = t;
        }
        EXPECT_EQ("", apart) << "figure, podium and its lamp panels go down together";
        ASSERT_GE(sink_start, 0.0f) << "the podium sinks";
        ASSERT_GE(head_under, 0.0f) << "until the figure's head is below the floor";
        EXPECT_LT(head_under, 5.0f);
        EXPECT_LT(z("pillar5") + locationgen::PODIUM_TOP + HEAD, 0.0f) << "and stays there";
        EXPECT_GE(trap_open, 0.0f);
        EXPECT_LE(trap_open, sink_start) << "the trap opens before the podium goes down into it";
        EXPECT_GT(trap_closed, head_under) << "and closes over his head";
        EXPECT_LE(trap_closed, head_under + BEAT + frame) << "as soon as it is under";
        EXPECT_LE(watched_from, sink_start + frame + 0.05f) << "the camera is on him as he starts down";
        EXPECT_GE(watched_until, head_under - frame - 0.05f) << "and follows him until he is gone";
        EXPECT_LT(turned_early, 0.0f) << "the camera turned to those who stay while his head was above the floor";
        ASSERT_GE(cut, 0.0f) << "then it leaves the empty place";
        EXPECT_GE(cut, trap_closed) << "once the trap has closed";
        EXPECT_LE(cut, trap_closed + BEAT + frame) << "and within a beat of it";
        EXPECT_LE(on_empty_floor, 2.0f * BEAT + 2.0f * frame) << "the empty place holds the picture so long";
        // At the end it looks at those who stay: a staying figure near the middle of the view.
        const placement &camera = entity<locator_c>("camera")->get_placement();
        float nearest = 1e9f;
        for (int i = 0; i < 8; ++i)
            if (i != 5)
                nearest = std::min(nearest, off_view(camera, entity<locator_c>(("player" + std::to_string(i)).c_str())
                                                                   ->get_placement()
                                                                   .position +
                                                               vec3{0, 0, 1.5f}));
        EXPECT_LT(nearest, 20.0f * DEGREE);
        // The podium is drawn opaque throughout, never faded or hidden.
        for (const char *id : {"pillar5", "player5"})
            for (const std::string &entry : figure(id)->journal)
                EXPECT_TRUE(entry.rfind("alpha:", 0) != 0 && entry != "show:0") << id << " " << entry;
    }
}

// ---- the shots as a player sees them ----

// What the camera shows: where a point lands in the user interface's 1024 x 768 space, the
// window 4:3 (the engine's fov is twice the vertical angle), and how deep before the camera.
struct spot {
    float x, y, depth;
};
struct picture_box {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f, depth = 1e9f;
    bool behind = false;
    bool overlaps(const picture_box &o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    bool inside(float l, float t, float r, float b) const { return !behind && left >= l && top >= t && right <= r && bottom <= b; }
    bool outside_frame() const { return behind || right < 0 || left > 1024 || bottom < 0 || top > 768; }
};
spot project(const placement &view, float fov, const vec3 &p)
{
    vec3 left, up, forward;
    angles_to_axes(view.angles, vec3_one, left, up, forward);
    const vec3 d = p - view.position;
    const float depth = dot(d, forward);
    const float tan_high = std::tan(fov * 0.25f * ENGINE_PI / 180.0f), tan_wide = tan_high * 4.0f / 3.0f;
    return {512.0f * (1.0f + dot(d, left) / (depth * tan_wide)), 384.0f * (1.0f - dot(d, up) / (depth * tan_high)), depth};
}
// The upright slab `half` wide each side of `base`, from z0 to z1, turned to the camera.
picture_box slab(const placement &view, float fov, const vec3 &base, float half, float z0, float z1)
{
    vec3 left, up, forward;
    angles_to_axes(view.angles, vec3_one, left, up, forward);
    const vec3 side = vec3{left.x, left.y, 0.0f} * (half / std::max(1e-6f, std::hypot(left.x, left.y)));
    picture_box b;
    for (const float s : {-1.0f, 1.0f})
        for (const float z : {z0, z1}) {
            const spot p = project(view, fov, vec3{base.x, base.y, z} + side * s);
            if (p.depth < 0.05f) {
                b.behind = true;
                continue;
            }
            b.left = std::min(b.left, p.x);
            b.right = std::max(b.right, p.x);
            b.top = std::min(b.top, p.y);
            b.bottom = std::max(b.bottom, p.y);
            b.depth = std::min(b.depth, p.depth);
        }
    return b;
}
// A figure standing at `feet`: its body up to the top of its head, its head, the lectern in
// front of it (towards the circle's centre), chest high.
picture_box figure_body(const placement &view, float fov, const vec3 &feet)
{
    return slab(view, fov, feet, 0.3f, feet.z, feet.z + FIGURE_HEIGHT);
}
picture_box figure_head(const placement &view, float fov, const vec3 &feet)
{
    return slab(view, fov, feet, 0.15f, feet.z + FIGURE_HEIGHT - 0.3f, feet.z + FIGURE_HEIGHT);
}
picture_box lectern(const placement &view, float fov, const vec3 &feet)
{
    const vec3 centre_ward = vec3{-feet.x, -feet.y, 0.0f} * (0.8f / std::hypot(feet.x, feet.y));
    return slab(view, fov, vec3{feet.x, feet.y, 0.0f} + centre_ward, 0.45f, 0.0f, 1.95f);
}
// The chooser seen over his shoulder: his head and his shoulders under it.
picture_box head_and_shoulders(const placement &view, float fov, const vec3 &feet)
{
    return slab(view, fov, feet, 0.3f, feet.z + 1.6f, feet.z + FIGURE_HEIGHT);
}
// What of a figure stands above its lectern's top: chest, shoulders and head.
picture_box upper_body(const placement &view, float fov, const vec3 &feet)
{
    return slab(view, fov, feet, 0.3f, 1.95f, feet.z + FIGURE_HEIGHT);
}
// The show's name on the big screen of a location whose screen model stands, unturned, at
// `screen`.
picture_box show_name(const placement &view, float fov, const vec3 &screen)
{
    picture_box name;
    for (const float y : {-locationgen::SHOW_NAME_HALF_WIDTH, locationgen::SHOW_NAME_HALF_WIDTH})
        for (const float z : {locationgen::SHOW_NAME_BOTTOM, locationgen::SHOW_NAME_TOP}) {
            const spot p = project(view, fov, screen + vec3{locationgen::SHOW_NAME_X, y, z});
            name.behind = name.behind || p.depth < 0.05f;
            name.left = std::min(name.left, p.x), name.right = std::max(name.right, p.x);
            name.top = std::min(name.top, p.y), name.bottom = std::max(name.bottom, p.y);
        }
    return name;
}
bool clear_of(const picture_box &b, const std::vector<locationgen::screen_panel> &panels, std::string &which)
{
    for (const locationgen::screen_panel &p : panels) {
        picture_box panel;
        panel.left = p.left, panel.top = p.top, panel.right = p.left + p.width, panel.bottom = p.top + p.height;
        if (b.overlaps(panel)) {
            which = std::string(p.screen) + "'s " + p.what;
            return false;
        }
    }
    return true;
}

// Whether the light rig over the stage (an octagon of trusses 6.9 to 7.5 from the centre, 8
// high, its lamp cans hanging to 7.3) stands between the two points.
bool behind_the_rig(const vec3 &from, const vec3 &to)
{
    for (int k = 1; k < 100; ++k) {
        const vec3 p = from + (to - from) * (float(k) / 100.0f);
        const float r = std::hypot(p.x, p.y);
        if (p.z > 7.3f && p.z < 8.15f && r > 6.9f && r < 7.8f)
            return true;
    }
    return false;
}

// The rig's lowest point: the bottom of the cans under its trusses.
constexpr float RIG_BOTTOM = 7.3f;
// Whether any of the light rig shows in the picture: its eight trusses (the octagon's corners
// 7.5 from the centre, 8 high, 0.3 thick) and the cans under them, each side taken along its
// length from the cans' bottom to the truss's top.
bool rig_in_picture(const placement &view, float fov)
{
    const float corner = 7.5f, eighth = ENGINE_PI / 8.0f, half_side = corner * std::sin(eighth) + 0.3f;
    for (int side = 0; side < 8; ++side) {
        const float turn = (2.0f * float(side) + 1.0f) * eighth;
        const vec3 middle{corner * std::cos(eighth) * std::cos(turn), corner * std::cos(eighth) * std::sin(turn), 0.0f};
        const vec3 along{-std::sin(turn), std::cos(turn), 0.0f};
        for (int k = -10; k <= 10; ++k)
            for (const float z : {RIG_BOTTOM, 8.15f}) {
                const spot p = project(view, fov, middle + along * (half_side * float(k) / 10.0f) + vec3{0.0f, 0.0f, z});
                if (p.depth > 0.05f && p.x >= 0.0f && p.x <= 1024.0f && p.y >= 0.0f && p.y <= 768.0f)
                    return true;
            }
    }
    return false;
}

class studio_shots : public game_locations
{
protected:
    void load(const char *name, int in_game, bool final_round)
    {
        game->seats.clear();
        for (int slot = 0; slot < 8; ++slot)
            game->seats.push_back({slot, slot < in_game});
        send(MSG_VAR(free_location));
        root->collect_dead_children();
        open(final_round ? MSG_VAR(load_final_location) : MSG_VAR(load_location), name);
        feet.clear();
        for (int i = 0; i < (final_round ? 8 : in_game); ++i)
            feet.push_back(entity<locator_c>(("player" + std::to_string(i)).c_str())->get_placement().position);
    }
    // Plays the camera move to its end.
    void fly(const std::string &move)
    {
        ASSERT_TRUE(play(move.c_str(), 1, 12.0f)) << move;
        view = entity<camera_c>("camera")->get_placement();
        fov = entity<camera_c>("camera")->fov();
    }
    // Starts the camera move and keeps its first view (the sequence opens with a pause of 0.1 s).
    void first_view(const std::string &move)
    {
        send(MSG_VAR(add_to_sequence), move.c_str(), 1);
        send(MSG_VAR(activate_sequence));
        run(0.14f);
        view = entity<camera_c>("camera")->get_placement();
        fov = entity<camera_c>("camera")->fov();
        for (int step = 0; step < 600 && loader->running(); ++step)
            run(0.02f);
    }
    // Plays the camera move and hands `frame` the time of every frame from its cut (the
    // sequence opens with a pause of 0.1 s) until it has ended.
    template <class F> void follow(const std::string &move, F frame)
    {
        send(MSG_VAR(add_to_sequence), move.c_str(), 1);
        send(MSG_VAR(activate_sequence));
        run(0.12f);
        float t = 0.12f;
        for (int step = 0; step < 600; ++step) {
            run(0.02f);
            t += 0.02f;
            view = entity<camera_c>("camera")->get_placement();
            fov = entity<camera_c>("camera")->fov();
            frame(t);
            if (!loader->running())
                return;
        }
        ADD_FAILURE() << move << " does not end";
    }
    // Whether another figure or (`lecterns`) his lectern nearer the camera than `of` overlaps it
    // (but those of `gone`).
    bool nearer_over(size_t k, const picture_box &of, bool lecterns)
    {
        for (size_t o = 0; o < feet.size(); ++o)
            if (o != k && int(o) != gone)
                for (const picture_box &b : {figure_body(view, fov, feet[o]), lectern(view, fov, feet[o])}) {
                    if ((b.behind || b.depth < of.depth) && b.overlaps(of))
                        return true;
                    if (!lecterns)
                        break;
                }
        return false;
    }
    // Whether the head of figure k is behind another figure or a lectern nearer the camera.
    bool head_hidden(size_t k) { return nearer_over(k, figure_head(view, fov, feet[k]), true); }
    // Whether figure k is not apart: the chooser (`over`, or -1) over any of him, another figure
    // nearer the camera over what of him stands above his lectern.
    bool covered(size_t k, int over)
    {
        const picture_box whole = figure_body(view, fov, feet[k]);
        if (over >= 0) {
            const picture_box chooser = figure_body(view, fov, feet[size_t(over)]);
            if ((chooser.behind || chooser.depth < whole.depth) && chooser.overlaps(whole))
                return true;
        }
        return nearer_over(k, upper_body(view, fov, feet[k]), false);
    }
    std::vector<vec3> feet;
    // The seat of one who has gone below the floor, or -1.
    int gone = -1;
    placement view;
    float fov = 90.0f;
};

TEST_F(studio_shots, whoever_chooses_is_seen_over_his_shoulder_with_every_player_he_may_point_at_whole_apart_and_clear_of_the_panels)
{
    // In every moment a chooser's view serves, every frame of his camera move, from its cut to its
    // end, through the lens that comes with it (easing in from the studio's, or his own already
    // on): the camera behind him, he the nearest figure, under the light rig; his head and
    // shoulders in the picture, clear of the panels; the others as the moment wants them. While
    // the camera moves the panels are those that stand over the studio; once it has come to him,
    // those of the moment too (the question panel, the opponent selector, the vote's card), and
    // none of the light rig in the picture.
    const struct {
        const char *name;
        int in_game;
        bool final_round;
    } cases[] = {{"studio", 8, false},  {"studio2", 7, false}, {"studio3", 6, false},     {"studio4", 5, false},
                 {"studio5", 4, false}, {"studio6", 3, false}, {"final_studio", 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.name, c.in_game, c.final_round);
        const int shown = int(feet.size());
        const std::vector<locationgen::chooser_moment> moments = locationgen::chooser_moments(shown, c.in_game);
        ASSERT_FALSE(moments.empty());
        for (int chooser = 0; chooser < c.in_game; ++chooser)
            for (const locationgen::chooser_moment &m : moments) {
                // A vote opens with its cue, which widens the camera to the lens its views are
                // made for; a question's camera move comes with its lens, the chooser's.
                const bool vote = std::string(m.panels.front().screen) == "screen_vote";
                for (const float before : {locationgen::STUDIO_FOV, m.fov}) {
                    send(MSG_VAR(activate), "round_lens", 1);
                    if (before != locationgen::STUDIO_FOV) {
                        send(MSG_VAR(activate), vote ? "vote_lens" : "chooser_lens", 1);
                        run(1.0f);
                    }
                    send(MSG_VAR(activate), vote ? "cue_vote" : "chooser_lens", 1);
                    // The first frame each fault is seen at.
                    std::map<std::string, float> faults;
                    float t = 0.0f;
                    auto fault = [&](const std::string &what) { faults.emplace(what, t); };
                    const vec3 out_of_circle = feet[chooser] * (1.0f / std::hypot(feet[chooser].x, feet[chooser].y));
                    auto check = [&](const std::vector<locationgen::screen_panel> &panels) {
                        if (dot(view.position - feet[chooser], vec3{out_of_circle.x, out_of_circle.y, 0.0f}) <= 0.0f)
                            fault("the camera not behind him");
                        for (int k = 0; k < shown; ++k)
                            if (k != chooser && distance_to_figure(view.position, feet[k]) <=
                                                    distance_to_figure(view.position, feet[chooser]))
                                fault("player" + std::to_string(k) + " nearer the camera than he");
                        if (view.position.z >= RIG_BOTTOM - 0.5f)
                            fault("the camera up at the light rig");
                        std::string panel;
                        const picture_box own = head_and_shoulders(view, fov, feet[chooser]);
                        if (!own.inside(0, 0, 1024, 768))
                            fault("his head and shoulders not in the picture");
                        if (!clear_of(own, panels, panel))
                            fault("his head and shoulders under " + panel);
                        if (m.others == locationgen::others_wanted::anywhere)
                            return;
                        for (int k = 0; k < c.in_game; ++k) {
                            if (k == chooser)
                                continue;
                            const std::string who = "player" + std::to_string(k);
                            if (!figure_body(view, fov, feet[k]).inside(0, 0, 1024, 768))
                                fault(who + " not whole in the picture");
                            if (head_hidden(size_t(k)))
                                fault(who + "'s head behind another figure or a lectern");
                            if (behind_the_rig(view.position, feet[k] + vec3{0, 0, FIGURE_HEIGHT - 0.15f}))
                                fault(who + "'s head behind the light rig");
                            if (!clear_of(figure_head(view, fov, feet[k]), panels, panel))
                                fault(who + "'s head under " + panel);
                            if (m.others != locationgen::others_wanted::whole_apart)
                                continue;
                            if (!clear_of(figure_body(view, fov, feet[k]), panels, panel))
                                fault(who + " not whole beside " + panel);
                            if (covered(size_t(k), chooser))
                                fault(who + " behind a nearer figure");
                        }
                    };
                    follow("accel_mover" + std::to_string(chooser) + "_y", [&](float time) {
                        t = time;
                        check(m.moving);
                    });
                    // Come to him: the moment's own panels, through its lens.
                    t = -1.0f;
                    EXPECT_EQ(fov, m.fov) << m.what;
                    check(m.panels);
                    if (rig_in_picture(view, fov))
                        fault("the light rig in the picture");
                    for (const auto &[what, when] : faults)
                        ADD_FAILURE() << "player" << chooser << " choosing, " << m.what << " (the lens from " << before
                                      << "): " << what << (when < 0.0f ? std::string(" once come to him")
                                                                       : " from " + std::to_string(when) + " s");
                }
            }
        if (c.final_round)
            continue;
        // A seat's leaving gives the camera its own lens back at once.
        send(MSG_VAR(activate), "vote_lens", 1);
        run(1.0f);
        send(MSG_VAR(activate), ("pillar" + std::to_string(c.in_game - 1) + "_slideout_go").c_str(), 1);
        run(0.1f);
        EXPECT_EQ(entity<camera_c>("camera")->fov(), locationgen::STUDIO_FOV);
        // Another player's view, which the others' moves are framed for, comes with the studio's
        // own lens.
        load(c.name, c.in_game, c.final_round);
        send(MSG_VAR(activate), "chooser_lens", 1);
        run(1.0f);
        send(MSG_VAR(activate), "studio_lens", 1);
        fly("path_mover1");
        EXPECT_EQ(fov, locationgen::STUDIO_FOV);
    }
}

TEST_F(studio_shots, after_a_players_exit_the_camera_shows_everyone_who_stays_whole)
{
    // In every round's studio, whichever seat leaves: every frame of the shot of those who stay
    // (the camera at the studio's lens, the one who left below the floor) shows each of them
    // whole in the picture and apart, clear of the prompt that names who left, and stands
    // clear of them.
    const std::vector<locationgen::screen_panel> prompt = locationgen::exit_panels();
    ASSERT_FALSE(prompt.empty());
    const struct {
        const char *name;
        int in_game;
    } cases[] = {{"studio", 8}, {"studio2", 7}, {"studio3", 6}, {"studio4", 5}, {"studio5", 4}, {"studio6", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.name, c.in_game, false);
        for (int leaving = 0; leaving < c.in_game; ++leaving) {
            // He is gone by the time the camera turns to those who stay.
            gone = leaving;
            send(MSG_VAR(activate), "round_lens", 1);
            std::map<std::string, float> faults;
            float t = 0.0f;
            auto fault = [&](const std::string &what) { faults.emplace(what, t); };
            follow("stay_view" + std::to_string(leaving), [&](float time) {
                t = time;
                for (int k = 0; k < c.in_game; ++k) {
                    if (k == leaving)
                        continue;
                    const std::string who = "player" + std::to_string(k);
                    std::string panel;
                    if (distance_to_figure(view.position, feet[k]) < locationgen::FIRST_VIEW_MARGIN)
                        fault("the camera at " + who);
                    if (!figure_body(view, fov, feet[k]).inside(0, 0, 1024, 768))
                        fault(who + " not whole in the picture");
                    if (!clear_of(figure_body(view, fov, feet[k]), prompt, panel))
                        fault(who + " not whole beside " + panel);
                    if (head_hidden(size_t(k)) || covered(size_t(k), -1))
                        fault(who + " behind a nearer figure or lectern");
                }
            });
            EXPECT_EQ(fov, locationgen::STUDIO_FOV);
            for (const auto &[what, when] : faults)
                ADD_FAILURE() << "player" << leaving << " gone: " << what << " from " << when << " s";
            gone = -1;
        }
    }
}

TEST_F(studio_shots, every_camera_move_opens_clear_of_the_figures)
{
    // A flight starts wide, inside the circle: no figure at the camera, none cut by the frame's
    // edge (the one it closes in on whole in the picture); every move's first view keeps
    // FIRST_VIEW_MARGIN from the figures.
    const struct {
        const char *name;
        int in_game;
        bool final_round;
    } cases[] = {{"studio", 8, false}, {"studio4", 5, false}, {"studio6", 3, false}, {"final_studio", 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.name, c.in_game, c.final_round);
        for (int i = 0; i < c.in_game; ++i) {
            std::vector<std::string> moves = {"path_mover" + std::to_string((i + 7) % 8 + 1),
                                              "accel_mover" + std::to_string(i) + "_y"};
            if (i < 7)
                moves.push_back("interp_mover" + std::to_string(i));
            if (c.final_round)
                moves.push_back("winner_push" + std::to_string(i));
            for (const std::string &move : moves) {
                SCOPED_TRACE(move);
                first_view(move);
                for (size_t k = 0; k < feet.size(); ++k)
                    EXPECT_GE(distance_to_figure(view.position, feet[k]), locationgen::FIRST_VIEW_MARGIN)
                        << "the first view at player" << k;
                if (move.rfind("path_mover", 0) != 0)
                    continue;
                EXPECT_TRUE(figure_body(view, fov, feet[i]).inside(0, 0, 1024, 768)) << "the one it flies to";
                for (size_t k = 0; k < feet.size(); ++k) {
                    if (int(k) == i)
                        continue;
                    for (const picture_box &b : {figure_body(view, fov, feet[k]), lectern(view, fov, feet[k])}) {
                        EXPECT_TRUE(b.inside(0, 0, 1024, 768) || b.outside_frame()) << "player" << k << " cut by the frame's edge";
                    }
                }
            }
        }
    }
}

// The winner's close-up with the windows over it: his face and the show's name clear of them;
// the confetti falling behind him, seen beside the windows; no spark of the studio before his
// face nor where the windows lie over the picture, through which it would show.
TEST_F(studio_shots, the_winners_close_up_keeps_his_face_and_the_shows_name_clear_of_the_windows_over_it)
{
    // The hiscore table, then the survey that follows it, over the same close-up.
    std::vector<locationgen::screen_panel> windows;
    for (const locationgen::screen_panel &p : locationgen::screen_panels())
        if (std::string(p.screen) == "screen_hiscore" || std::string(p.screen) == "screen_survey")
            windows.push_back(p);
    ASSERT_EQ(2u, windows.size());
    // Frames of 0.04 s, drawn: sparks are born and move as they are drawn.
    auto frames = [&](float seconds) {
        for (float t = 0.0f; t < seconds - 0.02f; t += 0.04f) {
            run(0.04f);
            root->message(MSG_VAR(render), 0, nullptr, MSG_ARGS_END);
            d3d->end_scene();
        }
    };
    for (int winner = 0; winner < 2; ++winner) {
        SCOPED_TRACE("player" + std::to_string(winner));
        load("final_studio", 2, true);
        // As in the game: the human's own question last, through the choosers' lens, then the
        // winner's moment, which gives the camera the lens its push-in is framed for.
        send(MSG_VAR(activate), "chooser_lens", 1);
        frames(1.0f);
        send(MSG_VAR(activate), ("pillar" + std::to_string(winner) + "_slideout_go").c_str(), 1);
        frames(6.0f);
        view = entity<camera_c>("camera")->get_placement();
        fov = entity<camera_c>("camera")->fov();
        EXPECT_EQ(fov, locationgen::STUDIO_FOV);
        std::string panel;
        const picture_box face = figure_head(view, fov, feet[winner]);
        EXPECT_TRUE(face.inside(0, 0, 1024, 768)) << "his face out of the picture";
        EXPECT_TRUE(clear_of(face, windows, panel)) << "his face under " << panel;
        const picture_box name = show_name(view, fov, entity<locator_c>("show_screen")->get_placement().position);
        EXPECT_TRUE(name.inside(0, 0, 1024, 768)) << "the show's name cropped: from (" << name.left << ", " << name.top
                                                  << ") to (" << name.right << ", " << name.bottom << ")";
        EXPECT_TRUE(clear_of(name, windows, panel)) << "the show's name under " << panel;
        for (size_t k = 0; k < feet.size(); ++k)
            EXPECT_FALSE(figure_body(view, fov, feet[k]).overlaps(name)) << "player" << k << " before the show's name";

        // Ten seconds of it, frame by frame (sparks move as they are drawn), every spark of the
        // studio with it: each a square of its size turned any way, circling its path by its
        // wobble's radius, hidden by the floor once it has gone through.
        const std::string confetti = "confetti" + std::to_string(winner);
        const float face_depth = project(view, fov, feet[winner] + vec3{0, 0, FIGURE_HEIGHT - 0.15f}).depth;
        const float tan_high = std::tan(fov * 0.25f * ENGINE_PI / 180.0f);
        std::string over;
        int most_seen = 0;
        for (int frame = 0; frame < 250 && over.empty(); ++frame) {
            frames(0.04f);
            int seen = 0;
            for (abstract_c *c = location->first_child(); c && over.empty(); c = c->next_sibling()) {
                auto *sparks = dynamic_cast<particles_c *>(c);
                const particle_instance_c *shower = sparks ? sparks->instance() : nullptr;
                if (!shower || !shower->particles())
                    continue;
                const particle_params_s &p = shower->params();
                const float reach = p.size * 0.71f + p.wobble_radius;
                for (int i = 0; i < p.count && over.empty(); ++i) {
                    const particle_s &piece = shower->particles()[i];
                    const spot at = project(view, fov, piece.position);
                    if (!(piece.flags & PARTICLE_ALIVE) || at.depth < 0.05f || piece.position.z + reach < 0.0f)
                        continue;
                    const float r = reach / (at.depth * tan_high) * 384.0f;
                    picture_box b;
                    b.left = at.x - r, b.right = at.x + r, b.top = at.y - r, b.bottom = at.y + r, b.depth = at.depth;
                    if (!clear_of(b, windows, panel))
                        over = sparks->id() + std::string(" over ") + panel;
                    else if (b.depth < face_depth + 0.15f && b.overlaps(face))
                        over = sparks->id() + std::string(" before his face");
                    else if (sparks->id() == confetti && b.overlaps(picture_box{0, 0, 1024, 768}))
                        ++seen;
                }
            }
            if (!over.empty())
                over += " " + std::to_string(frame * 0.04f) + " s after the close-up";
            most_seen = std::max(most_seen, seen);
        }
        EXPECT_EQ("", over);
        EXPECT_GE(most_seen, 20) << "pieces of confetti in the picture at once";
    }
}

// The set-up screen over its location once the camera has settled on the figure being set up
// (the screen's refresh: "round_players", then the portrait's camera): the show's name on the
// big screen whole and clear of the screen's panels, and the figure, all of it, clear of them
// and of the name.
TEST_F(game_locations, the_setup_screen_leaves_the_shows_name_and_the_figure_clear_of_its_panels)
{
    loader->shutdown_tree();
    make_loader(24);
    open(MSG_VAR(load_command_location), "player_3");
    const std::vector<locationgen::screen_panel> panels = locationgen::panels_of("screen_command");
    ASSERT_FALSE(panels.empty());
    const placement &screen = entity<locator_c>("show_screen")->get_placement();
    ASSERT_EQ(screen.angles, vec3_zero) << "the name's box is the unturned screen's";
    for (const int portrait : {0, 23}) {
        SCOPED_TRACE("portrait " + std::to_string(portrait));
        send(MSG_VAR(activate), "round_players", 1);
        send(MSG_VAR(activate), ("cam_player" + std::to_string(portrait)).c_str(), 1);
        run(1.5f);
        const placement &view = entity<camera_c>("camera")->get_placement();
        const float fov = entity<camera_c>("camera")->fov();
        std::string panel;
        const picture_box name = show_name(view, fov, screen.position);
        EXPECT_TRUE(name.inside(0, 0, 1024, 768)) << "the show's name cropped: from (" << name.left << ", " << name.top
                                                  << ") to (" << name.right << ", " << name.bottom << ")";
        EXPECT_TRUE(clear_of(name, panels, panel)) << "the show's name under " << panel;
        const vec3 feet = entity<locator_c>(("player" + std::to_string(portrait)).c_str())->get_placement().position;
        const picture_box figure = figure_body(view, fov, feet);
        EXPECT_TRUE(figure.inside(0, 0, 1024, 768)) << "the figure cropped";
        EXPECT_TRUE(clear_of(figure, panels, panel)) << "the figure under " << panel;
        EXPECT_FALSE(figure.overlaps(name)) << "the figure before the show's name";
    }
}

TEST_F(game_locations, the_finals_winner_keeps_his_podium_lit_green_and_the_camera_pushes_in_on_him)
{
    for (int slot = 0; slot < 8; ++slot)
        game->seats.push_back({slot, slot < 2});
    open(MSG_VAR(load_final_location), "final_studio");
    EXPECT_TRUE(shown("lamp_white1"));
    // The game names the winner as it names one who leaves.
    send(MSG_VAR(activate), "pillar1_slideout_go", 1);
    run(6.0f);
    EXPECT_EQ(0.0f, entity<locator_c>("pillar1")->get_placement().position.z);
    EXPECT_EQ("", standing_apart(entity("player1"), entity("pillar1")));
    EXPECT_TRUE(shown("lamp_green1"));
    const vec3 face = entity<locator_c>("player1")->get_placement().position + vec3{0, 0, 2.05f};
    // Near enough for a close-up; his face fits beside the hiscore table the game lays over it.
    EXPECT_LT((entity<locator_c>("camera")->get_placement().position - face).length(), 2.6f) << "a close-up of him";
}

// The final's spotlight reads on screen: the point lights of the final's studio light each
// finalist's face at least three times as brightly as any other figure's, and brighter than
// the studio's key light alone; and a beam of light stands over each finalist's platform, so
// that a wide shot too shows who stands in the light. Those who left are gone from its stage,
// as a round's leaver is gone below the floor: no figure, podium, lamp or shadow of theirs.
TEST_F(game_locations, the_final_stands_its_two_finalists_in_a_spotlight)
{
    for (int slot = 0; slot < 8; ++slot)
        game->seats.push_back({slot, slot < 2});
    open(MSG_VAR(load_final_location), "final_studio");
    run(0.1f);
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i)
        for (const char *format : {"player%d", "pillar%d", "lamp_white%d"}) {
            char id[32];
            std::snprintf(id, sizeof id, format, i);
            if (shown(id))
                seen.push_back(id);
        }
    EXPECT_EQ((std::vector<std::string>{"player0", "pillar0", "lamp_white0", "player1", "pillar1", "lamp_white1"}), seen);
    std::vector<std::string> shadows;
    vec3 at;
    float size = 0.0f;
    for (int k = -1; mgr->next_shadow_caster(&k, &at, &size);)
        for (int i = 0; i < 8; ++i)
            if (std::hypot(at.x - 4.0f * std::cos(float(i) * ENGINE_PI / 4.0f), at.y - 4.0f * std::sin(float(i) * ENGINE_PI / 4.0f)) < 0.1f)
                shadows.push_back("player" + std::to_string(i));
    EXPECT_EQ((std::vector<std::string>{"player0", "player1"}), shadows) << "the figures that cast shadows";
    std::vector<light_c *> lights;
    for (abstract_c *c = location->first_child(); c; c = c->next_sibling())
        if (auto *light = dynamic_cast<light_c *>(c); light && light->kind() == light_c::POINT)
            lights.push_back(light);
    ASSERT_FALSE(lights.empty());
    float key = 0.0f;
    for (abstract_c *c = location->first_child(); c; c = c->next_sibling())
        if (auto *light = dynamic_cast<light_c *>(c); light && light->kind() == light_c::DIRECTIONAL)
            key = std::max(key, light->color().x * 0.2126f + light->color().y * 0.7152f + light->color().z * 0.0722f);
    float on_face[8] = {};
    for (int i = 0; i < 8; ++i) {
        const vec3 face = entity<locator_c>(("player" + std::to_string(i)).c_str())->get_placement().position + vec3{0, 0, 2.05f};
        for (const light_c *l : lights) {
            const vec3 &c = l->color();
            on_face[i] += (c.x * 0.2126f + c.y * 0.7152f + c.z * 0.0722f) *
                          d3d_service_c::point_light_share((face - l->where()).length(), l->radius());
        }
    }
    const float others = *std::max_element(on_face + 2, on_face + 8);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(on_face[i], 3.0f * others) << "finalist " << i << " against the brightest of the others";
        EXPECT_GE(on_face[i], 2.0f * key) << "finalist " << i << " against the key light";
        const std::string beam = "spot_beam" + std::to_string(i);
        ASSERT_EQ(std::vector<std::string>{}, missing({beam}));
        EXPECT_TRUE(shown(beam.c_str())) << "the beam over finalist " << i;
        const vec3 feet = entity<locator_c>(("player" + std::to_string(i)).c_str())->get_placement().position;
        const vec3 at = entity<locator_c>(beam.c_str())->get_placement().position;
        EXPECT_LT(std::hypot(at.x - feet.x, at.y - feet.y), 0.05f) << "the beam of finalist " << i << " stands on his platform";
    }
}

TEST_F(game_locations, every_location_sets_its_own_fog)
{
    // The stand-in sound manager plays nothing: the set-up's copy goes without its music.
    const fs::path setup = m_dir / "data" / "locations" / "player_3.isc";
    std::ifstream in(setup, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t music = text.find("create sound_3d { string id = \"menu_music\"");
    ASSERT_NE(std::string::npos, music);
    text.erase(music, text.find('\n', music) - music);
    std::ofstream(setup, std::ios::binary) << text;
    loader->shutdown_tree();
    make_loader(24);
    for (int slot = 0; slot < 8; ++slot)
        game->seats.push_back({slot, true});
    auto fog = [&] { return std::make_pair(mgr->attribute("fog_enabled")->get_int(), mgr->attribute("fog_color")->get_vec3()); };
    const struct {
        const char *name;
        const char *start; // what the game activates first in it
        bool fogged;
    } cases[] = {{"studio", "start_relay", true},  {"player_3", "sound_menu", true},   {"studio6", "start_relay", true},
                 {"menu_space", "start_relay", false}, {"final_studio", "path_mover0", true}, {"player_3", "sound_menu", true}};
    std::pair<int, vec3> before{0, {}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        send(MSG_VAR(free_location));
        root->collect_dead_children();
        const std::string failure = thrown([&] {
        if (std::string(c.name) == "player_3")
            open(MSG_VAR(load_command_location), c.name);
        else
            open(std::string(c.name) == "final_studio" ? MSG_VAR(load_final_location) : MSG_VAR(load_location), c.name);
        });
        ASSERT_EQ("", failure);
        std::pair<int, vec3> first{};
        EXPECT_EQ("", thrown([&] {
            send(MSG_VAR(activate), c.start, 1);
            run(0.05f);
            first = fog();
            run(2.0f);
        }));
        const std::pair<int, vec3> now = fog();
        // The last location's fog stays until this one's is set: it must come at once, not
        // as a fade from the fog entity's first grey.
        EXPECT_EQ(first, now) << "its own fog from its first frame";
        EXPECT_EQ(c.fogged ? 1 : 0, now.first);
        if (c.fogged && before.first) {
            EXPECT_NE(before.second, now.second) << "a colour of its own";
        }
        before = now;
    }
}

TEST_F(game_locations, no_two_music_cues_play_at_once_from_the_menus_through_a_game)
{
    // Every portrait's model, as the game lists them for the set-up.
    loader->shutdown_tree();
    make_loader(24);
    // The main menu, made twice while its location stays (back from the options).
    open(MSG_VAR(load_location), "menu_space");
    start_sequence("start_relay");
    run(1.0f);
    EXPECT_EQ(names{"sounds/theme"}, sounds_heard->music()) << "the main menu has its theme";
    start_sequence("start_relay");
    run(1.0f);
    EXPECT_EQ(names{"sounds/theme"}, sounds_heard->music());

    // The set-up screen, made twice while its location stays (a client joining again).
    open(MSG_VAR(load_command_location), "player_3");
    EXPECT_EQ(names{}, sounds_heard->music()) << "the menu's location took its theme with it";
    send(MSG_VAR(activate), "sound_menu", 1);
    run(0.5f);
    send(MSG_VAR(activate), "sound_menu", 1);
    run(0.5f);
    EXPECT_EQ(names{"sounds/theme"}, sounds_heard->music());

    // A round: its introduction, answers, and a player sent out.
    for (int slot = 0; slot < 8; ++slot)
        game->seats.push_back({slot, true});
    reload(MSG_VAR(load_location), "studio");
    send(MSG_VAR(activate), "start_relay", 1);
    run(1.0f);
    EXPECT_EQ(names{"sounds/jingle"}, sounds_heard->music());
    run(3.0f);
    EXPECT_EQ(names{"sounds/bed_question"}, sounds_heard->music()) << "the bed follows the jingle";
    send(MSG_VAR(activate), "lamp_green3_relay", 1);
    run(0.5f);
    EXPECT_EQ(names{}, sounds_heard->music()) << "the sting ducks the bed";
    send(MSG_VAR(activate), "lamp_red4_relay", 1);
    run(1.0f);
    EXPECT_EQ(names{}, sounds_heard->music()) << "a second sting keeps it ducked";
    run(1.0f);
    EXPECT_EQ(names{"sounds/bed_question"}, sounds_heard->music()) << "and the bed comes back";
    send(MSG_VAR(activate), "start_relay", 1);
    run(5.0f);
    EXPECT_EQ(names{"sounds/bed_question"}, sounds_heard->music()) << "an introduction sent twice";
    // The vote, opened just after the round's last answer: its own tension bed through the
    // whole vote, and the question bed that sting would have brought back stays away.
    send(MSG_VAR(activate), "lamp_red2_relay", 1);
    run(0.5f);
    send(MSG_VAR(activate), "cue_vote", 1);
    run(0.5f);
    EXPECT_EQ(names{"sounds/bed_vote"}, sounds_heard->music()) << "the vote's bed";
    run(20.0f);
    EXPECT_EQ(names{"sounds/bed_vote"}, sounds_heard->music()) << "through the vote";
    send(MSG_VAR(activate), "pillar5_slideout_go", 1);
    run(3.0f);
    EXPECT_EQ(names{}, sounds_heard->music()) << "the vote's loser leaves to his sting, not the bed";

    // The final: its own tense bed after the jingle, and the winner's fanfare at the end.
    reload(MSG_VAR(load_final_location), "final_studio");
    send(MSG_VAR(activate), "path_mover0", 1);
    run(4.0f);
    EXPECT_EQ(names{"sounds/bed_final"}, sounds_heard->music()) << "the duel's bed, not the vote's";
    send(MSG_VAR(activate), "lamp_green0_relay", 1);
    run(2.0f);
    EXPECT_EQ(names{"sounds/bed_final"}, sounds_heard->music());
    send(MSG_VAR(activate), "lamp_red1_relay", 1);
    run(0.5f);
    send(MSG_VAR(activate), "pillar0_slideout_go", 1);
    run(2.0f);
    EXPECT_EQ(names{"sounds/fanfare"}, sounds_heard->music());

    // Back to the set-up after the game.
    open(MSG_VAR(load_command_location), "player_3");
    send(MSG_VAR(activate), "sound_menu", 1);
    run(0.5f);
    EXPECT_EQ(names{"sounds/theme"}, sounds_heard->music());

    EXPECT_EQ(names{}, sounds_heard->overlaps);
    EXPECT_EQ((names{"sounds/theme", "sounds/theme", "sounds/theme", "sounds/theme", "sounds/jingle",
                     "sounds/bed_question", "sounds/bed_question", "sounds/jingle", "sounds/bed_question",
                     "sounds/bed_vote", "sounds/jingle", "sounds/bed_final", "sounds/bed_final", "sounds/fanfare",
                     "sounds/theme"}),
              sounds_heard->started);
}

// The same locations with the models, sky and sparks the demo data's generators made, on the
// recording device: every location loads what it names, and a frame of it draws.
class game_locations_in_demo_data : public movie_fixture
{
protected:
    void SetUp() override
    {
        movie_fixture::SetUp();
        const fs::path demo = fs::path(ENGINE_BINARY_DIR) / "demo" / "data";
        for (const char *part : {"locations", "models"}) {
            fs::create_directories(m_dir / "data" / part);
            fs::copy(demo / part, m_dir / "data" / part, fs::copy_options::recursive);
        }
        use_game_templates_and_textures();
        new sound_manager_stand_in_c(root);
        std::string portraits;
        for (int i = 0; i < 24; ++i)
            portraits += "string player" + std::to_string(i) + "_model = \"models/player\"; string player" +
                         std::to_string(i) + "_part = \"contestant" + std::to_string(i) + "\"; ";
        loader = create<movie_loader_c>("create movie_loader { " + portraits + "};\n");
    }
};

TEST_F(game_locations_in_demo_data, every_location_loads_its_models_and_draws_a_frame)
{
    const struct {
        const char *name;
        int in_game;
        const char *message;
    } cases[] = {{"menu_space", 0, "load_location"},  {"player_3", 0, "load_command_location"}, {"studio", 8, "load_location"},  {"studio2", 7, "load_location"},
                 {"studio3", 6, "load_location"},     {"studio4", 5, "load_location"}, {"studio5", 4, "load_location"},
                 {"studio6", 3, "load_location"},     {"final_studio", 2, "load_final_location"}};
    float now = 0.0f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        game->seats.clear();
        for (int slot = 0; slot < 8 && c.in_game > 0; ++slot)
            game->seats.push_back({slot % 2, slot < c.in_game});
        const std::string failure = thrown([&] {
            send(msg_c(c.message), value_c(c.name, value_c::STRING));
            for (int frame = 0; frame < 3; ++frame) {
                now += 0.04f;
                tick(now);
                root->message(MSG_VAR(render), 0, nullptr, MSG_ARGS_END);
                d3d->end_scene();
            }
        });
        EXPECT_EQ("", failure);
        ASSERT_NE(nullptr, loader->location());
        location = loader->location();
        EXPECT_NE(nullptr, entity<location_model_c>(c.name == std::string("menu_space") ? "stage" : "player0")->model());
    }
}

} // namespace
