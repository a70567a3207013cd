// figure_views <out.bmp> [half height] [portrait numbers...]: the contestants (all 24 when none
// are named), a row each, seen in the bind pose from the front, three-quarters, the left side and
// the back, for looking at the figures away from the game. A half height of 0 (the default)
// frames the whole figure, a smaller one (0.4 say) the head and shoulders.
#include "tools/imagegen/figure_textures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: figure_views <out.bmp> [half height] [portrait numbers...]\n");
        return 2;
    }
    const float half = argc > 2 ? float(std::atof(argv[2])) : 0.0f;
    constexpr int VIEWS = 4, SIZE = 256;
    const float yaws[VIEWS] = {0, 35, 90, 180};
    std::vector<int> list;
    for (int i = 3; i < argc; ++i)
        list.push_back(std::atoi(argv[i]));
    if (list.empty())
        for (int n = 0; n < modelgen::CONTESTANTS; ++n)
            list.push_back(n);
    imagegen::picture sheet(SIZE * VIEWS, SIZE * int(list.size()));
    for (size_t row = 0; row < list.size(); ++row) {
        const modelgen::contestant &c = modelgen::contestant_of(list[row]);
        const modelgen::figure_mesh figure = modelgen::build_figure(c);
        const imagegen::picture texture = imagegen::paint_figure(c);
        for (int k = 0; k < VIEWS; ++k) {
            const imagegen::figure_view view =
                half > 0 ? imagegen::figure_view{SIZE, yaws[k], {0, 0, 1.75f}, 6.0f, 0.3f, half}
                         : imagegen::figure_view{SIZE, yaws[k], {0, 0, 1.12f}, 8.0f, 0.0f, 1.2f};
            const imagegen::picture p = imagegen::render_figure(figure, texture, view);
            for (int y = 0; y < SIZE; ++y)
                for (int x = 0; x < SIZE; ++x)
                    sheet.set(k * SIZE + x, int(row) * SIZE + y, p.rgb(x, y));
        }
    }
    imagegen::write_file(argv[1], imagegen::make_bmp(sheet));
    return 0;
}
