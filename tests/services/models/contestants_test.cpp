// The 24 contestants as the demo build makes them (make_models' skeleton, make_contestants'
// figures, textures and portraits, the game's player definition), loaded through the model
// manager and skinned by the engine.
#include "anim_fixture.h"

#include "importers/bitmap.h"
#include "importers/models.h"
#include "tools/modelgen/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

class contestants : public anim_fixture
{
protected:
    void SetUp() override
    {
        anim_fixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(load_demo_player(player));
        ASSERT_EQ(modelgen::CONTESTANTS, player->anim()->part_count());
    }
    void TearDown() override
    {
        if (player)
            release(player);
        anim_fixture::TearDown();
    }

    static std::string part(int n) { return "contestant" + std::to_string(n); }

    // The skinned vertices of figure n in key frame f, through the engine's skinning.
    std::vector<vec3> skinned(int n, int f)
    {
        skelanim_data_c *d = player->anim();
        d->pose(f, f, 0.0f);
        const skinned_mesh_c *mesh = d->part_geometry(d->find_part(part(n).c_str()));
        std::vector<lit_vertex_s> out(mesh->vertices_count());
        mesh->skin(out.data());
        std::vector<vec3> points;
        for (const lit_vertex_s &v : out)
            points.push_back({v.x, v.y, v.z});
        return points;
    }

    skelanim_resource_c *player = nullptr;
};

vec3 cross_of(const vec3 &a, const vec3 &b)
{
    vec3 out;
    out.cross(a, b);
    return out;
}

// The closest point of triangle abc to p (Ericson's region tests).
vec3 closest_on_triangle(const vec3 &p, const vec3 &a, const vec3 &b, const vec3 &c)
{
    const vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const vec3 bp = p - b;
    const float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const vec3 cp = p - c;
    const float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Distance from p to the surface of the faces, negative inside: the sign is that of the
// closest face that p lies most squarely in front of or behind. Faces are stored so that
// (p1 - p0) x (p2 - p0) points inwards.
float signed_distance(const vec3 &p, const std::vector<vec3> &v, const std::vector<geo_face_s> &faces,
                      const std::vector<uint32_t> &candidates)
{
    float best = 1e9f, sign = 1, squareness = -1;
    for (uint32_t k : candidates) {
        const geo_face_s &f = faces[k];
        const vec3 &a = v[f.index[0]], &b = v[f.index[1]], &c = v[f.index[2]];
        const vec3 q = closest_on_triangle(p, a, b, c);
        const float d = (p - q).length();
        vec3 inward = cross_of(b - a, c - a);
        const float area = inward.length();
        if (area < 1e-12f)
            continue;
        inward *= 1 / area;
        const float facing = d > 1e-7f ? std::abs(dot(inward, p - q)) / d : 1.0f;
        if (d < best - 1e-6f || (d < best + 1e-6f && facing > squareness)) {
            best = std::min(best, d);
            squareness = facing;
            sign = dot(inward, p - q) > 0 ? -1.0f : 1.0f;
        }
    }
    return sign * best;
}

TEST_F(contestants, every_figure_keeps_its_parts_together_in_every_key_frame)
{
    // Every piece sinks into the piece it hangs on in the bind pose, and in every key frame
    // its part near that contact still sinks at least half as deep: a piece that turns in
    // its socket keeps filling it, one that comes away leaves a gap. Within a piece the
    // surface stays closed and no edge grows to twice its length.
    skelanim_data_c *d = player->anim();
    const int frames = int(d->skeleton()->frames_count());
    ASSERT_EQ(20, frames);
    for (int n = 0; n < modelgen::CONTESTANTS; ++n) {
        SCOPED_TRACE(part(n));
        const modelgen::figure_mesh figure = modelgen::build_figure(modelgen::contestant_of(n));
        const skinned_mesh_c *mesh = d->part_geometry(d->find_part(part(n).c_str()));
        ASSERT_EQ(figure.mesh.vertices.size(), mesh->vertices_count());
        ASSERT_EQ(figure.mesh.faces.size(), mesh->faces_count());
        const std::vector<geo_face_s> &faces = figure.mesh.faces;
        const std::vector<vec3> bind = skinned(n, 0);

        struct contact
        {
            std::vector<uint32_t> region, candidates;
            float depth;
        };
        std::vector<contact> contacts;
        // The deepest point of the region, or the first found at least `enough` deep.
        auto deepest = [&](const contact &c, const std::vector<vec3> &v, float enough) {
            float depth = 1e9f;
            for (uint32_t i : c.region)
                if ((depth = std::min(depth, signed_distance(v[i], v, faces, c.candidates))) <= enough)
                    break;
            return depth;
        };
        for (const modelgen::figure_piece &piece : figure.pieces) {
            SCOPED_TRACE(piece.name);
            // Closed: every edge, its ends welded by position, borders exactly two faces.
            std::map<std::pair<uint32_t, uint32_t>, int> edges;
            std::map<std::tuple<long, long, long>, uint32_t> welded;
            auto weld = [&](uint32_t i) {
                const vec3 &p = bind[i];
                const auto key = std::make_tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5));
                return welded.emplace(key, uint32_t(welded.size())).first->second;
            };
            for (uint32_t f = piece.first_face; f < piece.first_face + piece.face_count; ++f)
                for (int e = 0; e < 3; ++e) {
                    const uint32_t a = weld(faces[f].index[e]), b = weld(faces[f].index[(e + 1) % 3]);
                    ++edges[{std::min(a, b), std::max(a, b)}];
                }
            EXPECT_TRUE(std::all_of(edges.begin(), edges.end(), [](const auto &e) { return e.second == 2; }))
                << "an open or torn surface";
            if (piece.parent < 0)
                continue;
            const modelgen::figure_piece &parent = figure.pieces[piece.parent];
            contact c{{}, {}, 0};
            std::vector<uint32_t> all, sunk;
            // The parent's faces within reach of the piece.
            vec3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
            for (uint32_t i = piece.first_vertex; i < piece.first_vertex + piece.vertex_count; ++i)
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], bind[i][a] - 0.3f);
                    high[a] = std::max(high[a], bind[i][a] + 0.3f);
                }
            for (uint32_t f = parent.first_face; f < parent.first_face + parent.face_count; ++f) {
                const vec3 &p = bind[faces[f].index[0]];
                if (p.x > low.x && p.y > low.y && p.z > low.z && p.x < high.x && p.y < high.y && p.z < high.z)
                    all.push_back(f);
            }
            for (uint32_t i = piece.first_vertex; i < piece.first_vertex + piece.vertex_count; ++i)
                if (signed_distance(bind[i], bind, faces, all) < 0)
                    sunk.push_back(i);
            auto near_sunk = [&](const vec3 &p, float r) {
                return std::any_of(sunk.begin(), sunk.end(), [&](uint32_t i) { return (bind[i] - p).length() < r; });
            };
            std::map<std::tuple<long, long, long>, uint32_t> distinct; // a pole is one point
            for (uint32_t i = piece.first_vertex; i < piece.first_vertex + piece.vertex_count; ++i)
                if (near_sunk(bind[i], 0.1f))
                    distinct.emplace(std::make_tuple(std::lround(bind[i].x * 1e5), std::lround(bind[i].y * 1e5),
                                                     std::lround(bind[i].z * 1e5)),
                                     i);
            for (const auto &entry : distinct)
                c.region.push_back(entry.second);
            // The parent's faces near the contact, which is all a key frame can bring closer.
            for (uint32_t f : all)
                if (near_sunk((bind[faces[f].index[0]] + bind[faces[f].index[1]] + bind[faces[f].index[2]]) * (1 / 3.0f), 0.15f))
                    c.candidates.push_back(f);
            // Deepest first, where a key frame most likely still finds it.
            std::vector<std::pair<float, uint32_t>> order;
            for (uint32_t i : c.region)
                order.push_back({signed_distance(bind[i], bind, faces, c.candidates), i});
            std::sort(order.begin(), order.end());
            for (size_t r = 0; r < order.size(); ++r)
                c.region[r] = order[r].second;
            c.depth = order.empty() ? 1e9f : order[0].first;
            EXPECT_LT(c.depth, -0.002f) << piece.name << " does not sink into " << parent.name;
            contacts.push_back(c);
        }

        for (int f = 1; f < frames; ++f) {
            SCOPED_TRACE("key frame " + std::to_string(f));
            const std::vector<vec3> posed = skinned(n, f);
            size_t k = 0;
            for (const modelgen::figure_piece &piece : figure.pieces) {
                float stretch = 0;
                for (uint32_t i = piece.first_face; i < piece.first_face + piece.face_count; ++i)
                    for (int e = 0; e < 3; ++e) {
                        const uint32_t a = faces[i].index[e], b = faces[i].index[(e + 1) % 3];
                        const float before = (bind[a] - bind[b]).length();
                        if (before > 1e-4f)
                            stretch = std::max(stretch, (posed[a] - posed[b]).length() / before);
                    }
                EXPECT_LT(stretch, 2.0f) << piece.name;
                if (piece.parent < 0)
                    continue;
                const contact &c = contacts[k++];
                EXPECT_LE(deepest(c, posed, c.depth / 2), c.depth / 2) << piece.name << " comes away from "
                                                          << figure.pieces[piece.parent].name;
            }
        }
    }
}

TEST_F(contestants, every_figure_plays_every_gesture_of_the_skeleton)
{
    skelanim_data_c *d = player->anim();
    for (int n = 0; n < modelgen::CONTESTANTS; ++n) {
        SCOPED_TRACE(part(n));
        for (int other = 0; other < modelgen::CONTESTANTS; ++other)
            player->switch_part(part(other).c_str(), other == n);
        ASSERT_EQ(1u, player->active_parts().size());
        for (int g = 0; g < d->gesture_count(); ++g) {
            const skelanim_gesture_s &gesture = d->gesture(g);
            SCOPED_TRACE(gesture.name);
            player->play_gesture(gesture.name);
            float waited = 0;
            while (text_query(player, "model_get_current_gesture") != gesture.name && waited < 5) {
                tick(0.05f);
                waited += 0.05f;
            }
            ASSERT_LT(waited, 5.0f) << "never started";
            // Through its play time the figure stays whole and moves.
            const float playtime = gesture.mode == GESTURE_STATIC ? 0.1f : gesture.times[gesture.branches_count - 1];
            IDirect3DVertexBuffer8 *vb = player->active_parts()[0].vertex_buffer;
            const UINT count = d->part_geometry(player->active_parts()[0].part_index)->vertices_count();
            float moved = 0;
            std::vector<vec3> first;
            for (float t = 0; t < playtime; t += 0.05f) {
                tick(0.05f);
                const auto *v = static_cast<const lit_vertex_s *>(d3d->lock_vbuffer(sizeof(lit_vertex_s), vb, 0, count));
                float low = 1e9f, high = -1e9f, wide = 0;
                for (UINT i = 0; i < count; ++i) {
                    low = std::min(low, v[i].z);
                    high = std::max(high, v[i].z);
                    wide = std::max({wide, std::abs(v[i].x), std::abs(v[i].y)});
                    if (first.size() < count)
                        first.push_back({v[i].x, v[i].y, v[i].z});
                    else
                        moved = std::max(moved, (first[i] - vec3{v[i].x, v[i].y, v[i].z}).length());
                }
                d3d->unlock_vbuffer(vb);
                ASSERT_GT(low, -0.1f);
                ASSERT_LT(high, 2.8f);
                ASSERT_LT(wide, 1.3f);
            }
            if (gesture.mode != GESTURE_STATIC) {
                EXPECT_GT(moved, 0.05f) << "no visible motion";
            }
        }
    }
}

TEST_F(contestants, the_figures_keep_the_budget_the_ground_and_the_store_s_sexes)
{
    // The sex of every portrait in the player store.
    std::ifstream store(std::filesystem::path(ENGINE_SOURCE_DIR) / "data/scripts/players.isc", std::ios::binary);
    std::stringstream text;
    text << store.rdbuf();
    const std::string s = text.str();
    const std::regex record("portr_nmb = (\\d+);[^}]*int sex = (\\d);");
    int records = 0;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), record); it != std::sregex_iterator(); ++it, ++records)
        EXPECT_EQ(modelgen::contestant_of(std::stoi((*it)[1])).female, (*it)[2] == "1") << (*it)[1];
    EXPECT_EQ(modelgen::CONTESTANTS, records);

    skelanim_data_c *d = player->anim();
    float shortest = 1e9f, tallest = 0;
    for (int n = 0; n < modelgen::CONTESTANTS; ++n) {
        SCOPED_TRACE(part(n));
        EXPECT_LE(d->part_geometry(d->find_part(part(n).c_str()))->faces_count(), 3000u);
        bitmap_c texture;
        ASSERT_TRUE(texture.load(("models/player/" + part(n) + ".bmp").c_str()));
        EXPECT_EQ(256, texture.width());
        EXPECT_EQ(256, texture.height());
        const std::vector<vec3> bind = skinned(n, 0);
        float low = 1e9f, high = 0;
        for (const vec3 &p : bind) {
            low = std::min(low, p.z);
            high = std::max(high, p.z);
        }
        EXPECT_NEAR(0.0f, low, 1e-4f) << "the soles on the ground";
        shortest = std::min(shortest, high);
        tallest = std::max(tallest, high);
    }
    EXPECT_LE(tallest / shortest, 1.1f);
    EXPECT_GE(tallest / shortest, 1.03f) << "short and tall";
}

TEST_F(contestants, the_24_portraits_differ_from_each_other)
{
    bitmap_c sheet;
    ASSERT_TRUE(sheet.load("textures/vote_portraits.tga"));
    ASSERT_EQ(512, sheet.width());
    ASSERT_EQ(256, sheet.height());
    auto cell = [&](int n) {
        std::vector<int> channels;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t c = sheet.get_pixel(n % 8 * 64 + x, n / 8 * 64 + y);
                for (int shift : {0, 8, 16})
                    channels.push_back(int(c >> shift & 0xFF));
            }
        return channels;
    };
    auto difference = [](const std::vector<int> &a, const std::vector<int> &b) {
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += std::abs(a[i] - b[i]);
        return sum / double(a.size());
    };
    std::vector<std::vector<int>> cells;
    for (int n = 0; n < modelgen::CONTESTANTS; ++n)
        cells.push_back(cell(n));
    const std::vector<int> empty = cell(modelgen::CONTESTANTS);
    for (int a = 0; a < modelgen::CONTESTANTS; ++a) {
        EXPECT_GT(difference(cells[a], empty), 20.0) << a << " shows nobody";
        for (int b = a + 1; b < modelgen::CONTESTANTS; ++b)
            EXPECT_GT(difference(cells[a], cells[b]), 10.0) << a << " and " << b << " look alike";
    }
}

} // namespace

namespace {

// Points spread over the faces of the named pieces of a figure in its bind pose: the corners
// and a grid inside every face, so that outlines are found between the vertices too.
std::vector<vec3> surface_of(const modelgen::figure_mesh &figure, const std::vector<std::string> &names)
{
    std::vector<vec3> out;
    for (const modelgen::figure_piece &piece : figure.pieces) {
        if (std::find(names.begin(), names.end(), piece.name) == names.end())
            continue;
        for (uint32_t f = piece.first_face; f < piece.first_face + piece.face_count; ++f) {
            vec3 p[3];
            for (int k = 0; k < 3; ++k) {
                const float *q = figure.mesh.vertices[figure.mesh.faces[f].index[k]].position;
                p[k] = {q[0], q[1], q[2]};
            }
            constexpr int STEPS = 6;
            for (int a = 0; a <= STEPS; ++a)
                for (int b = 0; a + b <= STEPS; ++b)
                    out.push_back(p[0] + (p[1] - p[0]) * (float(a) / STEPS) + (p[2] - p[0]) * (float(b) / STEPS));
        }
    }
    return out;
}

// The outline seen along an axis: for every band of height `step` of coordinate `along`, the
// largest |coordinate `across`| (or, with top, for every band of |across| the largest along).
std::map<int, float> outline(const std::vector<vec3> &points, int along, int across, float step, bool top = false)
{
    std::map<int, float> out;
    for (const vec3 &p : points) {
        const int band = int(std::floor((top ? std::abs(p[across]) : p[along]) / step));
        const float value = top ? p[along] : std::abs(p[across]);
        auto it = out.find(band);
        if (it == out.end() || value > it->second)
            out[band] = value;
    }
    return out;
}

float outline_at(const std::map<int, float> &o, float at, float step)
{
    const auto it = o.find(int(std::floor(at / step)));
    return it == o.end() ? 0.0f : it->second;
}

// The height of the narrowest part of the trunk's front outline between two heights.
float narrowest(const std::map<int, float> &o, float step, float low, float high)
{
    float best = 1e9f, at = 0;
    for (const auto &[band, width] : o)
        if (band * step >= low && (band + 1) * step <= high && width < best)
            best = width, at = (band + 0.5f) * step;
    return at;
}

float colour_distance(uint32_t a, uint32_t b)
{
    float sum = 0;
    for (int shift : {0, 8, 16}) {
        const float d = float(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
        sum += d * d;
    }
    return std::sqrt(sum);
}

} // namespace

TEST_F(contestants, every_figure_has_sloping_shoulders_and_arms_in_human_proportion)
{
    // From the neck's side out to the shoulder the outline seen from the front falls all the
    // way, as a shoulder slopes, not a shelf; the elbows hang at the waist (the trunk's
    // narrowest between the hips and the chest), the wrists at the crotch; the upper arm is
    // about a twentieth of the height thick.
    const skeleton_instance_c *skeleton = player->anim()->skeleton();
    const vec3 shoulder = skeleton->joint_matrices(0)[skeleton->find_joint("arm_l")].transform_point({0, 0, 0});
    constexpr float STEP = 0.01f;
    float thickness = 0;
    for (int n = 0; n < modelgen::CONTESTANTS; ++n) {
        SCOPED_TRACE(part(n));
        const modelgen::figure_mesh figure = modelgen::build_figure(modelgen::contestant_of(n));
        const std::vector<vec3> trunk = surface_of(figure, {"trunk"});
        const std::map<int, float> top = outline(surface_of(figure, {"trunk", "arm_l", "arm_r"}), 2, 1, STEP, true);
        const float from = 0.1f, to = 0.24f;
        const float fall = outline_at(top, from, STEP) - outline_at(top, to, STEP);
        EXPECT_GT(fall / (to - from), std::tan(15 * ENGINE_PI / 180)) << "shoulders too flat";
        for (float y = from; y + 0.04f <= to + 1e-4f; y += 0.02f)
            EXPECT_GT(outline_at(top, y, STEP) - outline_at(top, y + 0.04f, STEP), 0.04f * std::tan(7 * ENGINE_PI / 180))
                << "a shelf at " << y;

        float crotch = 1e9f, height = 0;
        for (const vec3 &p : trunk)
            crotch = std::min(crotch, p.z), height = std::max(height, p.z);
        const std::map<int, float> front = outline(trunk, 2, 1, STEP);
        const float waist = narrowest(front, STEP, crotch + 0.12f, shoulder.z - 0.2f);
        EXPECT_NEAR(waist, shoulder.z - modelgen::ELBOW, 0.06f) << "the elbows at the waist";
        EXPECT_NEAR(crotch, shoulder.z - modelgen::WRIST, 0.06f) << "the wrists at the crotch";

        // The upper arm's depth halfway down to the elbow.
        float fore = -1e9f, back = 1e9f;
        for (const vec3 &p : surface_of(figure, {"arm_l"}))
            if (std::abs(p.z - (shoulder.z - modelgen::ELBOW / 2)) < 0.01f)
                fore = std::max(fore, p.x), back = std::min(back, p.x);
        EXPECT_GT((fore - back) / height, 0.042f) << "a thin arm";
        thickness += (fore - back) / height / modelgen::CONTESTANTS;
    }
    EXPECT_GT(thickness, 0.047f) << "thin arms";
}

TEST_F(contestants, a_woman_is_wider_at_bust_and_hips_than_at_her_waist)
{
    // Seen from the front her hips, seen from the side her bust stand out from a waist at
    // her elbows' height.
    const skeleton_instance_c *skeleton = player->anim()->skeleton();
    const vec3 shoulder = skeleton->joint_matrices(0)[skeleton->find_joint("arm_l")].transform_point({0, 0, 0});
    constexpr float STEP = 0.01f;
    for (int n = 0; n < modelgen::CONTESTANTS; ++n) {
        const modelgen::contestant &c = modelgen::contestant_of(n);
        if (!c.female)
            continue;
        SCOPED_TRACE(part(n));
        const std::vector<vec3> trunk = surface_of(modelgen::build_figure(c), {"trunk"});
        float crotch = 1e9f;
        for (const vec3 &p : trunk)
            crotch = std::min(crotch, p.z);
        const float waist_z = shoulder.z - modelgen::ELBOW;
        const std::map<int, float> front = outline(trunk, 2, 1, STEP);
        float hips = 0;
        for (float z = crotch; z < waist_z; z += STEP)
            hips = std::max(hips, outline_at(front, z, STEP));
        const float waist = outline_at(front, waist_z, STEP);
        EXPECT_LT(waist, 0.8f * hips) << "no hips";
        // The side: the front of the trunk (largest x) at the bust against the waist.
        std::map<int, float> ahead;
        for (const vec3 &p : trunk) {
            auto [it, added] = ahead.emplace(int(std::floor(p.z / STEP)), p.x);
            if (!added)
                it->second = std::max(it->second, p.x);
        }
        float bust = 0;
        for (float z = waist_z + 0.1f; z < shoulder.z - 0.1f; z += STEP)
            bust = std::max(bust, outline_at(ahead, z, STEP));
        EXPECT_GT(bust - outline_at(ahead, waist_z, STEP), 0.05f) << "no bust";
    }
}

TEST_F(contestants, the_texture_keeps_the_top_the_trousers_and_the_legs_apart)
{
    // No triangle of the trunk reaches both rows of the top and rows of the trousers (or
    // skirt), so neither colour smears into the other; the legs are clothed all round, in
    // trousers or tights, never in the skin's colour; a tie's stripes run straight across it.
    for (int n = 0; n < modelgen::CONTESTANTS; ++n) {
        SCOPED_TRACE(part(n));
        const modelgen::contestant &c = modelgen::contestant_of(n);
        const modelgen::figure_mesh figure = modelgen::build_figure(c);
        bitmap_c texture;
        ASSERT_TRUE(texture.load(("models/player/" + part(n) + ".bmp").c_str()));
        // As 0xRRGGBB, the picture's rows top-down as the figure's texture regions count them.
        auto texel = [&](int x, int y) {
            const uint32_t bgr = texture.get_pixel(x, y);
            return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
        };
        ASSERT_LT(colour_distance(texel(140, 247), c.skin), 20.0f) << "the skin's swatch";
        // The colour most of a row's texels have.
        auto dominant = [&](int y) {
            std::map<uint32_t, std::pair<int, uint32_t>> buckets;
            for (int x = 0; x < 256; ++x) {
                const uint32_t t = texel(x, y);
                auto &b = buckets[(t >> 4 & 0x0F0F0F)];
                if (b.first++ == 0)
                    b.second = t;
            }
            return std::max_element(buckets.begin(), buckets.end(), [](const auto &a, const auto &b) {
                       return a.second.first < b.second.first;
                   })->second.second;
        };
        const uint32_t top = dominant(150);
        if (colour_distance(top, c.bottom) >= 60) {
            enum { OTHER, TOP, BOTTOM };
            std::vector<int> row_class(256, OTHER);
            for (int y = 128; y < 192; ++y) {
                const uint32_t d = dominant(y);
                row_class[y] = colour_distance(d, top) < 30 ? TOP : colour_distance(d, c.bottom) < 30 ? BOTTOM : OTHER;
            }
            int mixed = 0;
            const modelgen::figure_piece &trunk = figure.pieces[0];
            for (uint32_t f = trunk.first_face; f < trunk.first_face + trunk.face_count; ++f) {
                float low = 1e9f, high = -1e9f;
                for (uint32_t i : figure.mesh.faces[f].index) {
                    const float row = (1 - figure.mesh.vertices[i].v) * 256 - 0.5f; // texel centres at integers
                    low = std::min(low, row);
                    high = std::max(high, row);
                }
                if (low < 128 || high > 191)
                    continue;
                bool has_top = false, has_bottom = false;
                for (int y = int(std::floor(low + 0.01f)); y <= int(std::ceil(high - 0.01f)); ++y)
                    has_top |= row_class[y] == TOP, has_bottom |= row_class[y] == BOTTOM;
                mixed += has_top && has_bottom;
            }
            EXPECT_EQ(0, mixed) << "triangles spanning the top and the trousers";
        }
        int bare = 0;
        for (int y = 192; y < 240; ++y) {
            const float d = modelgen::LEG_TOP + (y + 0.5f - 192) / 48 * (modelgen::LEG_END - modelgen::LEG_TOP);
            if (d > modelgen::ANKLE - 0.03f)
                continue; // the socks in the shoe
            for (int x = 64; x < 128; ++x)
                bare += colour_distance(texel(x, y), c.skin) < 50;
        }
        EXPECT_EQ(0, bare) << "legs bare in places";
        if (c.tie && colour_distance(c.tie, c.jacket) > 30) {
            // Within every row of the tie's middle, all its texels light or all dark (a tie
            // of the jacket's colour cannot be told from the lapels beside it).
            const float tie_light = 0.299f * (c.tie >> 16 & 0xFF) + 0.587f * (c.tie >> 8 & 0xFF) + 0.114f * (c.tie & 0xFF);
            int skewed = 0;
            for (int y = 140; y < modelgen::TRUNK_BOTTOM_ROW; ++y) {
                int light = 0, dark = 0;
                for (int x = 124; x < 132; ++x) {
                    const uint32_t t = texel(x, y);
                    const float lum = 0.299f * (t >> 16 & 0xFF) + 0.587f * (t >> 8 & 0xFF) + 0.114f * (t & 0xFF);
                    const float off = colour_distance(t, c.tie);
                    if (off < 15)
                        ++dark;
                    else if (lum > tie_light + 8 && off < 60)
                        ++light;
                }
                skewed += light > 0 && dark > 0;
            }
            EXPECT_EQ(0, skewed) << "rows of the tie half striped";
        }
    }
}
