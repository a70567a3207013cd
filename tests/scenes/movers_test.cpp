// Move paths and the movers that carry locators, cameras and models.
#include "scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scenes/loctn_movepath.h"
#include "scenes/loctn_movers.h"

namespace {

using movers = scene_fixture;

// Builds one movepath_pivot script. feedback is the value the mover reports on reaching the pivot,
// and angles default to zero.
std::string pivot(int jog, const char *position, float speed, float time, int feedback = 0,
                  const char *angles = "[0 0 0]")
{
    return "create movepath_pivot { int jog = " + std::to_string(jog) + "; vec3 position = " + position +
           "; vec3 angles = " + angles + "; float speed = " + std::to_string(speed) +
           "; float time = " + std::to_string(time) + "; int feedback_param = " + std::to_string(feedback) + "; };\n";
}
// Builds a path whose pivots are its children followed by finish. Passing another finish text lets
// a case add pivots after it, or finish twice.
std::string path(const char *id, int cyclic, const std::string &pivots,
                 const std::string &finish = "create movepath_finish { };\n")
{
    return std::string("create movepath { string id = \"") + id + "\"; int cyclic = " + std::to_string(cyclic) +
           "; } children : {\n" + pivots + finish + "};\n";
}
// A locator "t" at the origin with zero angles, used as the mover target in every test here.
const std::string target = "create locator { string id = \"t\"; vec3 position = [0 0 0]; vec3 angles = [0 0 0]; };\n";

placement placement_of(location_entity_c *e)
{
    placement p;
    // The entity writes its placement through the pointer argument; p stays as constructed if
    // nothing is written.
    e->message(MSG_VAR(loctn_loctr_get_pos), 0, nullptr, MSG_ARG((void *)&p), MSG_ARGS_END);
    return p;
}

void expect_near(const vec3 &want, const vec3 &got, float tolerance, const std::string &what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(want[i], got[i], tolerance) << what << " component " << i;
}

TEST_F(movers, completing_a_path_computes_times_and_tangents)
{
    // open: 30 units to a jog pivot, then 10 units to a pivot with speed 0 and time 3. ring: a
    // cyclic triangle. wait: two pivots at one spot with explicit times.
    make_location(path("open", 0, pivot(0, "[0 0 0]", 2, 0) + pivot(1, "[30 0 0]", 4, 0) + pivot(0, "[30 10 0]", 0, 3)) +
                  path("ring", 1, pivot(0, "[0 0 0]", 1, 0) + pivot(0, "[10 0 0]", 1, 5) + pivot(0, "[10 10 0]", 3, 0)) +
                  path("wait", 0, pivot(0, "[1 1 1]", 1, 2) + pivot(0, "[1 1 1]", 1, 2)));
    const movepath_c *open = entity<movepath_c>("open");
    ASSERT_TRUE(open->completed());
    // Time 0 means the time is derived: distance over mean speed. 30 units at (2+4)/2 = 3 gives 10
    // s; pivot 1's 10 units at (4+0)/2 = 2 gives 5 s.
    EXPECT_FLOAT_EQ(10.0f, open->pivot(0).time) << "30 units at speeds 2 and 4";
    EXPECT_FLOAT_EQ(10.0f / 2.0f, open->pivot(1).time);
    // The last pivot of an open path keeps its own time, 3, as there is no segment to derive one
    // from.
    EXPECT_EQ(3.0f, open->pivot(2).time);
    // First pivot: smooth, with only a next neighbour.
    EXPECT_EQ((vec3{2, 0, 0}), open->pivot(0).out_tangent);
    EXPECT_EQ(vec3_zero, open->pivot(0).in_tangent);
    // Jog pivot: each tangent along its own segment.
    EXPECT_EQ((vec3{4, 0, 0}), open->pivot(1).in_tangent);
    expect_near({0, 4, 0}, open->pivot(1).out_tangent, 1e-6f, "jog out");
    // Speed 0: zero tangents.
    EXPECT_EQ(vec3_zero, open->pivot(2).in_tangent);
    EXPECT_EQ(vec3_zero, open->pivot(2).out_tangent);

    // A cyclic path: the last pivot leads back to the first; smooth tangents along next - previous.
    const movepath_c *ring = entity<movepath_c>("ring");
    // ring's pivot 1 keeps its explicit 5. Pivot 2 closes the loop over √200 units at speeds 3 and
    // 1, a mean of 2.
    EXPECT_FLOAT_EQ(10.0f, ring->pivot(0).time);
    EXPECT_FLOAT_EQ(std::sqrt(200.0f) / 2.0f, ring->pivot(2).time);
    // Direction of next minus previous: (10 0 0) − (10 10 0) = (0 −10 0), normalized and scaled by
    // speed 1. The in-tangent is the same, since the pivot is smooth.
    EXPECT_EQ((vec3{0, -1, 0}), ring->pivot(0).out_tangent);
    EXPECT_EQ(ring->pivot(0).out_tangent, ring->pivot(0).in_tangent);
    // At pivot 2: (0 0 0) − (10 0 0), normalized and times speed 3, gives (−3 0 0).
    EXPECT_EQ((vec3{-3, 0, 0}), ring->pivot(2).in_tangent);
    EXPECT_EQ(&ring->pivot(0), &ring->next_pivot(2));

    // Two pivots at one place with explicit times: accepted, with zero tangents.
    const movepath_c *wait = entity<movepath_c>("wait");
    // A zero-length segment has no direction, so the tangents are zero and the explicit times are
    // kept.
    EXPECT_EQ(vec3_zero, wait->pivot(0).out_tangent);
    EXPECT_EQ(2.0f, wait->pivot(0).time);
    // On an open path the last pivot has no next pivot, and pivot indices stop at the pivot count.
    EXPECT_EQ(assertion_text("index >= 0 && index < m_pivots.size() - 1"), thrown([&] { wait->next_pivot(1); }));
    EXPECT_EQ(assertion_text("index >= 0 && index < m_pivots.size()"), thrown([&] { wait->pivot(2); }));
}

TEST_F(movers, broken_paths_and_mover_timings_name_themselves)
{
    // An empty activate string marks a case that must fail while loading; any other value is the
    // id of the entity to activate.
    const char *const at_load = "";
    const struct {
        std::string script;
        const char *activate;
        const char *message;
    } cases[] = {
        {path("p", 0, pivot(0, "[0 0 0]", 1, 1) + pivot(0, "[1 0 0]", 1, 1),
              "create movepath_finish { };\n" + pivot(0, "[2 0 0]", 1, 1)),
         at_load, "Adding pivot to completed path 'p'"},
        {path("p", 0, pivot(0, "[0 0 0]", 1, 1) + pivot(0, "[1 0 0]", -1, 1)), at_load, "Invalid pivot speed 'p'"},
        {path("p", 0, pivot(0, "[0 0 0]", 1, 1) + pivot(0, "[1 0 0]", 1, 1),
              "create movepath_finish { };\ncreate movepath_finish { };\n"),
         at_load, "Path already completed 'p'"},
        {path("p", 1, pivot(0, "[0 0 0]", 1, 1)), at_load, "Too few pivots in path 'p'"},
        {path("p", 0, pivot(1, "[0 0 0]", 1, 1) + pivot(0, "[1 0 0]", 1, 1)), at_load,
         "Jog pivot must have both neighbours in path 'p'"},
        {path("p", 0, pivot(0, "[0 0 0]", 1, 1) + pivot(1, "[1 0 0]", 1, 1)), at_load,
         "Jog pivot must have both neighbours in path 'p'"},
        {path("p", 0, pivot(0, "[0 0 0]", 1, 1) + pivot(0, "[1 0 0]", 1, 0)), at_load, "Invalid time in path 'p'"},
        {path("p", 0, pivot(0, "[0 0 0]", 1, 0) + pivot(0, "[0 0 0.005]", 1, 1)), at_load,
         "Invalid time & positions in path 'p'"},
        {path("p", 0, pivot(0, "[0 0 0]", 0, 0) + pivot(0, "[5 0 0]", 0, 1)), at_load,
         "Invalid time & positions in path 'p'"},
        {path("p", 0, "create movepath_pivot { int jog = 0; vec3 position = [0 0 0]; vec3 angles = [0 0 0];"
                      " float speed = 1; float time = 1; };\n"),
         at_load, "Could not find required attribute 'feedback_param'"},
        {"create movepath { string id = \"p\"; };\n", at_load, "Could not find required attribute 'cyclic'"},
        {"create path_mover { string id = \"m\"; string movetarget = \"t\"; string path = \"t\"; };\n", at_load,
         "Debug assertion failed! Expression: \"path->message(MSG_VAR(movepath_check_out), 0, this, MSG_ARGS_END)\""},
        {"create path_mover { string id = \"m\"; string movetarget = \"t\"; string path = \"none\"; };\n", at_load,
         "Location entity not found! Id = 'none'"},
        {"create stopper { string id = \"m\"; };\n", at_load, "Could not find required attribute 'movetarget'"},
        {"create interp_mover { string id = \"m\"; string movetarget = \"t\"; vec3 dest_position = [1 0 0];"
         " vec3 dest_angles = [0 0 0]; float time = 1; float speed0 = 1; };\n",
         "m", "Invalid time/speed combination in 'm'"},
        {"create interp_mover { string id = \"m\"; string movetarget = \"t\"; vec3 dest_position = [1 0 0];"
         " vec3 dest_angles = [0 0 0]; float speed1 = 1; };\n",
         "m", "Invalid time/speed combination in 'm'"},
        {"create interp_mover { string id = \"m\"; string movetarget = \"t\"; vec3 dest_position = [1 0 0];"
         " vec3 dest_angles = [0 0 0]; };\n",
         "m", "Invalid time/speed combination in 'm'"},
        {"create interp_mover { string id = \"m\"; string movetarget = \"t\"; vec3 dest_position = [1 0 0];"
         " vec3 dest_angles = [0 0 0]; float time = 0.005; };\n",
         "m", "Invalid travel time in 'm'"},
        {"create interp_mover { string id = \"m\"; string movetarget = \"t\"; vec3 dest_position = [1 0 0];"
         " vec3 dest_angles = [0 0 0]; float speed0 = 0; float speed1 = 0; };\n",
         "m", "Invalid speeds in 'm'"},
        {"create interp_mover { string id = \"m\"; string movetarget = \"t\"; vec3 dest_position = [1 0 0];"
         " vec3 dest_angles = [0 0 0]; float speed0 = -1; float speed1 = 3; };\n",
         "m", "Invalid speeds in 'm'"},
        {"create interp_mover { string id = \"m\"; string movetarget = \"nobody\"; vec3 dest_position = [1 0 0];"
         " vec3 dest_angles = [0 0 0]; float time = 1; };\n",
         "m", "Location entity not found! Id = 'nobody'"},
    };
    for (const auto &c : cases) {
        const std::string script = target + c.script;
        // Load-time cases stop here, since no location exists to activate or shut down.
        if (*c.activate == 0) {
            EXPECT_EQ(c.message, thrown([&] { make_location(script); })) << c.script;
            continue;
        }
        make_location(script);
        EXPECT_EQ(c.message, thrown([&] { activate_location(location, c.activate, 0); })) << c.script;
        // A failed start leaves the mover stopped and the target where it was.
        EXPECT_EQ(0, entity<mover_c>(c.activate)->active()) << c.script;
        tick(1.0f);
        EXPECT_EQ(vec3_zero, placement_of(entity("t")).position) << c.script;
        // The location goes before the next case loads its own into the fixture.
        location->shutdown_tree();
    }
}

TEST_F(movers, path_mover_reaches_each_pivot_at_its_time_and_reports_it)
{
    // Pivot times derive as 30 units at mean speed 3 = 10 s and 20 units at mean speed 4 = 5 s;
    // pivot 2 has time 1 but is the last.
    make_location(target +
                  path("p", 0,
                       pivot(0, "[0 0 0]", 2, 0, 10) + pivot(0, "[30 0 0]", 4, 0, 11, "[0 1.5 0]") +
                           pivot(0, "[30 20 0]", 4, 1, 12, "[0.5 3 0.2]")) +
                  "create path_mover { string id = \"m\"; string movetarget = \"t\"; string path = \"p\"; };\n");
    // The target's scale is kept.
    entity("t")->message(MSG_VAR(loctn_loctr_set_pos), 0, nullptr, MSG_ARG((vec3{7, 7, 7})), MSG_ARG(vec3_zero),
                         MSG_ARG((vec3{2, 2, 2})), MSG_ARGS_END);
    tick(100.0f);
    activate_location(location, "m", 0);
    // Activation reports the start and the first pivot's feedback 10 at once, at clock 100.
    EXPECT_EQ("m|start|0 m|pivot|10", recorder->take());

    // Pivot 1 at 100 + 10 s, pivot 2 five seconds later; ticks of 0.25 s land on both.
    std::vector<std::string> log;
    // 0.25 is exact in binary, so the summed t hits 110 and 115 exactly, where pivots 1 and 2
    // fall.
    for (float t = 100.25f; t <= 116.0f; t += 0.25f) {
        tick(t);
        const std::string seen = recorder->take();
        const placement p = placement_of(entity("t"));
        if (!seen.empty())
            log.push_back(std::to_string((int)std::lround(t * 100)) + ":" + seen);
        if (t == 110.0f) {
            expect_near({30, 0, 0}, p.position, 1e-4f, "at pivot 1");
            expect_near({0, 1.5f, 0}, p.angles, 1e-6f, "at pivot 1");
        }
        if (t > 100.0f && t < 110.0f) {
            EXPECT_GT(p.position.x, 0.0f);
            EXPECT_LT(p.position.x, 30.0f);
        }
    }
    // Reaching the last pivot of an open path reports finish with 0 rather than that pivot's
    // feedback 12.
    EXPECT_EQ((std::vector<std::string>{"11000:m|pivot|11", "11500:m|finish|0"}), log);
    const placement end = placement_of(entity("t"));
    EXPECT_EQ((vec3{30, 20, 0}), end.position);
    EXPECT_EQ((vec3{0.5f, 3, 0.2f}), end.angles);
    EXPECT_EQ((vec3{2, 2, 2}), end.scale);
    EXPECT_EQ(0, entity<mover_c>("m")->active());
}

TEST_F(movers, path_mover_follows_the_curve_and_goes_round_a_cyclic_path)
{
    // All pivots have speed 1 and an explicit time of 2, so each segment lasts 2 s.
    make_location(target + path("ring", 1, pivot(0, "[0 0 0]", 1, 2, 0) + pivot(0, "[10 0 0]", 1, 2, 1) +
                                               pivot(0, "[10 10 0]", 1, 2, 2)) +
                  "create path_mover { string id = \"m\"; string movetarget = \"t\"; string path = \"ring\"; };\n");
    const movepath_c *ring = entity<movepath_c>("ring");
    activate_location(location, "m", 0);
    // Half-way along the first segment: the Hermite curve of its ends and tangents.
    tick(1.0f);
    const vec3 p0 = ring->pivot(0).position, p1 = ring->pivot(1).position;
    const vec3 s0 = ring->pivot(0).out_tangent, s1 = ring->pivot(1).in_tangent;
    // At s = 0.5 the Hermite weights are ½ and ½ for the ends and ±⅛ for the tangents. The
    // tangents are scaled by the segment's 2 s, which gives the factor 2/8.
    const vec3 want = (p0 + p1) * 0.5f + (s0 - s1) * (2.0f / 8.0f);
    expect_near(want, placement_of(entity("t")).position, 1e-4f, "mid-segment");

    // Pivots fall at clocks 2, 4 and 6; the last returns to pivot 0 because the path is cyclic.
    for (float t = 2.0f; t <= 7.0f; t += 1.0f)
        tick(t);
    EXPECT_EQ("m|start|0 m|pivot|0 m|pivot|1 m|pivot|2 m|pivot|0", recorder->take()) << "never finishes";
    // At clock 7 the mover is one second into the segment from pivot 0 again, and still active.
    EXPECT_EQ(0, entity<path_mover_c>("m")->pivot_index());
    EXPECT_EQ(1, entity<mover_c>("m")->active());
}

TEST_F(movers, path_mover_leaves_each_pivot_along_its_out_tangent_and_arrives_along_its_in_tangent)
{
    // A jog pivot turns a right angle, so its two tangents differ; the last pivot of an open path
    // has an in-tangent only.
    make_location(target + path("p", 0, pivot(0, "[0 0 0]", 2, 0, 10) + pivot(1, "[10 0 0]", 4, 0, 11) + pivot(0, "[10 10 0]", 3, 1, 12)) +
                  "create path_mover { string id = \"m\"; string movetarget = \"t\"; string path = \"p\"; };\n");
    const movepath_c *p = entity<movepath_c>("p");
    activate_location(location, "m", 0);
    // The velocity at time t, from two ticks a little before or after it; the pivots' own
    // times start the segments, so that no time is carried past a pivot.
    const float h = 0.001f;
    // Finite-difference velocity between two ticks h apart; the tolerance of 0.05 allows for the
    // curve's change over h.
    auto velocity = [&](float from, float to) {
        tick(from);
        const vec3 a = placement_of(entity("t")).position;
        tick(to);
        return (placement_of(entity("t")).position - a) * (1.0f / (to - from));
    };
    float start = 0.0f;
    for (int i = 0; i < 2; ++i) {
        // Each segment lasts its starting pivot's time. Ending on that exact time means the next
        // pass starts at the pivot.
        const float end = start + p->pivot(i).time;
        const std::string segment = "segment " + std::to_string(i);
        // Both ends are sampled inside the segment, so the out-tangent is seen just after the
        // start and the in-tangent just before the end.
        expect_near(p->pivot(i).out_tangent, velocity(start + h, start + 2 * h), 0.05f, segment + " leaving");
        expect_near(p->next_pivot(i).in_tangent, velocity(end - 2 * h, end - h), 0.05f, segment + " arriving");
        tick(end);
        start = end;
    }
    EXPECT_EQ("m|start|0 m|pivot|10 m|pivot|11 m|finish|0", recorder->take());
}

TEST_F(movers, a_new_mover_of_the_target_stops_the_running_one)
{
    make_location(target + "create locator { string id = \"u\"; vec3 position = [0 0 0]; vec3 angles = [0 0 0]; };\n" +
                  "create accelerated_mover { string id = \"a\"; string movetarget = \"t\"; vec3 velocity = [1 0 0];"
                  " vec3 accel = [0 0 0]; vec3 avelocity = [0 0 0]; };\n"
                  "create accelerated_mover { string id = \"b\"; string movetarget = \"t\"; vec3 velocity = [0 1 0];"
                  " vec3 accel = [0 0 0]; vec3 avelocity = [0 0 0]; };\n"
                  "create accelerated_mover { string id = \"other\"; string movetarget = \"u\"; vec3 velocity = [0 0 1];"
                  " vec3 accel = [0 0 0]; vec3 avelocity = [0 0 0]; };\n"
                  "create stopper { string id = \"halt\"; string movetarget = \"t\"; };\n");
    // "other" drives u, so a's start on t does not stop it.
    activate_location(location, "other", 0);
    activate_location(location, "a", 0);
    EXPECT_EQ("other|start|0 a|start|0", recorder->take());
    activate_location(location, "b", 0);
    // Starting b on the same target makes a report finish before b reports its start.
    EXPECT_EQ("a|finish|0 b|start|0", recorder->take());
    activate_location(location, "b", 0);
    EXPECT_EQ("b|finish|0 b|start|0", recorder->take()) << "re-activation restarts";
    // b started at clock 0 and moves (0 1 0) per second, so one second of frame time puts t at (0
    // 1 0).
    tick(1.0f, 1.0f);
    EXPECT_EQ((vec3{0, 1, 0}), placement_of(entity("t")).position) << "only b moves t";

    // The stopper finishes whatever mover runs on t; afterwards t stays put while u, at 1 unit per
    // second in z, reaches 2.
    activate_location(location, "halt", 0);
    EXPECT_EQ("b|finish|0", recorder->take());
    tick(2.0f, 1.0f);
    EXPECT_EQ((vec3{0, 1, 0}), placement_of(entity("t")).position);
    EXPECT_EQ((vec3{0, 0, 2}), placement_of(entity("u")).position) << "other targets go on";
    // With nothing running on t, the stopper reports nothing.
    activate_location(location, "halt", 0);
    EXPECT_EQ("", recorder->take());
}

TEST_F(movers, interp_mover_eases_to_its_destination)
{
    make_location(target +
                  "create interp_mover { string id = \"timed\"; string movetarget = \"t\"; vec3 dest_position = [10 0 0];"
                  " vec3 dest_angles = [0 7 0]; float time = 2; };\n"
                  "create interp_mover { string id = \"paced\"; string movetarget = \"t\"; vec3 dest_position = [10 10 0];"
                  " vec3 dest_angles = [0 0 0]; float speed0 = 2; float speed1 = 2; };\n"
                  "create interp_mover { string id = \"turn\"; string movetarget = \"t\"; vec3 dest_position = [10 10 0.005];"
                  " vec3 dest_angles = [0 1 0]; float speed0 = 1; float speed1 = 1; };\n");
    activate_location(location, "timed", 0);
    // The yaw of 7 is reached reduced by one full turn, about 0.717.
    const float dest_yaw = 7.0f - 2.0f * ENGINE_PI;
    // Zero speed at both ends: symmetric about the middle, flat at the ends.
    const struct {
        float time, x, yaw_fraction;
    } steps[] = {{0.02f, 0.003f, 0.0003f}, {1.0f, 5.0f, 0.5f}, {1.98f, 9.997f, 0.9997f}};
    for (const auto &s : steps) {
        tick(s.time);
        const placement p = placement_of(entity("t"));
        EXPECT_NEAR(s.x, p.position.x, 1e-3f) << s.time;
        EXPECT_NEAR(s.yaw_fraction * dest_yaw, p.angles.y, 1e-3f) << s.time;
    }
    tick(2.0f);
    EXPECT_EQ((vec3{10, 0, 0}), placement_of(entity("t")).position);
    EXPECT_NEAR(dest_yaw, placement_of(entity("t")).angles.y, 1e-5f);
    EXPECT_EQ("timed|start|0 timed|finish|0", recorder->take());

    // Speeds 2 and 2 over 10 units: 5 seconds at an even pace.
    activate_location(location, "paced", 0);
    // Started at clock 2, 10 units at an even speed of 2 take 5 s, so at 4.5 half of the distance
    // is covered.
    tick(4.5f);
    expect_near({10, 5, 0}, placement_of(entity("t")).position, 1e-4f, "paced");
    tick(7.0f);
    EXPECT_EQ("paced|start|0 paced|finish|0", recorder->take());

    // Already there: the angles jump on the first step and the mover finishes.
    activate_location(location, "turn", 0);
    tick(7.04f);
    EXPECT_EQ((vec3{10, 10, 0.005f}), placement_of(entity("t")).position);
    EXPECT_NEAR(1.0f, placement_of(entity("t")).angles.y, 1e-6f);
    EXPECT_EQ("turn|start|0 turn|finish|0", recorder->take());
}

TEST_F(movers, a_mover_started_as_its_location_loads_runs_from_the_clocks_time)
{
    // The program's clock has run for a while when a location is loaded and its mover started
    // at once, before the location's first tick.
    new clock_c(root, nullptr);
    tick(100.0f);
    make_location(target + "create interp_mover { string id = \"m\"; string movetarget = \"t\";"
                           " vec3 dest_position = [10 0 0]; vec3 dest_angles = [0 0 0]; float time = 2; };\n");
    // The new mover starts from the clock's 100 with no frame time yet, so its 2 s run counts from
    // 100 and not from 0.
    EXPECT_EQ(100.0f, entity("m")->time());
    EXPECT_EQ(0.0f, entity("m")->frame_time());
    activate_location(location, "m", 0);
    tick(101.0f);
    // At 101 the smooth step of 0.5 is 0.5, giving x = 5 of 10.
    EXPECT_NEAR(5.0f, placement_of(entity("t")).position.x, 1e-3f) << "half way after half the time";
    EXPECT_EQ("m|start|0", recorder->take());
    tick(102.0f);
    EXPECT_EQ((vec3{10, 0, 0}), placement_of(entity("t")).position);
    EXPECT_EQ("m|finish|0", recorder->take());
}

TEST_F(movers, accelerated_mover_steps_by_the_frame_time)
{
    make_location(target + "create accelerated_mover { string id = \"fall\"; string movetarget = \"t\"; vec3 velocity = [1 0 0];"
                           " vec3 accel = [0 0 -10]; vec3 avelocity = [0 0 2]; vec3 position = [0 0 5]; };\n");
    // Angles (0 1 0) set on the target before activation are the base the mover's angular velocity
    // adds to.
    entity("t")->message(MSG_VAR(loctn_loctr_set_pos), 0, nullptr, MSG_ARG((vec3{9, 9, 9})), MSG_ARG((vec3{0, 1, 0})),
                         MSG_ARG(vec3_one), MSG_ARGS_END);
    activate_location(location, "fall", 0);
    tick(0.1f, 0.1f);
    placement p = placement_of(entity("t"));
    // The script position (0 0 5) replaces the target's. The first 0.1 s step moves by the
    // starting velocity (1 0 0), and only then does acceleration change the velocity.
    expect_near({0.1f, 0, 5}, p.position, 1e-6f, "first frame");
    expect_near({0, 1, 0.2f}, p.angles, 1e-6f, "angles kept from the target, turned");
    tick(0.2f, 0.1f);
    // After one step the velocity is (1 0 −1), so the second step moves (0.1 0 −0.1).
    expect_near({0.2f, 0, 4.9f}, placement_of(entity("t")).position, 1e-5f, "velocity (1, 0, -1)");
    for (int i = 0; i < 100; ++i)
        tick(0.3f + 0.1f * (float)i, 0.1f);
    EXPECT_EQ(1, entity<mover_c>("fall")->active()) << "never stops by itself";
    // 102 steps of 0.2 rad in z add up to about 20.4, which shows no reduction to one turn.
    EXPECT_GT(placement_of(entity("t")).angles.z, 20.0f) << "angles are not wrapped";
}

// The recorded feedback of the entities whose ids begin with prefix, joined; the record is emptied.
std::string take_from(feedback_recorder_c *recorder, const std::string &prefix)
{
    // Entries whose text starts with prefix, in recorded order.
    std::vector<std::string> kept;
    for (const std::string &e : recorder->entries)
        if (e.compare(0, prefix.size(), prefix) == 0)
            kept.push_back(e);
    // Every entry is cleared, including those not kept, so the next call sees only new feedback.
    recorder->entries.clear();
    return take_joined(kept);
}

TEST_F(movers, demo_camera_dollies_round_its_path_and_comes_home)
{
    load_demo();
    recorder->take();
    activate_location(location, "cam_dolly", 0);
    // Each time is computed from i rather than summed, so 0.1 steps do not accumulate rounding.
    for (int i = 1; i <= 150; ++i)
        tick(0.1f * (float)i);
    EXPECT_EQ("cam_dolly|start|0 cam_dolly|pivot|0 cam_dolly|pivot|1 cam_dolly|pivot|2", take_from(recorder, "cam_"));
    EXPECT_NE(vec3_zero, mgr->attribute("view_origin")->get_vec3()) << "the view moves with the camera";
    // Activating cam_home first finishes the running dolly, then brings the camera to the demo's
    // start view within 2.1 s.
    activate_location(location, "cam_home", 0);
    for (int i = 151; i <= 171; ++i)
        tick(0.1f * (float)i);
    EXPECT_EQ("cam_dolly|finish|0 cam_home|start|0 cam_home|finish|0", take_from(recorder, "cam_"));
    EXPECT_EQ((vec3{-9.0f, 0.0f, 2.5f}), mgr->attribute("view_origin")->get_vec3());
}

} // namespace
