#include "tools/locationgen/studio_seats.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>

namespace locationgen {

namespace {

constexpr double PI = 3.14159265358979;
// The figure's eyes are about 2.05 above its feet.
constexpr double EYE_HEIGHT = PODIUM_TOP + 2.05;
// The medium close-up: this far from the face, this much off the figure's axis, looking down
// so much that the face sits in the upper third of a 50-degree view.
constexpr double CLOSE_UP_DISTANCE = 2.3;
constexpr double CLOSE_UP_OFF_AXIS = 20.0 * PI / 180.0;
constexpr double CLOSE_UP_DROP = 0.45;
// A player's exit: the sink starts this long after the go, lasts so long and goes so deep that
// the top of the figure's head ends below the floor (the figure is about 2.3 tall); with the
// camera's turn to those who stay it fits in the 8 seconds the game gives it.
constexpr double EXIT_SINK_DELAY = 0.9;
constexpr double EXIT_SINK_TIME = 3.0;
constexpr double EXIT_SINK_DEPTH = 3.4;
// The trap fades in and out over this time. It starts to close this long before the top of the
// head goes below the floor (the last of the head goes down as the picture sees it early in the
// fade, which does not touch what stands above the floor), and the camera cuts to those who stay
// this long after it has closed, so that the empty place holds the picture for no more than a beat.
constexpr double TRAP_FADE = 0.4;
constexpr double TRAP_CLOSE_LEAD = 0.1;
constexpr double EXIT_CUT_AFTER = 0.05;

struct point {
    double x, y, z;
};

// A placement as script attributes: position and angles (pitch, yaw, roll); and the camera's
// fov it is framed for (the engine's doubled vertical angle).
struct view {
    point at;
    double pitch, yaw;
    double fov = STUDIO_FOV;
};

void append(std::string &out, const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

std::string vec(const point &p)
{
    char text[96];
    std::snprintf(text, sizeof text, "[%.3f %.3f %.3f]", p.x, p.y, p.z);
    return text;
}

std::string angles(double pitch, double yaw)
{
    char text[64];
    std::snprintf(text, sizeof text, "[%.3f %.3f 0]", pitch, yaw);
    return text;
}

// A point at `radius` from the centre in the direction `turn` (radians from +x), at height z.
point on_circle(double radius, double turn, double z)
{
    return {radius * std::cos(turn), radius * std::sin(turn), z};
}

// The camera at `from` turned towards `to`.
view looking(const point &from, const point &to)
{
    const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    return {from, std::atan2(dz, std::hypot(dx, dy)), std::atan2(dy, dx)};
}

// `from` moved `distance` along the direction `turn` and up by `rise`.
point beside(const point &from, double turn, double distance, double rise)
{
    return {from.x + distance * std::cos(turn), from.y + distance * std::sin(turn), from.z + rise};
}

// ---- framing: where a point lands in the picture ----

// The fov is the engine's doubled vertical angle (90: 45 degrees high), on a 4:3 window.
double tan_half_high(const view &v)
{
    return std::tan(v.fov / 4.0 * PI / 180.0);
}
double tan_half_wide(const view &v)
{
    return tan_half_high(v) * 4.0 / 3.0;
}
constexpr double UI_WIDTH = 1024.0, UI_HEIGHT = 768.0;
// Room kept between a figure and the frame's edge or a panel, in the UI's pixels.
constexpr double FRAME_MARGIN = 12.0;
// A figure as the framing sees it: its upright axis from the feet to the top of the head, this
// wide each side; its podium's lectern, chest high, in front of it.
constexpr double FIGURE_TALL = 2.3, FIGURE_HALF_WIDTH = 0.3, HEAD_TALL = 0.35, HEAD_HALF_WIDTH = 0.17;
constexpr double LECTERN_TOP = 1.95, LECTERN_AHEAD = 0.8, LECTERN_HALF_WIDTH = 0.5;

// A point of the world in the picture of the view: UI pixels, and its depth before the camera.
struct pixel {
    double x, y, depth;
};

// A view's axes and lens, worked out once for many points.
struct view_axes {
    point at;
    double cp, sp, cy, sy, wide, high;
    view_axes(const view &v)
        : at(v.at), cp(std::cos(v.pitch)), sp(std::sin(v.pitch)), cy(std::cos(v.yaw)), sy(std::sin(v.yaw)),
          wide(tan_half_wide(v)), high(tan_half_high(v))
    {
    }
};

pixel project(const view_axes &a, const point &p)
{
    const double dx = p.x - a.at.x, dy = p.y - a.at.y, dz = p.z - a.at.z;
    const double depth = dx * a.cp * a.cy + dy * a.cp * a.sy + dz * a.sp;
    // The engine's picture has +yaw on its right and the camera's up tilted with the pitch.
    const double right = -dx * a.sy + dy * a.cy;
    const double up = -dx * a.sp * a.cy - dy * a.sp * a.sy + dz * a.cp;
    if (depth < 0.05)
        return {0.0, 0.0, depth};
    return {UI_WIDTH / 2 * (1.0 + right / (depth * a.wide)), UI_HEIGHT / 2 * (1.0 - up / (depth * a.high)), depth};
}

// A box of the picture and the nearest depth of what it covers.
struct picture_box {
    double left, top, right, bottom, depth;
    bool overlaps(const picture_box &o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// The box of the points' picture; any point behind the camera gives depth -1 and the box of
// those before it.
picture_box box_of(const view_axes &a, const point *first, const point *last)
{
    picture_box b{1e9, 1e9, -1e9, -1e9, 1e9};
    bool behind = false;
    for (const point *p = first; p != last; ++p) {
        const pixel q = project(a, *p);
        if (q.depth < 0.05) {
            behind = true;
            continue;
        }
        b.left = std::min(b.left, q.x);
        b.right = std::max(b.right, q.x);
        b.top = std::min(b.top, q.y);
        b.bottom = std::max(b.bottom, q.y);
        b.depth = std::min(b.depth, q.depth);
    }
    if (behind)
        b.depth = -1.0;
    return b;
}
picture_box box_of(const view_axes &a, const std::vector<point> &points)
{
    return box_of(a, points.data(), points.data() + points.size());
}
picture_box box_of(const view_axes &a, std::initializer_list<point> points)
{
    return box_of(a, points.begin(), points.end());
}

// The upright slab `half` wide each side of `base`, from z0 to z1, turned to the camera.
picture_box slab(const view_axes &a, const point &base, double half, double z0, double z1)
{
    const double sx = -a.sy * half, sy = a.cy * half;
    return box_of(a, {{base.x - sx, base.y - sy, z0}, {base.x - sx, base.y - sy, z1}, {base.x + sx, base.y + sy, z0},
                      {base.x + sx, base.y + sy, z1}});
}

point seat_feet(int seat)
{
    // Asked for again and again by the searches for views.
    static const struct feet_table {
        point at[STUDIO_SEATS];
        feet_table()
        {
            for (int k = 0; k < STUDIO_SEATS; ++k)
                at[k] = on_circle(STUDIO_SEAT_RADIUS, k * 2.0 * PI / STUDIO_SEATS, PODIUM_TOP);
        }
    } feet;
    return feet.at[seat];
}

picture_box body(const view_axes &v, int seat)
{
    return slab(v, seat_feet(seat), FIGURE_HALF_WIDTH, PODIUM_TOP, PODIUM_TOP + FIGURE_TALL);
}

picture_box head(const view_axes &v, int seat)
{
    return slab(v, seat_feet(seat), HEAD_HALF_WIDTH, PODIUM_TOP + FIGURE_TALL - HEAD_TALL, PODIUM_TOP + FIGURE_TALL);
}

picture_box lectern(const view_axes &v, int seat)
{
    const point f = seat_feet(seat);
    const double in = (STUDIO_SEAT_RADIUS - LECTERN_AHEAD) / STUDIO_SEAT_RADIUS;
    return slab(v, {f.x * in, f.y * in, 0.0}, LECTERN_HALF_WIDTH, 0.0, LECTERN_TOP);
}

// The distance from p to the upright axis of the figure on `seat`.
double from_figure(const point &p, int seat)
{
    const point f = seat_feet(seat);
    const double z = std::clamp(p.z, f.z, f.z + FIGURE_TALL);
    return std::sqrt((p.x - f.x) * (p.x - f.x) + (p.y - f.y) * (p.y - f.y) + (p.z - z) * (p.z - z));
}

bool in_frame(const picture_box &b, double margin)
{
    return b.depth > 0 && b.left >= margin && b.top >= margin && b.right <= UI_WIDTH - margin &&
           b.bottom <= UI_HEIGHT - margin;
}

bool clear_of_panels(const picture_box &b, const std::vector<screen_panel> &panels)
{
    for (const screen_panel &p : panels) {
        const picture_box panel{p.left - FRAME_MARGIN, p.top - FRAME_MARGIN, p.left + p.width + FRAME_MARGIN,
                                p.top + p.height + FRAME_MARGIN, 0};
        if (b.overlaps(panel))
            return false;
    }
    return true;
}

// Turns the view so that the middle of the points' picture comes to (x, y).
view aimed(view v, const std::vector<point> &points, double x, double y, int rounds = 6)
{
    for (int round = 0; round < rounds; ++round) {
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        const view_axes axes(v);
        for (const point &p : points) {
            const pixel q = project(axes, p);
            if (q.depth < 0.05)
                return v;
            left = std::min(left, q.x);
            right = std::max(right, q.x);
            top = std::min(top, q.y);
            bottom = std::max(bottom, q.y);
        }
        v.yaw += std::atan(((left + right) / 2 - x) / (UI_WIDTH / 2) * tan_half_wide(v));
        v.pitch -= std::atan(((top + bottom) / 2 - y) / (UI_HEIGHT / 2) * tan_half_high(v));
    }
    return v;
}

void model(std::string &out, const std::string &id, const point &at, double yaw, const char *rest)
{
    append(out, "create model { string id = \"%s\"; vec3 position = %s; vec3 angles = %s;\n    %s };\n", id.c_str(),
           vec(at).c_str(), angles(0.0, yaw).c_str(), rest);
}

void interp(std::string &out, const std::string &id, const std::string &target, const view &to, double time)
{
    append(out,
           "create interp_mover { string id = \"%s\"; string movetarget = \"%s\"; vec3 dest_position = %s;\n"
           "    vec3 dest_angles = %s; float time = %.2f; };\n",
           id.c_str(), target.c_str(), vec(to.at).c_str(), angles(to.pitch, to.yaw).c_str(), time);
}

// A camera path through the views, `times[k]` seconds from view k to the next, and the path
// mover `mover` that flies it.
void path(std::string &out, const std::string &name, const std::string &mover, const std::vector<view> &views,
          const std::vector<double> &times)
{
    append(out, "create movepath { string id = \"%s\"; int cyclic = 0; } children : {\n", name.c_str());
    for (size_t k = 0; k < views.size(); ++k)
        append(out,
               "    create movepath_pivot { int jog = 0; vec3 position = %s; vec3 angles = %s; float speed = 0;\n"
               "        float time = %.2f; int feedback_param = %d; };\n",
               vec(views[k].at).c_str(), angles(views[k].pitch, views[k].yaw).c_str(), times[k], int(k));
    append(out, "    create movepath_finish { };\n};\n");
    append(out, "create path_mover { string id = \"%s\"; string movetarget = \"camera\"; string path = \"%s\"; };\n",
           mover.c_str(), name.c_str());
}

// A relay that fires its targets at once: (id, parameter) pairs.
void relay(std::string &out, const std::string &id, double delay, const std::vector<std::pair<std::string, int>> &targets)
{
    append(out, "create relay { string id = \"%s\"; float delay = %.2f; float wait = 0;\n   ", id.c_str(), delay);
    for (size_t k = 0; k < targets.size(); ++k)
        append(out, " string target%zu = \"%s\"; int parameter%zu = %d;", k, targets[k].first.c_str(), k,
               targets[k].second);
    append(out, " };\n");
}

// A revealer fades a model out from full alpha even when it is hidden, so the other colour
// is put out at once ("_off") and its pending going-out ("_out") disarmed: else a dark lamp
// would light for the length of a fade, the right colour over the wrong one.
void lamp(std::string &out, int seat, const char *colour, const char *other, const point &foot, double yaw)
{
    const std::string n = std::to_string(seat);
    const std::string own = std::string("lamp_") + colour + n, dark = std::string("lamp_") + other + n;
    model(out, own, foot, yaw,
          (std::string("string model_name = \"models/lamp_") + colour +
           "\"; int accept_shadows = 0; float shadow_size = 0; int visible = 0; int lighting = 0;")
              .c_str());
    append(out, "create model_revealer { string id = \"%s_show\"; string model_id = \"%s\"; float time = 0.15; };\n",
           own.c_str(), own.c_str());
    append(out, "create model_revealer { string id = \"%s_off\"; string model_id = \"%s\"; float time = 0; };\n",
           own.c_str(), own.c_str());
    const bool right = std::string(colour) == "green";
    const std::string sparks = (right ? "sparks_right" : "sparks_wrong") + n;
    const std::string other_sparks = (right ? "sparks_wrong" : "sparks_right") + n;
    relay(out, own + "_relay", 0,
          {{dark + "_out", 0},
           {dark + "_off", 0},
           {other_sparks, 0},
           {own + "_show", 1},
           {own + "_out", 1},
           {sparks, 1},
           {right ? "cue_right" : "cue_wrong", 1}});
    relay(out, own + "_out", 2.5, {{own + "_show", 0}, {sparks, 0}});
}

// Sparks over the figure's head: `rise` > 0 fountains up (a right answer), else they drop.
void sparks(std::string &out, const std::string &id, const point &at, const char *colours, double rise, int count)
{
    append(out,
           "create particles { string id = \"%s\"; vec3 position = %s; vec3 angles = [0 0 0]; int active = 0;\n"
           "    int count = %d; string texture = \"spark\"; %s int add = 1; int infinite = 0; int start_gradually = 0;\n"
           "    float lifetime = 1.6; float lifetime_delta = 0.5; float stable_lifepart = 0.4; vec3 position_delta = [0.5 0.5 0.2];\n"
           "    vec3 veclocity = [0 0 %.2f]; vec3 velocity_delta = [1.4 1.4 0.8]; float size = 0.12; float size_grow = -0.06;\n"
           "    float gravity = %.2f; float rotation_period = 1; };\n",
           id.c_str(), vec(at).c_str(), count, colours, rise, rise > 0 ? 3.0 : 1.0);
}

// The way eased at both ends, as the interpolating mover and a path's still pivots go:
// 3x^2 - 2x^3 of it after the share x of the time (0 to 1).
double smooth(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// When the top of the sinking figure's head goes below the floor, in seconds after the sink has
// started: the podium and figure sink on the interpolating mover's curve (smooth).
double head_under_floor()
{
    const double share = (PODIUM_TOP + FIGURE_TALL) / EXIT_SINK_DEPTH;
    double low = 0.0, high = 1.0;
    for (int i = 0; i < 40; ++i) {
        const double u = (low + high) / 2.0;
        (smooth(u) < share ? low : high) = u;
    }
    return high * EXIT_SINK_TIME;
}

// A round's exit of seat `seat`, "pillar<i>_slideout_go". The trap under the podium opens (a
// dark shaft with a lit rim, drawn over the floor, so that whatever goes below it is cut off at
// its rim), the lamp goes out, red sparks fly and the sting plays; after EXIT_SINK_DELAY podium,
// lamp panels and figure sink together, by one distance in one time, until they are well below
// the floor; the trap closes as soon as the figure's head has gone under it. The camera stands
// before him, a little off his axis, and tilts down with them to the closing trap
// ("leave_view<i>"); as the trap has closed it cuts to those who stay, seen from behind his
// empty place over the circle ("stay_view<i>"). Relays time it all on the game's clock, so
// that each moment keeps its time at any frame rate: the sink from the go, the trap's closing
// and the cut from the start of the sink. A relay fires at the first frame after its time and
// the sink then takes its whole time from there, so a long frame after the go (a starved
// machine's, the screen change's) starts the sink late; timed from the go too, the trap would
// close and the camera leave him while he still stood above the floor.
void leaving(std::string &out, int seat)
{
    const std::string n = std::to_string(seat);
    const double turn = seat * 2.0 * PI / STUDIO_SEATS;
    const double facing = turn + PI;
    const point foot = on_circle(STUDIO_SEAT_RADIUS, turn, 0.0);
    const point eyes = on_circle(STUDIO_SEAT_RADIUS, turn, EYE_HEIGHT);
    const double trap_close = head_under_floor() - TRAP_CLOSE_LEAD;

    model(out, "trap" + n, foot, facing,
          "string model_name = \"models/trap\"; int accept_shadows = 0; float shadow_size = 0; int visible = 0; int lighting = 0;");
    append(out, "create model_revealer { string id = \"trap%d_show\"; string model_id = \"trap%d\"; float time = %.2f; };\n",
           seat, seat, TRAP_FADE);

    // His whole figure and podium from the front, then down with them to the trap.
    const view whole = looking(beside(eyes, facing + CLOSE_UP_OFF_AXIS, 4.0, 0.8), beside(foot, 0, 0, 1.4));
    const view trap = looking(beside(eyes, facing + CLOSE_UP_OFF_AXIS, 3.4, 0.0), foot);
    path(out, "leave" + n + "_path", "leave_view" + n, {whole, whole, trap, trap}, {EXIT_SINK_DELAY, EXIT_SINK_TIME, 0.5, 0.5});
    // Those who stay: "stay_view<i>", of the choosers' script of the studio's size.

    relay(out, "pillar" + n + "_slideout_go", 0,
          {{"leave_view" + n, 1}, {"trap" + n + "_show", 1}, {"lamp_white" + n + "_show", 0}, {"sparks_wrong" + n, 1},
           {"cue_out", 1}, {"sink" + n, 1}, {"round_lens", 1}});
    const std::vector<std::string> sinking = {"pillar" + n, "player" + n, "lamp_white" + n, "lamp_green" + n, "lamp_red" + n};
    std::vector<std::pair<std::string, int>> started = {{"trap" + n + "_close", 1}, {"stay" + n, 1}};
    for (const std::string &id : sinking) {
        started.push_back({id + "_slideout", 1});
        const double rise = id.rfind("player", 0) == 0 ? PODIUM_TOP : 0.0;
        interp(out, id + "_slideout", id, view{on_circle(STUDIO_SEAT_RADIUS, turn, rise - EXIT_SINK_DEPTH), 0.0, facing},
               EXIT_SINK_TIME);
    }
    // Before the sink's relay, as the movers are: all of them have the frame's time when it
    // fires, so that they count from one start.
    relay(out, "trap" + n + "_close", trap_close, {{"trap" + n + "_show", 0}});
    relay(out, "stay" + n, trap_close + TRAP_FADE + EXIT_CUT_AFTER, {{"stay_view" + n, 1}});
    relay(out, "sink" + n, EXIT_SINK_DELAY, started);
}

// ---- the shots ----

// The camera stays inside the backdrop (radius 12.5) and its big screen.
constexpr double CAMERA_REACH = 11.8;

double horizontal(const point &p)
{
    return std::hypot(p.x, p.y);
}

// The view moved back by `distance` along its own line of sight (and up by `rise`).
view pulled_back(const view &v, double distance, double rise)
{
    return {beside(v.at, v.yaw + PI, distance, rise), v.pitch, v.yaw, v.fov};
}

// Whether every figure shown (but `except`) is wholly in the frame or wholly out of it, its
// lectern with it, and the camera FIRST_VIEW_MARGIN from each.
bool opens_clear(const view &v, int seats, int except)
{
    for (int k = 0; k < seats; ++k) {
        if (from_figure(v.at, k) < FIRST_VIEW_MARGIN)
            return false;
        if (k == except)
            continue;
        for (const picture_box &b : {body(v, k), lectern(v, k)}) {
            // What reaches behind the camera must be out of the picture with what is before it.
            const bool out = b.right < 0 || b.left > UI_WIDTH || b.bottom < 0 || b.top > UI_HEIGHT;
            if (!out && !in_frame(b, 0.0))
                return false;
        }
    }
    return true;
}

// Whether the light rig (an octagon of trusses, 6.9 to 7.5 from the centre, its cans hanging
// down to 7.3) stands between the camera and the point.
bool rig_hides(const point &from, const point &to)
{
    for (int k = 1; k < 64; ++k) {
        const double f = k / 64.0;
        const point p{from.x + f * (to.x - from.x), from.y + f * (to.y - from.y), from.z + f * (to.z - from.z)};
        const double r = horizontal(p);
        if (p.z > 7.1 && p.z < 8.3 && r > 6.5 && r < 7.9)
            return true;
    }
    return false;
}

// The rig's trusses: the octagon's corners RIG_RADIUS from the centre, each side a beam
// RIG_TRUSS thick at RIG_HEIGHT with lamp cans hanging from it down to RIG_CANS_BOTTOM.
constexpr double RIG_RADIUS = 7.5, RIG_HEIGHT = 8.0, RIG_TRUSS = 0.3, RIG_CANS_BOTTOM = 7.3;
// A chooser's camera stays this high at most: well under the cans, so that he is seen from
// behind and a little above, not from over the rig.
constexpr double CHOOSER_CEILING = 6.5;

// Whether any part of the rig shows in the picture: a truss across a chooser's view cuts the
// players it shows.
bool rig_in_picture(const view &v)
{
    const double half = RIG_RADIUS * std::sin(PI / 8) + RIG_TRUSS;
    const view_axes axes(v);
    for (int side = 0; side < 8; ++side) {
        const double turn = (side + 0.5) * PI / 4;
        const point middle = on_circle(RIG_RADIUS * std::cos(PI / 8), turn, RIG_HEIGHT);
        for (int k = -10; k <= 10; ++k)
            for (const double z : {RIG_CANS_BOTTOM, RIG_HEIGHT + RIG_TRUSS / 2}) {
                const pixel q = project(axes, beside(middle, turn + PI / 2, half * k / 10, z - RIG_HEIGHT));
                if (q.depth > 0.05 && q.x >= 0 && q.x <= UI_WIDTH && q.y >= 0 && q.y <= UI_HEIGHT)
                    return true;
            }
    }
    return false;
}

// Whether the camera may stand there: inside the backdrop and its big screen, or high over the
// audience at the open side.
bool camera_may_stand(const point &at)
{
    const double r = horizontal(at);
    if (r <= CAMERA_REACH)
        return true;
    if (at.x > 10.8 && std::fabs(at.y) < 4.2)
        return false;
    const double turn = std::atan2(at.y, at.x);
    return r <= 15.0 && at.z >= 4.5 && std::fabs(std::remainder(turn - PI, 2 * PI)) < 45.0 * PI / 180.0;
}

// ---- the choosers' views and those who stay ----

// The chooser as the camera over his shoulder shows him: his head and his shoulders under it.
constexpr double SHOULDERS_UP = 1.55, SHOULDERS_HALF_WIDTH = FIGURE_HALF_WIDTH + 0.02;

picture_box head_and_shoulders(const view_axes &v, int seat)
{
    const point f = seat_feet(seat);
    return slab(v, f, SHOULDERS_HALF_WIDTH, f.z + SHOULDERS_UP, f.z + FIGURE_TALL);
}

// What of a figure stands above its lectern's top: chest, shoulders and head.
picture_box upper_body(const view_axes &v, int seat)
{
    const point f = seat_feet(seat);
    return slab(v, f, FIGURE_HALF_WIDTH, LECTERN_TOP, f.z + FIGURE_TALL);
}

// The pictures of the figures of a frame and of their lecterns.
struct figure_pictures {
    picture_box bodies[STUDIO_SEATS], lecterns[STUDIO_SEATS];
};

// Whether `what` of the figure on `seat` is seen: no figure of `figures` nearer the camera over
// it, nor (`lecterns`) the lectern of one.
bool seen(const figure_pictures &p, int seat, const picture_box &what, const std::vector<int> &figures, bool lecterns)
{
    for (const int other : figures) {
        if (other == seat)
            continue;
        const picture_box &b = p.bodies[other];
        if (b.depth < what.depth && b.overlaps(what))
            return false;
        const picture_box &l = p.lecterns[other];
        if (lecterns && l.depth < what.depth && l.overlaps(what))
            return false;
    }
    return true;
}

// A camera move that glides to a view from its first view.
struct camera_move {
    view first, last;
};

// Where a move may start from the view it ends on: `back` along its line of sight (below 0, before
// it), `side` to its right and `rise` up; turned alike, or (`centred`) so that what the view
// frames is across the middle of the picture at the studio's lens, at the height `middle_y`
// (a little low, clear of the panels at the top of the picture).
struct move_start {
    double back, side, rise;
    bool centred;
    double middle_y = UI_HEIGHT / 2;
};

view started(const view &v, const move_start &s, const std::vector<point> &marks)
{
    view first{beside(beside(v.at, v.yaw + PI, s.back, s.rise), v.yaw + PI / 2, s.side, 0.0), v.pitch, v.yaw, v.fov};
    if (!s.centred)
        return first;
    first.fov = STUDIO_FOV;
    first = aimed(first, marks, UI_WIDTH / 2, s.middle_y);
    first.fov = v.fov;
    return first;
}

// The frames of a move's glide of `glide` seconds (a path whose pivots stand still: the way eased
// at both ends, the turn even), every tenth of a second, the lens `fov(t)` at time t.
template <class lens_at> std::vector<view> glide_frames(const camera_move &m, double glide, lens_at fov)
{
    std::vector<view> out;
    const double pitch = std::remainder(m.last.pitch - m.first.pitch, 2 * PI),
                 yaw = std::remainder(m.last.yaw - m.first.yaw, 2 * PI);
    for (double t = 0.0; t < glide; t += 0.1) {
        const double f = smooth(t / glide), g = t / glide;
        const point &a = m.first.at, &b = m.last.at;
        out.push_back({{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)}, m.first.pitch + g * pitch,
                       m.first.yaw + g * yaw, fov(t)});
    }
    return out;
}

// A chooser's camera move cuts to its first view and glides to his view in CHOOSER_GLIDE seconds:
// a push in from behind and above him where its frames allow it, else a glide from his side or
// one that turns from the others in the middle of the picture to his view, which widening lens
// shows them whole throughout. The lens it comes with eases in over CHOOSER_LENS_TIME from the
// one before (the studio's, or his own already on), from LENS_LEAD before the cut.
constexpr double CHOOSER_GLIDE = 1.4, LENS_LEAD = 0.1, CHOOSER_RISE = 0.3;
const move_start CHOOSER_STARTS[] = {
    {0.8, 0.0, CHOOSER_RISE, false}, {0.0, 0.8, CHOOSER_RISE, false}, {0.0, -0.8, CHOOSER_RISE, false},
    {0.8, 0.0, CHOOSER_RISE, true},  {0.0, 0.8, CHOOSER_RISE, true},  {0.0, -0.8, CHOOSER_RISE, true},
    {0.0, 0.0, 2 * CHOOSER_RISE, true},
    {0.8, 0.0, CHOOSER_RISE, true, 460.0},  {0.0, 0.8, CHOOSER_RISE, true, 460.0},  {0.0, -0.8, CHOOSER_RISE, true, 460.0}};

// A shot that shows some figures of a studio: all of them stand there (`shown`); those it must
// show (`wanted`), each whole in the picture, his head seen and clear of the panels of every
// moment, and where the moment wants it whole and apart; and the one over whose shoulder it
// looks (-1: none), his head and shoulders in the picture, clear of every moment's panels, the
// nearest figure.
struct shot_rules {
    std::vector<int> shown, wanted;
    int over = -1;
    std::vector<chooser_moment> moments;
    // At least this of the others in every moment.
    others_wanted least = others_wanted::anywhere;
    // No part of the light rig in the picture.
    bool no_rig = false;
};

// Whether the frame holds the rules for the moment: its panels once the camera has come to rest
// (`settled`), else those that stand while it moves; the light rig may be in the picture where
// `rig_seen`.
bool frame_holds(const view &v, const shot_rules &r, const chooser_moment &m, bool settled, bool rig_seen = false)
{
    if (!camera_may_stand(v.at) || v.at.z > CHOOSER_CEILING + CHOOSER_RISE)
        return false;
    const double own = r.over >= 0 ? from_figure(v.at, r.over) : 0.0;
    for (const int k : r.shown)
        if (from_figure(v.at, k) < FIRST_VIEW_MARGIN || (r.over >= 0 && k != r.over && from_figure(v.at, k) <= own))
            return false;
    const view_axes a(v);
    const std::vector<screen_panel> &panels = settled ? m.panels : m.moving;
    if (r.over >= 0) {
        const picture_box shoulders = head_and_shoulders(a, r.over);
        if (!in_frame(shoulders, FRAME_MARGIN) || !clear_of_panels(shoulders, panels))
            return false;
    }
    const others_wanted others = std::max(m.others, r.least);
    const bool whole = others == others_wanted::whole_apart;
    if (others != others_wanted::anywhere) {
        figure_pictures p;
        for (const int k : r.shown)
            p.bodies[k] = body(a, k);
        // Where they stand in the picture first, what stands before them then.
        for (const int k : r.wanted) {
            const picture_box &b = p.bodies[k];
            if (!in_frame(b, FRAME_MARGIN) || !clear_of_panels(head(a, k), panels) || (whole && !clear_of_panels(b, panels)))
                return false;
        }
        for (const int k : r.shown)
            p.lecterns[k] = lectern(a, k);
        for (const int k : r.wanted) {
            const point feet = seat_feet(k);
            // Apart: the one over whose shoulder it looks over none of him, no other over what of
            // him stands above his lectern.
            if (!seen(p, k, head(a, k), r.shown, true) ||
                (whole && ((r.over >= 0 && !seen(p, k, p.bodies[k], {r.over}, false)) ||
                           !seen(p, k, upper_body(a, k), r.shown, false))) ||
                rig_hides(v.at, {feet.x, feet.y, feet.z + FIGURE_TALL - 0.15}))
                return false;
        }
    }
    return !r.no_rig || rig_seen || !rig_in_picture(v);
}

// Whether every frame of the move's glide, `glide` seconds, holds the rules in every moment:
// through the lens the moment already has and (`ease`) while it eases in from the studio's.
bool move_holds(const camera_move &move, double glide, const shot_rules &r, bool ease)
{
    for (const chooser_moment &m : r.moments) {
        for (const view &frame : glide_frames(move, glide, [&](double) { return double(m.fov); }))
            if (!frame_holds(frame, r, m, false))
                return false;
        if (ease && m.fov != STUDIO_FOV)
            for (const view &frame : glide_frames(move, glide, [&](double t) {
                     return STUDIO_FOV + (m.fov - STUDIO_FOV) * smooth((t + LENS_LEAD) / CHOOSER_LENS_TIME);
                 }))
                if (!frame_holds(frame, r, m, false, true))
                    return false;
    }
    return true;
}

// Whether the view holds the rules in every moment through the moment's lens, once the camera has
// come to rest.
bool rest_holds(const view &v, const shot_rules &r)
{
    for (const chooser_moment &m : r.moments) {
        view at = v;
        at.fov = m.fov;
        if (!frame_holds(at, r, m, true))
            return false;
    }
    return true;
}

// The nearest move from `places` (tried in their order) to a view turned so that the picture of
// `marks` lies about one of `middles`, from the first of `starts` from which it holds the rules
// in every frame of its glide of `glide` seconds (with `ease` also while the lens eases in) and
// at its end; false when there is none.
template <size_t N>
bool find_move(const std::vector<point> &places, const std::vector<point> &marks,
               const std::vector<std::pair<double, double>> &middles, double fov, const shot_rules &rules,
               const move_start (&starts)[N], double glide, bool ease, camera_move &out)
{
    for (const point &at : places) {
        if (!camera_may_stand(at))
            continue;
        bool clear = true;
        const double own = rules.over >= 0 ? from_figure(at, rules.over) : 0.0;
        for (const int k : rules.shown)
            clear = clear && from_figure(at, k) >= FIRST_VIEW_MARGIN &&
                    (rules.over < 0 || k == rules.over || from_figure(at, k) > own);
        if (!clear)
            continue;
        // Too wide or too high for the picture whichever way it turns: no need to aim.
        view towards = looking(at, marks[marks.size() / 2]);
        towards.fov = fov;
        const view v0 = aimed(towards, marks, UI_WIDTH / 2, UI_HEIGHT / 2);
        const picture_box all = box_of(v0, marks);
        if (all.depth < 0 || all.right - all.left > UI_WIDTH - 2 * FRAME_MARGIN ||
            all.bottom - all.top > UI_HEIGHT - 2 * FRAME_MARGIN)
            continue;
        for (const auto &[x, y] : middles) {
            const view v = aimed(v0, marks, x, y, 3);
            if (!rest_holds(v, rules))
                continue;
            for (const move_start &s : starts) {
                out = {started(v, s, marks), v};
                if (move_holds(out, glide, rules, ease))
                    return true;
            }
        }
    }
    return false;
}

// Places behind the figure on `seat`, out of the circle, nearest his eyes first: from `nearest`
// behind him on, up to `ceiling`.
std::vector<point> places_behind(int seat, double nearest, double ceiling)
{
    const double turn = seat * 2.0 * PI / STUDIO_SEATS, facing = turn + PI;
    const point eyes = on_circle(STUDIO_SEAT_RADIUS, turn, EYE_HEIGHT);
    std::vector<std::pair<double, point>> places;
    for (double back = nearest; back <= 8.0; back += 0.5)
        for (double side = -5.0; side <= 5.0; side += 0.5)
            for (double rise = 0.0; EYE_HEIGHT + rise <= ceiling; rise += 0.5) {
                const point at = beside(beside(eyes, facing + PI, back, rise), facing - PI / 2, side, 0.0);
                places.emplace_back(std::hypot(std::hypot(at.x - eyes.x, at.y - eyes.y), at.z - eyes.z), at);
            }
    std::stable_sort(places.begin(), places.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<point> out;
    for (const auto &p : places)
        out.push_back(p.second);
    return out;
}

// Points about the middle of the picture, the nearest first.
std::vector<std::pair<double, double>> middles_about(double x, double y, double wide, double high, double step)
{
    std::vector<std::pair<double, double>> out;
    for (double dx = -wide; dx <= wide; dx += step)
        for (double dy = -high; dy <= high; dy += step)
            out.emplace_back(x + dx, y + dy);
    std::stable_sort(out.begin(), out.end(), [&](const auto &a, const auto &b) {
        return std::hypot(a.first - x, a.second - y) < std::hypot(b.first - x, b.second - y);
    });
    return out;
}

// The feet and the top of the head of each figure.
std::vector<point> figure_marks(const std::vector<int> &seats)
{
    std::vector<point> out;
    for (const int k : seats) {
        const point f = seat_feet(k);
        out.push_back(f);
        out.push_back({f.x, f.y, f.z + FIGURE_TALL});
    }
    return out;
}

// The chooser's move from the nearest place behind him and over his shoulder from which every
// frame holds the rules, the others at least `least` in every moment, with `ease` also while
// the lens eases in from the studio's; false when there is none.
bool chooser_move(int seat, int seats, int in_game, others_wanted least, bool ease, camera_move &out)
{
    shot_rules rules;
    rules.over = seat;
    rules.moments = chooser_moments(seats, in_game);
    rules.least = least;
    rules.no_rig = true;
    for (int k = 0; k < seats; ++k) {
        rules.shown.push_back(k);
        if (k != seat && k < in_game)
            rules.wanted.push_back(k);
    }
    std::vector<point> marks = figure_marks(rules.wanted);
    const point feet = seat_feet(seat);
    marks.push_back({feet.x, feet.y, feet.z + SHOULDERS_UP});
    marks.push_back({feet.x, feet.y, feet.z + FIGURE_TALL});
    return find_move(places_behind(seat, 0.5, CHOOSER_CEILING), marks, middles_about(420.0, 340.0, 240.0, 160.0, 40.0),
                     chooser_fov(seats, in_game), rules, CHOOSER_STARTS, CHOOSER_GLIDE, ease, out);
}

// The chooser's move: of those whose every frame holds, also while the lens eases in (then, where
// there is none, those that hold once it has), the first that shows every other player whole and
// apart in every moment, then whole in the picture, then as each moment wants them.
camera_move chooser_move(int seat, int seats, int in_game)
{
    camera_move move{};
    for (const bool ease : {true, false})
        for (const others_wanted least : {others_wanted::whole_apart, others_wanted::in_picture, others_wanted::anywhere}) {
            if (chooser_move(seat, seats, in_game, least, ease, move))
                return move;
        }
    // Over his right shoulder, his cheek at the frame's edge, across the circle.
    const double turn = seat * 2.0 * PI / STUDIO_SEATS, facing = turn + PI;
    const point eyes = on_circle(STUDIO_SEAT_RADIUS, turn, EYE_HEIGHT);
    const point at = beside(beside(eyes, facing + PI, 1.0, 0.9), facing - PI / 2, 0.6, 0.0);
    const point across = beside(beside(eyes, facing, 6.5, 0.0), facing - PI / 2, -0.6, 0.0);
    const view v = looking(at, point{across.x, across.y, 1.2});
    return {started(v, CHOOSER_STARTS[0], {}), v};
}

// The shot of those who stay after `seat` has left a studio of `seats`: from the nearest place
// behind his empty place from which every frame shows each of them whole and apart, clear of the
// exit's prompt, a slow move of STAY_GLIDE seconds, at the studio's lens (a push in where it can).
constexpr double STAY_GLIDE = 4.0;
const move_start STAY_STARTS[] = {{1.0, 0.0, 0.4, false}, {0.0, 1.0, 0.0, false}, {0.0, -1.0, 0.0, false},
                                  {-0.8, 0.0, 0.0, false}};

camera_move stay_move(int seat, int seats)
{
    shot_rules rules;
    rules.moments = {{"the exit", exit_panels(), exit_panels(), others_wanted::whole_apart, STUDIO_FOV}};
    for (int k = 0; k < seats; ++k)
        if (k != seat) {
            rules.shown.push_back(k);
            rules.wanted.push_back(k);
        }
    // Where there is none: across the circle from behind his place.
    const double turn = seat * 2.0 * PI / STUDIO_SEATS;
    const view last = looking(on_circle(STUDIO_SEAT_RADIUS + 2.4, turn, 3.6), on_circle(2.0, turn + PI, 1.0));
    const camera_move out{pulled_back(last, 1.0, 0.4), last};
    camera_move found;
    if (find_move(places_behind(seat, 1.0, CHOOSER_CEILING), figure_marks(rules.wanted),
                  middles_about(512.0, 340.0, 60.0, 60.0, 20.0), STUDIO_FOV, rules, STAY_STARTS, STAY_GLIDE, false, found))
        return found;
    return out;
}

// The first view of the flight in on a seat's close-up: inside the circle, high and wide, the
// figure whole before the camera and no other figure cut at the frame's edge.
view flight_start(int seat, const point &eyes, const point &chest, double facing)
{
    view best = looking(beside(eyes, facing - CLOSE_UP_OFF_AXIS, 5.0, 1.2), chest);
    double best_cost = 1e9;
    for (double distance = 3.6; distance <= 6.0; distance += 0.1)
        for (double off = -45.0; off <= 45.0; off += 2.5)
            for (double rise = 0.4; rise <= 1.8; rise += 0.1) {
                const view v = looking(beside(eyes, facing + off * PI / 180.0, distance, rise), chest);
                // Nearest to 5 m away, 20 degrees on the side away from the close-up's, 1.2 up.
                const double cost = std::fabs(distance - 5.0) + std::fabs(off + 20.0) / 20.0 + std::fabs(rise - 1.2);
                if (cost >= best_cost || !opens_clear(v, STUDIO_SEATS, seat) || !in_frame(body(v, seat), FRAME_MARGIN))
                    continue;
                best_cost = cost;
                best = v;
            }
    return best;
}

// The show's name on the big screen, in the picture.
picture_box show_name(const view &v)
{
    return box_of(v, {{SHOW_NAME_X, -SHOW_NAME_HALF_WIDTH, SHOW_NAME_BOTTOM},
                      {SHOW_NAME_X, SHOW_NAME_HALF_WIDTH, SHOW_NAME_BOTTOM},
                      {SHOW_NAME_X, -SHOW_NAME_HALF_WIDTH, SHOW_NAME_TOP},
                      {SHOW_NAME_X, SHOW_NAME_HALF_WIDTH, SHOW_NAME_TOP}});
}

// The winner's close-up: his face beside the windows the game opens over it, his face turned to
// the camera, the show's name whole above the hiscore table and the survey that follows it, and
// clear of every figure.
view winner_view(int seat, const point &eyes, double facing)
{
    std::vector<screen_panel> windows = panels_of("screen_hiscore");
    const std::vector<screen_panel> form = panels_of("screen_survey");
    windows.insert(windows.end(), form.begin(), form.end());
    view best = looking(beside(eyes, facing + CLOSE_UP_OFF_AXIS, 1.6, 0.0), eyes);
    double best_cost = 1e9;
    // Near enough for a close-up, far enough for his face to fit beside the windows.
    for (double distance = 1.8; distance <= 2.5; distance += 0.05)
        for (double off = -50.0; off <= 50.0; off += 5.0)
            for (double rise = -0.2; rise <= 0.6; rise += 0.1) {
                const point at = beside(eyes, facing + off * PI / 180.0, distance, rise);
                for (double face_x : {110.0, 914.0})
                    for (double face_y = 300.0; face_y <= 460.0; face_y += 40.0) {
                        const double cost = std::fabs(off - 20.0) / 20.0 + std::fabs(distance - 2.0) + std::fabs(face_y - 360.0) / 200.0;
                        if (cost >= best_cost)
                            continue;
                        const view v = aimed(looking(at, eyes), {beside(eyes, 0, 0, -0.2), beside(eyes, 0, 0, 0.25)}, face_x, face_y);
                        const picture_box face = head(v, seat), name = show_name(v);
                        if (!in_frame(face, FRAME_MARGIN) || !clear_of_panels(face, windows) || !in_frame(name, FRAME_MARGIN) ||
                            !clear_of_panels(name, windows))
                            continue;
                        bool clear = true;
                        for (int k = 0; clear && k < STUDIO_SEATS; ++k)
                            clear = !body(v, k).overlaps(name);
                        const view first = pulled_back(v, 1.6, 0.5);
                        for (int k = 0; clear && k < STUDIO_SEATS; ++k)
                            clear = from_figure(first.at, k) >= FIRST_VIEW_MARGIN && from_figure(at, k) >= 0.9;
                        if (!clear)
                            continue;
                        best_cost = cost;
                        best = v;
                    }
            }
    return best;
}

// The confetti over the winner: a shower from over the stage that falls for a few seconds and
// then is born again, each piece born in a square CONFETTI_SPREAD about the emitter each way.
// What it may reach: a round column about the emitter (the square, the drift of its sideways
// speed over the longest life, its wobble and the piece's own size), from CONFETTI_RISE above it
// down to the floor, which hides what falls through it.
constexpr double CONFETTI_HEIGHT = 4.2, CONFETTI_SPREAD = 0.3, CONFETTI_RISE = 0.3, CONFETTI_SIDE_SPEED = 0.05,
                 CONFETTI_LIFE = 3.0, CONFETTI_LIFE_MORE = 1.0, CONFETTI_WOBBLE = 0.15, CONFETTI_SIZE = 0.14;
constexpr double CONFETTI_REACH = CONFETTI_SPREAD * 1.415 + CONFETTI_SIDE_SPEED * (CONFETTI_LIFE + CONFETTI_LIFE_MORE) +
                                  CONFETTI_WOBBLE + CONFETTI_SIZE * 0.71;
// It falls behind him, this much deeper in the close-up than his face, and so never before it.
constexpr double CONFETTI_BEHIND = 0.3;

// Points round what the confetti from an emitter at `at` may reach (a polygon about the circle).
std::vector<point> confetti_reach(const point &at)
{
    constexpr int SIDES = 16;
    const double r = CONFETTI_REACH / std::cos(PI / SIDES);
    std::vector<point> out;
    for (int k = 0; k < SIDES; ++k)
        for (const double z : {0.0, at.z + CONFETTI_RISE})
            out.push_back(beside({at.x, at.y, z}, k * 2.0 * PI / SIDES, r, 0.0));
    return out;
}

// Where the confetti falls in the winner's close-up `v`: behind him, so that none of it comes
// before his face, and beside the windows the game lays over the close-up, so that none shows
// through them, on his side of them; of such places, the one where the picture shows most of the
// square it is born in (at the height of his face) across, the nearest over him.
point confetti_place(int seat, const view &v, const point &eyes)
{
    std::vector<screen_panel> windows = panels_of("screen_hiscore");
    const std::vector<screen_panel> form = panels_of("screen_survey");
    windows.insert(windows.end(), form.begin(), form.end());
    const view_axes axes(v);
    const pixel face_at = project(axes, eyes);
    const double face = face_at.depth;
    const bool right_side = face_at.x > UI_WIDTH / 2;
    const point feet = seat_feet(seat);
    point best = {feet.x, feet.y, CONFETTI_HEIGHT};
    double best_width = -1.0, best_distance = 1e9;
    for (double dx = -5.0; dx <= 5.0; dx += 0.1)
        for (double dy = -5.0; dy <= 5.0; dy += 0.1) {
            const point at{feet.x + dx, feet.y + dy, CONFETTI_HEIGHT};
            if (horizontal(at) + CONFETTI_REACH > CAMERA_REACH)
                continue;
            const picture_box reach = box_of(axes, confetti_reach(at));
            if (reach.depth < face + CONFETTI_BEHIND || !clear_of_panels(reach, windows) ||
                (right_side ? reach.left < UI_WIDTH / 2 : reach.right > UI_WIDTH / 2))
                continue;
            const picture_box born = box_of(axes, {{at.x - CONFETTI_SPREAD, at.y - CONFETTI_SPREAD, eyes.z},
                                                   {at.x + CONFETTI_SPREAD, at.y - CONFETTI_SPREAD, eyes.z},
                                                   {at.x - CONFETTI_SPREAD, at.y + CONFETTI_SPREAD, eyes.z},
                                                   {at.x + CONFETTI_SPREAD, at.y + CONFETTI_SPREAD, eyes.z}});
            const double width = std::max(0.0, std::min(born.right, UI_WIDTH) - std::max(born.left, 0.0));
            const double distance = std::hypot(dx, dy);
            if (width < best_width - 1.0 || (width < best_width + 1.0 && distance >= best_distance))
                continue;
            best = at;
            best_width = width;
            best_distance = distance;
        }
    return best;
}

} // namespace

const std::vector<screen_panel> &screen_panels()
{
    static const std::vector<screen_panel> panels = {
        {"screen_game", "the ratings", 8, 8, 300, 214},
        {"screen_game", "the round clock", 880, 8, 136, 52},
        {"screen_game", "the prompts", 312, 4, 566, 94},
        {"screen_game", "the question panel", 0, 520, 1024, 248},
        {"screen_game", "the opponent selector", 700, 68, 316, 444},
        {"screen_vote", "the card", 624, 40, 380, 600},
        {"screen_vote", "the prompt", 8, 8, 608, 56},
        {"screen_clean", "the prompt", 0, 696, 1024, 44},
        {"screen_command", "the seats along the top", 24, 16, 950, 84},
        {"screen_command", "the seats down the right side", 774, 108, 200, 360},
        {"screen_command", "the player's editor", 16, 204, 420, 392},
        {"screen_hiscore", "the table", 212, 144, 600, 480},
        {"screen_survey", "the form", 212, 144, 600, 480},
    };
    return panels;
}

std::vector<screen_panel> panels_of(const char *screen)
{
    std::vector<screen_panel> out;
    for (const screen_panel &p : screen_panels())
        if (std::string(p.screen) == screen)
            out.push_back(p);
    return out;
}

float chooser_fov(int seats, int in_game)
{
    // The narrowest lens, in steps of 10, through which the search finds every chooser's move
    // holding the rules of every moment, from its first frame on.
    return seats == 4 && in_game == 4 ? 100.0f : STUDIO_FOV;
}

float vote_fov(int seats)
{
    return seats == 7 || seats == 6 ? 110.0f : chooser_fov(seats, seats);
}

std::vector<chooser_moment> chooser_moments(int seats, int in_game)
{
    // What the game screen shows while the camera moves, and what comes with the question.
    std::vector<screen_panel> standing, question, opponent;
    for (const screen_panel &p : panels_of("screen_game")) {
        const std::string what = p.what;
        if (what != "the opponent selector")
            question.push_back(p);
        if (what != "the opponent selector" && what != "the question panel")
            standing.push_back(p);
        opponent.push_back(p);
    }
    std::vector<screen_panel> vote = panels_of("screen_vote"), vote_prompt;
    for (const screen_panel &p : vote)
        if (std::string(p.what) == "the prompt")
            vote_prompt.push_back(p);
    const float lens = chooser_fov(seats, in_game);
    // The final's two finalists answer under the game screen, each the other's only rival.
    if (in_game < seats)
        return {{"his question", question, standing, others_wanted::whole_apart, lens}};
    switch (seats) {
    case 7:
    case 6:
        // The view the vote wants of the others leaves no room for them under the game screen.
        return {{"the vote", vote, vote_prompt, others_wanted::whole_apart, vote_fov(seats)},
                {seats == 6 ? "his topic or question" : "his question", question, standing, others_wanted::anywhere, lens}};
    case 4:
    case 3:
        return {{"the opponent", opponent, standing, others_wanted::whole_apart, lens}};
    default:
        return {{seats == 5 ? "his topic or question" : "his question", question, standing, others_wanted::in_picture, lens}};
    }
}

std::vector<screen_panel> exit_panels()
{
    return panels_of("screen_clean");
}

std::string chooser_file(int seats, bool final_studio)
{
    return final_studio ? "final_choosers.isc" : "choosers" + std::to_string(seats) + ".isc";
}

std::string studio_chooser_script(int seats, int in_game)
{
    if (seats < 1 || seats > STUDIO_SEATS || in_game < 1 || in_game > seats)
        throw std::out_of_range("studio_chooser_script: " + std::to_string(in_game) + " of " + std::to_string(seats));
    std::string out;
    append(out,
           "// The choosers' views and lenses of a studio of %d figures, %d in the game, and the views of those\n"
           "// who stay after an exit, made by tools/locationgen.\n",
           seats, in_game);
    // The choosers' views are framed for their own lens, which comes with each of them and
    // with the vote; every other view for the studio's, which comes with it, at once as a
    // player leaves.
    const double lens = chooser_fov(seats, in_game);
    append(out,
           "create camera_operator { string id = \"chooser_lens\"; string camera = \"camera\"; float fov = %.0f; float fov_time = %.1f; };\n"
           "create camera_operator { string id = \"vote_lens\"; string camera = \"camera\"; float fov = %.0f; float fov_time = %.1f; };\n"
           "create camera_operator { string id = \"studio_lens\"; string camera = \"camera\"; float fov = %.0f; float fov_time = %.1f; };\n"
           "create camera_operator { string id = \"round_lens\"; string camera = \"camera\"; float fov = %.0f; float fov_time = 0; };\n",
           lens, double(CHOOSER_LENS_TIME), double(vote_fov(seats)), double(CHOOSER_LENS_TIME), double(STUDIO_FOV),
           double(CHOOSER_LENS_TIME), double(STUDIO_FOV));
    for (int seat = 0; seat < seats; ++seat) {
        const camera_move move = chooser_move(seat, seats, in_game);
        path(out, "chooser" + std::to_string(seat) + "_path", "accel_mover" + std::to_string(seat) + "_y",
             {move.first, move.last}, {CHOOSER_GLIDE, 0.5});
    }
    // A round's studio: those who stay after a seat's exit.
    if (in_game == seats)
        for (int seat = 0; seat < seats; ++seat) {
            const std::string n = std::to_string(seat);
            const camera_move move = stay_move(seat, seats);
            path(out, "stay" + n + "_path", "stay_view" + n, {move.first, move.last}, {STAY_GLIDE, 0.5});
        }
    return out;
}

std::string studio_seat_script(int seat, seat_kind kind)
{
    if (seat < 0 || seat >= STUDIO_SEATS)
        throw std::out_of_range("studio_seat_script: no seat " + std::to_string(seat));
    const std::string n = std::to_string(seat);
    const double turn = seat * 2.0 * PI / STUDIO_SEATS;
    // Facing the centre.
    const double facing = turn + PI;
    const point foot = on_circle(STUDIO_SEAT_RADIUS, turn, 0.0);
    const point eyes = on_circle(STUDIO_SEAT_RADIUS, turn, EYE_HEIGHT);
    const point chest = on_circle(STUDIO_SEAT_RADIUS, turn, EYE_HEIGHT - CLOSE_UP_DROP);

    // The medium close-up from the front, off the axis towards the seat's left neighbour side.
    const view close_up = looking(beside(eyes, facing + CLOSE_UP_OFF_AXIS, CLOSE_UP_DISTANCE, 0.0), chest);
    // The flight in: from high in the circle's middle, wide, gliding down to him.
    const view start = flight_start(seat, eyes, chest, facing);
    const view near = looking(beside(eyes, facing + CLOSE_UP_OFF_AXIS, CLOSE_UP_DISTANCE + 0.9, 0.35), chest);

    std::string out;
    append(out, "// Seat %d, made by tools/locationgen: the figure of the location's player entry %d on its podium.\n",
           seat, seat);
    // One who has left is gone from the final's stage, as a round's leaver goes below the floor:
    // his figure (without its shadow), his podium and its lamp panels are there for the game
    // to name, but not shown.
    const bool out_of_game = kind == seat_kind::out_of_game;
    const std::string shown = out_of_game ? "int visible = 0;" : "int visible = 1;";
    model(out, "pillar" + n, foot, facing,
          ("string model_name = \"models/pillar\"; int accept_shadows = 0; float shadow_size = 0; " + shown + " int lighting = 1;").c_str());
    append(out, "create model : studio_figure { string id = \"player%d\"; vec3 position = %s; vec3 angles = %s;\n"
                "    int player_index = %d; int pick_index = %d;%s };\n",
           seat, vec(on_circle(STUDIO_SEAT_RADIUS, turn, PODIUM_TOP)).c_str(), angles(0.0, facing).c_str(), seat, seat,
           out_of_game ? " int visible = 0; float shadow_size = 0;" : "");

    // The podium's front: white while its contestant plays.
    model(out, "lamp_white" + n, foot, facing,
          ("string model_name = \"models/lamp_white\"; int accept_shadows = 0; float shadow_size = 0; " + shown + " int lighting = 0;").c_str());
    append(out, "create model_revealer { string id = \"lamp_white%d_show\"; string model_id = \"lamp_white%d\"; float time = 0.8; };\n",
           seat, seat);
    lamp(out, seat, "green", "red", foot, facing);
    lamp(out, seat, "red", "green", foot, facing);
    const point over_head = on_circle(STUDIO_SEAT_RADIUS, turn, EYE_HEIGHT + 0.5);
    sparks(out, "sparks_right" + n, over_head, "vec3 color0 = [0.5 1 0.4]; vec3 color1 = [1 0.9 0.2];", 4.0, 90);
    sparks(out, "sparks_wrong" + n, over_head, "vec3 color0 = [1 0.25 0.1]; vec3 color1 = [0.4 0 0];", -0.5, 50);

    if (kind == seat_kind::finalist) {
        // The winner: his lamp green, confetti behind him, the camera pushing in on his face.
        const view push_to = winner_view(seat, eyes, facing);
        append(out,
               "create particles { string id = \"confetti%d\"; vec3 position = %s; vec3 angles = [0 0 0]; int active = 0;\n"
               "    int count = 160; string texture = \"spark\"; vec3 color0 = [1 0.85 0.3]; vec3 color1 = [1 0.3 0.8]; int add = 1;\n"
               "    int infinite = 1; int start_gradually = 1; float lifetime = %.2f; float lifetime_delta = %.2f; float stable_lifepart = 0.6;\n"
               "    vec3 position_delta = [%.2f %.2f %.2f]; vec3 veclocity = [0 0 -0.6]; vec3 velocity_delta = [%.2f %.2f 0.2];\n"
               "    float size = %.2f; float size_grow = 0; float gravity = 0.3; float rotation_period = 0.7;\n"
               "    float wobble_radius = %.2f; float wobble_period = 1.2; int wobble_lerp = 1; };\n",
               seat, vec(confetti_place(seat, push_to, eyes)).c_str(), CONFETTI_LIFE, CONFETTI_LIFE_MORE, CONFETTI_SPREAD,
               CONFETTI_SPREAD, CONFETTI_RISE, CONFETTI_SIDE_SPEED, CONFETTI_SIDE_SPEED, CONFETTI_SIZE, CONFETTI_WOBBLE);
        path(out, "winner" + n + "_path", "winner_push" + n, {pulled_back(push_to, 1.6, 0.5), push_to}, {4.0, 1.0});
        relay(out, "pillar" + n + "_slideout_go", 0,
              {{"winner_push" + n, 1}, {"confetti" + n, 1}, {"lamp_green" + n + "_show", 1}, {"sparks_right" + n, 1},
               {"winner_light", 1}, {"duel_over", 1}, {"cue_out", 1}, {"round_lens", 1}});
    } else {
        leaving(out, seat);
    }

    append(out, "create model_revealer { string id = \"revealer%d\"; string model_id = \"player%d\"; float time = 0.5; };\n", seat,
           seat);
    append(out,
           "create camera_operator { string id = \"cam_player%d\"; string camera = \"camera\"; float fov = 35; float fov_time = 1;\n"
           "    string look_at = \"player%d\"; };\n",
           seat, seat);

    // Camera moves that end by themselves.
    // Each starts with a cut to its first view, so no move crosses the circle from wherever the
    // camera was.
    const int path_number = (seat + 7) % STUDIO_SEATS + 1;
    path(out, "seat" + n + "_path", "path_mover" + std::to_string(path_number), {start, near, close_up}, {1.8, 1.2, 0.5});
    if (seat < 7)
        path(out, "close_up" + n + "_path", "interp_mover" + n, {near, close_up}, {1.5, 0.5});
    return out;
}

} // namespace locationgen
