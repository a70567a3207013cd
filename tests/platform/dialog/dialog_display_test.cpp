// The dialog on SDL2 under the X server: clicks at the controls' places reach them, and a
// message box is a dialog of the same kind, whose Russian caption and text show.
#include "platform/dialog/dialog_fake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tools/screenshot/program_shot.h"

namespace {

const dialog_item items[] = {
    {DLG_DEFPUSHBUTTON, 1, "\xc8\xe3\xf0\xe0\xf2\xfc", 160, 158, 100, 20, 0},
    {DLG_PUSHBUTTON, 2, "Exit", 160, 188, 100, 20, 0},
    {DLG_PICTURE, -1, nullptr, 5, 5, 145, 204, 106},
    {DLG_DROPDOWN_LIST, 1000, nullptr, 160, 35, 100, 106, 0},
    {DLG_CHECKBOX_LEFT, 1001, "32-bit color", 160, 60, 100, 10, 0},
};
const dialog_template dialog = {"Display test", 267, 215, items, 5};

std::vector<std::string> g_log;
int g_step;

// Each step queues the user's next action once the previous one has arrived.
INT_PTR proc(HDLG d, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SendDlgItemMessage(d, 1000, CB_ADDSTRING, 0, (LPARAM) "800x600");
        SendDlgItemMessage(d, 1000, CB_ADDSTRING, 0, (LPARAM) "1024x768");
        SendDlgItemMessage(d, 1000, CB_SETCURSEL, 0, 0);
        dialog_sdl_queue_click(250, 65);  // the check box
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    g_log.push_back(std::to_string(LOWORD(wparam)) + " " + std::to_string(IsDlgButtonChecked(d, 1001)) + " " +
                    std::to_string(SendDlgItemMessage(d, 1000, CB_GETCURSEL, 0, 0)));
    switch (g_step++) {
    case 0:
        // Open the list, then pick its second row (rows of 16 pixels below a field of 21).
        dialog_sdl_queue_click(200, 40);
        dialog_sdl_queue_click(200, (35 * 13 / 8 + 21 + 16 + 8) * 8 / 13);
        break;
    case 1: dialog_sdl_queue_click(210, 168); break;  // play
    default: EndDialog(d, LOWORD(wparam)); break;
    }
    return TRUE;
}

} // namespace

TEST(dialog_display, clicks_reach_the_controls)
{
    ASSERT_TRUE(dialog_select_backend("sdl"));
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &dialog, nullptr, proc, 0), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1001 1 0", "1000 1 1", "1 1 1"}));
}

namespace {

// The top-level window whose UTF-8 title is `title`, or 0.
Window window_titled(Display *display, const std::string &title)
{
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False), utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char *value = nullptr;
        if (XGetWindowProperty(display, children[i], name, 0, 256, False, utf8, &type, &format, &items, &after,
                               &value) == Success &&
            value) {
            if (std::string((const char *)value, items) == title)
                found = children[i];
            XFree(value);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Watches the X server from a thread of its own for up to 20 s for the window titled `title`
// (UTF-8) until `drawn` accepts its picture, then presses Enter in the dialog. The dialog's
// windows come and go meanwhile: an X error on the way is kept, not the end of the process.
class window_watcher_c
{
public:
    window_watcher_c(std::string title, std::function<bool(const program_shot::shot &)> drawn)
        : m_thread([this, title, drawn] {
              program_shot::x_errors_c errors;
              Display *display = XOpenDisplay(nullptr);
              if (!display)
                  return;
              const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
              while (std::chrono::steady_clock::now() < end && !this->drawn) {
                  if (const Window w = window_titled(display, title)) {
                      found = true;
                      this->drawn = program_shot::grab(display, w, picture) && drawn(picture);
                  }
                  if (!this->drawn)
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              XCloseDisplay(display);
              dialog_sdl_queue_enter();
          })
    {
    }
    // Waits for the watch to end; then the fields below hold what it saw.
    void join() { m_thread.join(); }

    program_shot::shot picture;
    bool found = false, drawn = false;

private:
    std::thread m_thread;
};

// Keeps the picture read in the PPM file the environment variable names, if any.
void keep_shot(const program_shot::shot &picture, const char *variable)
{
    const char *keep = std::getenv(variable);
    if (!keep)
        return;
    if (FILE *f = std::fopen(keep, "wb")) {
        std::fprintf(f, "P6 %d %d 255\n", picture.width, picture.height);
        for (uint32_t p : picture.rgb)
            for (int shift : {16, 8, 0})
                std::fputc(int(p >> shift & 0xFF), f);
        std::fclose(f);
    }
}

} // namespace

// The box is drawn by the dialog itself, in its grey and its font: SDL's X11 message box draws
// with the server's core fonts, which turn Russian into garbage. Its picture is read while it
// waits (DIALOG_SHOT names a PPM file to keep it in); then Enter closes it.
TEST(dialog_display, a_message_box_is_a_dialog_whose_russian_text_shows)
{
    ASSERT_TRUE(dialog_select_backend("sdl"));
    // "Oshibka" and "Oshibka zapuska prilozheniya: ..." in cp1251; the caption as the window
    // manager reads it, in UTF-8.
    const char *caption = "\xce\xf8\xe8\xe1\xea\xe0";
    const std::string text = "\xce\xf8\xe8\xe1\xea\xe0 \xe7\xe0\xef\xf3\xf1\xea\xe0 \xef\xf0\xe8\xeb\xee\xe6\xe5\xed\xe8\xff: "
                             "ERROR_FILE_NOT_FOUND (\"The specified file was not found\")";
    const std::string caption_utf8 = "\xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0";

    // Drawn once the dialog's grey fills both corners.
    window_watcher_c watcher(caption_utf8, [](const program_shot::shot &p) {
        return p.width > 4 && p.height > 4 && p.at(2, 2) == 0xD4D0C8 && p.at(p.width - 3, p.height - 3) == 0xD4D0C8;
    });
    EXPECT_EQ(MessageBox(nullptr, text.c_str(), caption, MB_ICONERROR | MB_OK), IDOK);
    watcher.join();
    ASSERT_TRUE(watcher.found) << "no window titled with the caption";
    ASSERT_TRUE(watcher.drawn) << "not the dialog's own picture: " << watcher.picture.error;
    const program_shot::shot &picture = watcher.picture;
    keep_shot(picture, "DIALOG_SHOT");
    // The text wraps over two lines above the button: dark pixels in both line bands.
    int dark[2] = {0, 0};
    for (int y = 11; y < 11 + 2 * 15; ++y)
        for (int x = 0; x < picture.width; ++x)
            if ((picture.at(x, y) & 0xFF) < 0x60)
                ++dark[(y - 11) / 15];
    EXPECT_GT(dark[0], 100);
    EXPECT_GT(dark[1], 100);
}

namespace {

const dialog_template list_dialog = {"List test", 267, 215, items, 5};

INT_PTR list_proc(HDLG d, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        for (const char *row : {"640x480", "800x600", "1024x768"})
            SendDlgItemMessage(d, 1000, CB_ADDSTRING, 0, (LPARAM)row);
        SendDlgItemMessage(d, 1000, CB_SETCURSEL, 1, 0);
        dialog_sdl_queue_click(200, 40); // opens the list
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == 1)
        EndDialog(d, 1);
    return TRUE;
}

} // namespace

// The open list's selected row reads: its text light on the dark highlight, the others dark on
// white. The picture is read while the list is open (LIST_SHOT names a PPM file to keep it in);
// then Enter plays.
TEST(dialog_display, the_open_lists_selected_row_is_light_on_its_highlight)
{
    ASSERT_TRUE(dialog_select_backend("sdl"));
    // The list's field in pixels (160, 35, 100 dialog units wide), its rows below the field.
    const int left = 160 * 3 / 2, width = 100 * 3 / 2, rows_top = 35 * 13 / 8 + 21, row_height = 16;
    const uint32_t highlight = 0x0A246A;
    window_watcher_c watcher("List test", [&](const program_shot::shot &p) {
        return p.width > left + width && p.height > rows_top + 3 * row_height &&
               p.at(left + 2, rows_top + row_height + 2) == highlight;
    });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &list_dialog, nullptr, list_proc, 0), 1);
    watcher.join();
    ASSERT_TRUE(watcher.drawn) << "the open list with its second row highlighted: " << watcher.picture.error;
    const program_shot::shot &picture = watcher.picture;
    keep_shot(picture, "LIST_SHOT");
    // Light and dark text pixels of each row (the text starts 4 pixels in).
    int light[3] = {}, dark[3] = {};
    for (int row = 0; row < 3; ++row)
        for (int y = rows_top + row * row_height + 1; y < rows_top + (row + 1) * row_height - 1; ++y)
            for (int x = left + 4; x < left + width - 4; ++x) {
                const uint32_t p = picture.at(x, y);
                const int grey = int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
                light[row] += grey > 0xC0 ? 1 : 0;
                dark[row] += grey < 0x40 ? 1 : 0;
            }
    EXPECT_GT(light[1], 40) << "the selected row's text is light";
    for (int row : {0, 2})
        EXPECT_GT(dark[row], 40) << "row " << row << "'s text is dark";
}
