// The seats of the game's studios, as location script text for the demo data.
//
// Every studio stands its players on podiums on a circle of radius STUDIO_SEAT_RADIUS round
// the floor's centre, seat i at i x 45 degrees from +x (the floor's locators "seat<i>"), each
// figure on its podium's platform (PODIUM_TOP above the floor, feet at the model's origin)
// facing the centre. studio_seat_script(i, kind) gives the entities of seat i that the game
// names by the seat's model number i:
//   "pillar<i>" (the podium), "player<i>" (the location's player entry i, pick index i);
//   the lamp panels on the podium's front: "lamp_white<i>" (lit while the seat plays; a dark
//   podium for a seat that is out), "lamp_green<i>" and "lamp_red<i>" (hidden until their
//   relays "lamp_green<i>_relay" and "lamp_red<i>_relay" light one of them, the other going
//   out, for 2.5 seconds, with sparks over the figure, "sparks_right<i>" or "sparks_wrong<i>",
//   and the cue "cue_right" or "cue_wrong");
//   "pillar<i>_slideout_go": in a round his lamp goes dark, red sparks fly, the cue "cue_out"
//   plays and the trap "trap<i>" opens in the floor under his podium (a dark shaft in a rim of
//   light, drawn over the floor, so that what goes below it is cut off at its rim); podium,
//   lamp panels and figure sink into it together, the figure's head below the floor within
//   5 seconds, and the trap closes; the camera stands before him and tilts down with them
//   ("leave_view<i>"), then cuts to those who stay, over the circle from behind his empty place
//   ("stay_view<i>"), all within the 8 seconds before the next round; in the final it is the
//   winner's moment instead:
//   the camera pushes in on his face ("winner_push<i>"), confetti falls, his lamp turns green,
//   "winner_light" comes up, "cue_out";
//   "revealer<i>" (shows or hides the figure), "cam_player<i>" (narrows the view of the camera
//   "camera" onto the figure and follows it);
//   camera moves of the camera "camera" that end by themselves, so that a sequence may wait for
//   them, each a cut to its first view and a move from there: "path_mover<k>" with
//   k = ((i + 7) mod 8) + 1 (a flight in from the circle's middle, high and wide, to a medium
//   close-up from the front, at eye level, 20 degrees off his axis, his face in the upper
//   third) and, for i < 7, "interp_mover<i>" (a slow push in to that close-up). The first view
//   of every move stands FIRST_VIEW_MARGIN or more from every figure and cuts no figure at the
//   frame's edge (the close-up's own subject aside).
// The winner's push-in ends on his face beside the window the game opens over it (the hiscore
// table, the winner's form) with the show's name on the big screen above that window.
// studio_chooser_script(seats, in_game) gives "accel_mover<i>_y" for every seat i < seats of a
// studio showing `seats` figures, the first `in_game` of them still playing: the view of the
// one who chooses (his question, his topic, his opponent, his vote), from behind him and over
// his shoulder, that shows every other player in the game whole, clear of the panels of the
// screen the game lays over it in that studio (chooser_panels(seats)), no head behind another
// figure or podium; always from under the light rig, none of it in the picture. Where no place
// behind him frames them all beside the panels (the circle seen from behind him is wider than
// the picture left of the vote's card), the camera stands as little far round the circle as
// does.
// A studio script includes the seats of the players it shows and the choosers' views of its
// size; the hall it includes first gives the camera, the set and the figures' template
// "studio_figure".
#pragma once

#include <string>
#include <vector>

namespace locationgen {

constexpr int STUDIO_SEATS = 8;
constexpr float STUDIO_SEAT_RADIUS = 4.0f;
// The height of a podium's platform, where its figure's feet are.
constexpr float PODIUM_TOP = 0.6f;

enum class seat_kind {
    round,       // a round's studio: lamps, sparks, stings; leaving sinks the podium
    finalist,    // the final's: the same, and leaving is the winner's moment
    out_of_game, // the final's seats of those who left: a dark podium
};

// Seat 0 .. STUDIO_SEATS - 1; another number throws std::out_of_range.
std::string studio_seat_script(int seat, seat_kind kind = seat_kind::round);

// 1 <= in_game <= seats <= STUDIO_SEATS, else std::out_of_range.
std::string studio_chooser_script(int seats, int in_game);
// The file a studio of `seats` figures includes for them: "choosers<seats>.isc", the final's
// "final_choosers.isc".
std::string chooser_file(int seats, bool final_studio);

// The show's name on the big screen over the backdrop's middle (tools/modelgen's show_screen
// with tools/imagegen's picture of it): a box of the world facing the stage (-x).
constexpr float SHOW_NAME_X = 11.4f, SHOW_NAME_HALF_WIDTH = 2.4f, SHOW_NAME_BOTTOM = 3.95f, SHOW_NAME_TOP = 4.85f;

// The studio camera's fov (the engine's doubled vertical angle). A chooser's views are framed
// for the lens of his studio, chooser_fov(seats), wider where the others do not fit beside the
// panels from behind him at the studio's fov: round 1's eight figures and round 4's five at 100,
// the votes of rounds 2 and 3 (7 and 6 figures) and round 5's opponents (4) at 110. The
// choosers' script gives the camera operators "chooser_lens" (chooser_fov(seats), eased over
// CHOOSER_LENS_TIME) and "studio_lens" (STUDIO_FOV, eased alike), which the game activates
// with each question's camera move (its own player's view, any other); "cue_vote" activates
// "chooser_lens" as a vote opens, and "round_lens" gives the camera STUDIO_FOV at once as the
// voted-out player leaves.
constexpr float STUDIO_FOV = 90.0f;
constexpr float CHOOSER_LENS_TIME = 0.6f;
float chooser_fov(int seats);

// The first view of every camera move keeps this far from every figure's upright axis.
constexpr float FIRST_VIEW_MARGIN = 1.5f;

// A panel of a game screen over the studio, in the user interface's 1024 x 768 space, as its
// screen script places it (data/scripts/<screen>.isc; a test holds the two together).
struct screen_panel {
    const char *screen;
    const char *what;
    float left, top, width, height;
};
const std::vector<screen_panel> &screen_panels();
// The panels over the choosers' views in a studio of `seats` figures: the vote's (rounds 2 and
// 3 point at the one voted against), all of the game screen's (rounds 5 and 6 point at an
// opponent with the selector open), the game screen's but its opponent selector (round 4's
// topic, round 1's and the final's questions; the final's studio has eight).
std::vector<screen_panel> chooser_panels(int seats);

} // namespace locationgen
